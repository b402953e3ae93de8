#include "TCollection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TCollection, TObject, 3)
RL_CLASS_IMPL(TSeqCollection, TCollection, 0)
RL_CLASS_IMPL(TList, TSeqCollection, 5)
RL_CLASS_IMPL(THashList, TList, 0)
RL_CLASS_IMPL(TObjArray, TSeqCollection, 3)
static rootlite::ClassRegistrar<TList> gRegTList("TList");
static rootlite::ClassRegistrar<THashList> gRegTHashList("THashList");
static rootlite::ClassRegistrar<TObjArray> gRegTObjArray("TObjArray");

TCollection::~TCollection() = default;
TSeqCollection::~TSeqCollection() = default;

TObject* TCollection::FindObject(const char* name) const {
  if (!name) return nullptr;
  for (Int_t i = 0, n = GetSize(); i < n; ++i) {
    TObject* o = At(i);
    if (o && std::strcmp(o->GetName(), name) == 0) return o;
  }
  return nullptr;
}

TObject* TCollection::FindObject(const TObject* obj) const {
  for (Int_t i = 0, n = GetSize(); i < n; ++i)
    if (At(i) == obj) return At(i);
  return nullptr;
}

void TCollection::ls(Option_t* option) const {
  for (Int_t i = 0, n = GetSize(); i < n; ++i)
    if (At(i)) At(i)->ls(option);
}

void TCollection::Print(Option_t* option) const {
  std::printf("Collection name='%s', class='%s', size=%d\n", GetName(), ClassName(), GetSize());
  for (Int_t i = 0, n = GetSize(); i < n; ++i)
    if (At(i)) At(i)->Print(option);
}

Int_t TSeqCollection::IndexOf(const TObject* obj) const {
  for (Int_t i = 0, n = GetSize(); i < n; ++i)
    if (At(i) == obj) return i;
  return -1;
}

// TList

TList::~TList() {
  if (fOwner) Delete();
}

void TList::AddFirst(TObject* obj) {
  if (!obj) return;
  fItems.insert(fItems.begin(), obj);
  fOptions.insert(fOptions.begin(), std::string());
}

void TList::AddLast(TObject* obj, Option_t* opt) {
  if (!obj) return;
  fItems.push_back(obj);
  fOptions.emplace_back(opt ? opt : "");
}

void TList::AddAfter(const TObject* after, TObject* obj) {
  if (!obj) return;
  auto it = std::find(fItems.begin(), fItems.end(), after);
  if (it == fItems.end()) return AddLast(obj);
  size_t i = it - fItems.begin() + 1;
  fItems.insert(fItems.begin() + i, obj);
  fOptions.insert(fOptions.begin() + i, std::string());
}

void TList::AddBefore(const TObject* before, TObject* obj) {
  if (!obj) return;
  auto it = std::find(fItems.begin(), fItems.end(), before);
  if (it == fItems.end()) return AddFirst(obj);
  size_t i = it - fItems.begin();
  fItems.insert(fItems.begin() + i, obj);
  fOptions.insert(fOptions.begin() + i, std::string());
}

TObject* TList::Remove(TObject* obj) {
  auto it = std::find(fItems.begin(), fItems.end(), obj);
  if (it == fItems.end()) return nullptr;
  size_t i = it - fItems.begin();
  fItems.erase(it);
  fOptions.erase(fOptions.begin() + i);
  return obj;
}

void TList::Clear(Option_t*) {
  if (fOwner) return Delete();
  fItems.clear();
  fOptions.clear();
}

void TList::Delete(Option_t*) {
  // Objects may remove themselves from this list while being deleted. Only what `new`
  // made is deleted; objects on the stack, globals, members and array elements are
  // only removed.
  std::vector<TObject*> items;
  items.swap(fItems);
  fOptions.clear();
  for (TObject* o : items)
    if (o->IsOnHeap()) delete o;
}

TObject* TList::At(Int_t idx) const {
  return (idx >= 0 && idx < static_cast<Int_t>(fItems.size())) ? fItems[idx] : nullptr;
}

const char* TList::GetOption(Int_t idx) const {
  return (idx >= 0 && idx < static_cast<Int_t>(fOptions.size())) ? fOptions[idx].c_str() : "";
}

void TList::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TList");
  if (h.version < 4) rootlite::ThrowFormat("TList version %d is not supported", h.version);
  ReadTObject(b);
  fName = b.ReadTString();
  int32_t n = b.ReadI32();
  if (n < 0 || static_cast<size_t>(n) > b.remaining() / 4)
    rootlite::ThrowFormat("TList at offset %zu declares %d entries, more than its bytes can hold", h.start, n);
  SetOwner(kTRUE);
  for (int32_t i = 0; i < n; ++i) {
    auto r = rootlite::ReadObjectAny(b);
    // References to objects owned elsewhere are not taken over.
    std::unique_ptr<TObject> owned(r.object && b.Claim(r.object) ? r.object : nullptr);
    std::string opt;
    if (h.version > 4) {
      uint8_t len = b.ReadU8();
      b.Need(len, "a list option");
      opt.assign(reinterpret_cast<const char*>(b.Here()), len);
      b.Skip(len);
    }
    // Objects of classes that cannot be read are kept as bytes.
    if (owned) {
      AddLast(owned.release(), opt.c_str());
    } else if (!r.object && !r.className.empty() && r.bodyEnd > r.bodyStart) {
      AddLast(new rootlite::TUnknownObject(r.className, b.data() + r.bodyStart, r.bodyEnd - r.bodyStart), opt.c_str());
    }
  }
  b.CheckByteCount(h, "TList");
}

void TList::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(5);
  WriteTObject(b);
  b.WriteTString(fName);
  int32_t n = 0;
  for (TObject* o : fItems)
    if (!dynamic_cast<const rootlite::TUnknownObject*>(o)) ++n;
  b.WriteI32(n);
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (dynamic_cast<const rootlite::TUnknownObject*>(fItems[i])) continue;
    rootlite::WriteObjectAny(b, fItems[i]);
    const std::string& opt = fOptions[i];
    b.WriteU8(static_cast<uint8_t>(std::min<size_t>(opt.size(), 255)));
    b.WriteBytes(opt.data(), std::min<size_t>(opt.size(), 255));
  }
  b.SetByteCount(c);
}

THashList::~THashList() = default;

// TObjArray

TObjArray::~TObjArray() {
  if (fOwner) Delete();
}

void TObjArray::AddAt(TObject* obj, Int_t idx) {
  if (idx < 0) return;
  if (idx >= static_cast<Int_t>(fSlots.size())) fSlots.resize(idx + 1, nullptr);
  fSlots[idx] = obj;
}

TObject* TObjArray::Remove(TObject* obj) {
  for (auto& s : fSlots)
    if (s == obj) {
      s = nullptr;
      while (!fSlots.empty() && !fSlots.back()) fSlots.pop_back();
      return obj;
    }
  return nullptr;
}

TObject* TObjArray::RemoveAt(Int_t idx) {
  if (idx < 0 || idx >= static_cast<Int_t>(fSlots.size())) return nullptr;
  TObject* o = fSlots[idx];
  fSlots[idx] = nullptr;
  while (!fSlots.empty() && !fSlots.back()) fSlots.pop_back();
  return o;
}

void TObjArray::Clear(Option_t*) {
  if (fOwner) return Delete();
  fSlots.clear();
}

void TObjArray::Delete(Option_t*) {
  std::vector<TObject*> slots;
  slots.swap(fSlots);
  std::vector<const TObject*> notOwned;
  notOwned.swap(fNotOwned);
  for (TObject* o : slots)
    if (o && o->IsOnHeap() && std::find(notOwned.begin(), notOwned.end(), o) == notOwned.end()) delete o;
}

void TObjArray::Disown(const TObject* obj) {
  if (obj) fNotOwned.push_back(obj);
}

Int_t TObjArray::GetEntries() const {
  Int_t n = 0;
  for (auto* s : fSlots)
    if (s) ++n;
  return n;
}

TObject* TObjArray::At(Int_t idx) const {
  return (idx >= 0 && idx < static_cast<Int_t>(fSlots.size())) ? fSlots[idx] : nullptr;
}

void TObjArray::Compress() { fSlots.erase(std::remove(fSlots.begin(), fSlots.end(), nullptr), fSlots.end()); }

void TObjArray::Expand(Int_t n) {
  if (n > static_cast<Int_t>(fSlots.size())) fSlots.resize(n, nullptr);
}

void TObjArray::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TObjArray");
  if (h.version < 3) rootlite::ThrowFormat("TObjArray version %d is not supported", h.version);
  ReadTObject(b);
  fName = b.ReadTString();
  int32_t n = b.ReadI32();
  int32_t lower = b.ReadI32();
  (void)lower;
  if (n < 0 || static_cast<size_t>(n) > b.remaining() / 4)
    rootlite::ThrowFormat("TObjArray at offset %zu declares %d slots, more than its bytes can hold", h.start, n);
  SetOwner(kTRUE);
  fSlots.assign(n, nullptr);
  fNotOwned.clear();
  for (int32_t i = 0; i < n; ++i) {
    auto r = rootlite::ReadObjectAny(b);
    fSlots[i] = r.object;
    if (r.object && !b.Claim(r.object)) fNotOwned.push_back(r.object);
  }
  b.CheckByteCount(h, "TObjArray");
}

void TObjArray::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(3);
  WriteTObject(b);
  b.WriteTString(fName);
  b.WriteI32(static_cast<int32_t>(fSlots.size()));
  b.WriteI32(0);
  for (auto* s : fSlots) rootlite::WriteObjectAny(b, s);
  b.SetByteCount(c);
}

TObject* TIter::Next() {
  if (!fCol) return nullptr;
  while (fIdx < fCol->GetSize()) {
    TObject* o = fCol->At(fIdx++);
    if (o) return o;
  }
  return nullptr;
}
