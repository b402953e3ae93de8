#include "TBranchObject.h"

#include <cstring>

#include "TFile.h"
#include "TLeafObject.h"
#include "TTree.h"
#include "objects/ObjectIO.h"
#include "tree/BranchImpl.h"

RL_CLASS_IMPL(TBranchObject, TBranch, 1)
static rootlite::ClassRegistrar<TBranchObject> gRegBranchObject("TBranchObject");

using rootlite::ThrowFormat;

namespace {
// ROOT writes a null object as a default one with these marks, and reads it back as null.
constexpr UInt_t kNullObjectId = 123456789;
bool IsNullMark(const TObject* o) { return o->TestBit(TObject::kInvalidObject) && o->GetUniqueID() == kNullObjectId; }
}  // namespace

TBranchObject::TBranchObject() { fRaw = true; }

TBranchObject::TBranchObject(TTree* tree, const char* name, const char* classname, void* addobj, Int_t basketsize,
                             Int_t splitlevel, Int_t compress) {
  SetName(name);
  SetTitle(name);
  InitFromTree(tree);
  if (compress >= 0) fCompress = compress;
  fBasketSize = basketsize < 100 ? 100 : basketsize;
  fEntryOffsetLen = tree ? tree->GetDefaultEntryOffsetLen() : 1000;
  fSplitLevel = splitlevel;
  fClassName = classname ? classname : "";
  fRaw = true;
  auto* leaf = new TLeafObject(this, name, fClassName.c_str());
  fLeaves.Add(leaf);
  SetAddress(addobj);
  if (!*fObjAddress) {
    fOwnObject.reset(rootlite::CreateObject(fClassName));
    *fObjAddress = fOwnObject.get();
  }
}

TBranchObject::~TBranchObject() = default;

TLeafObject* TBranchObject::Leaf() const {
  return fLeaves.GetEntriesFast() > 0 ? dynamic_cast<TLeafObject*>(fLeaves.At(0)) : nullptr;
}

void TBranchObject::SetAddress(void* add) {
  if (add && fBranches.GetEntriesFast() > 0) {
    // ROOT reads the members into the object through its sub-branches; this library does not
    Error("SetAddress", "branch %s: a split %s is not read into an object; bind its member branches instead",
          GetName(), fClassName.c_str());
    return;
  }
  fCopyOfSource = false;
  InvalidatePlan();
  fRawSource = nullptr;
  fAddress = static_cast<char*>(add);
  fObjAddress = add ? static_cast<TObject**>(add) : &fOwnPointer;
}

void TBranchObject::ResetAddress() {
  SetAddress(nullptr);
  for (TObject* o : fBranches) static_cast<TBranch*>(o)->ResetAddress();
}

rootlite::BranchType TBranchObject::ExpectedType() const {
  rootlite::BranchType t;
  t.className = fClassName;
  return t;
}

// Entries are kept as bytes (TBranch::GetEntry); the object is streamed in only
// when an address is bound.
bool TBranchObject::DecodeEntry(const rootlite::EntryBytes& e) {
  fReadOffset = e.offset;
  fReadFirstOfBasket = e.firstInBasket;
  if (!fAddress) return true;
  if (e.size == 0 && fBranches.GetEntriesFast() > 0) return true;  // a split object's parent
  TLeafObject* leaf = Leaf();
  if (!leaf) ThrowFormat("branch %s has no TLeafObject", GetName());
  rootlite::RBuffer b(e.basket, e.offset + e.size);
  b.SetPos(e.offset);
  std::string cls = fClassName;
  if (leaf->IsVirtual()) {
    size_t n = b.ReadU8();
    if (n + 1 > b.remaining()) ThrowFormat("class name of %zu characters, but the entry has %zu bytes left", n, b.remaining());
    const char* p = reinterpret_cast<const char*>(b.data() + b.pos());
    if (p[n] != 0 || std::memchr(p, 0, n)) ThrowFormat("class name of %zu characters is not terminated there", n);
    cls.assign(p, n);
    b.SetPos(b.pos() + n + 1);
  }
  TObject* obj = *fObjAddress;
  if (!obj && fOwnObject && cls == fOwnObject->ClassName()) obj = fOwnObject.get();
  if (obj && cls != obj->ClassName())
    ThrowFormat("entry holds a %s, but the object bound to the branch is a %s", cls.c_str(), obj->ClassName());
  if (!obj) {
    std::unique_ptr<TObject> made(rootlite::CreateObject(cls));
    if (!made) ThrowFormat("objects of class %s cannot be read into memory", cls.c_str());
    fOwnObject = std::move(made);
    obj = fOwnObject.get();
  }
  obj->ReadStreamer(b);
  if (b.remaining() != 0)
    ThrowFormat("%zu bytes left after the %s object of %zu bytes", b.remaining(), cls.c_str(), e.size);
  if (IsNullMark(obj)) {
    // the entry holds no object: the pointer is nulled, the object kept by the branch for the next entry
    if (obj != fOwnObject.get()) fOwnObject.reset(obj);
    *fObjAddress = nullptr;
  } else {
    *fObjAddress = obj;
  }
  return true;
}

void TBranchObject::EncodeEntry(rootlite::WBuffer& b) {
  // references inside an entry count from the basket's start and never reach into other entries
  b.ObjectMap().clear();
  b.ClassMap().clear();
  TLeafObject* leaf = Leaf();
  bool tagged = leaf && leaf->IsVirtual();
  auto tag = [&](const char* cls) {
    size_t n = std::strlen(cls);
    b.WriteU8(static_cast<uint8_t>(n));
    b.WriteBytes(cls, n);
    b.WriteU8(0);
  };
  TObject* obj = fObjAddress ? *fObjAddress : nullptr;
  if (obj) {
    if (tagged) tag(obj->ClassName());
    obj->WriteStreamer(b);
    return;
  }
  // A null pointer: a default object marked as null. ROOT writes it without the class
  // name even when the leaf is virtual, which no reader (ROOT's included) reads back; the
  // name is written here.
  std::unique_ptr<TObject> def(rootlite::CreateObject(fClassName));
  if (!def) return;  // the class was checked when the branch was made
  def->SetBit(TObject::kInvalidObject);
  def->SetUniqueID(kNullObjectId);
  if (tagged) tag(fClassName.c_str());
  def->WriteStreamer(b);
}

Int_t TBranchObject::Fill() {
  if (TestBit(kDoNotProcess)) return 0;
  Int_t nbytes = 0;
  if (fBranches.GetEntriesFast() > 0) {
    // the parent of a split object stores nothing itself
    ++fEntries;
    ++fEntryNumber;
  } else if (fCopyOfSource && !fRawSource) {
    Error("Fill", "branch %s: the tree it copies is gone; no entry is written", GetName());
    return -1;
  } else if (fRawSource) {
    // A clone: the entry's bytes go where they were in the source's basket, since
    // references inside the object count from the basket's start. The source's basket
    // boundaries are kept; an entry that would move (a longer basket key) is refused.
    auto* src = dynamic_cast<TBranchObject*>(fRawSource);
    if (!src) {
      Error("Fill", "branch %s: the source of the copy is not a TBranchObject", GetName());
      return -1;
    }
    if (src->fRawMissing) return 0;
    if (src->fReadFirstOfBasket && fWriteNev > 0 && WriteBasket() < 0) return -1;
    const std::vector<uint8_t>& raw = src->RawEntry();
    StartEntry();
    rootlite::BranchImpl& m = *fImpl;
    if (fWriteNev == 0 && fEntryOffsetLen > 0 && m.writeBuf.pos() < src->fReadOffset) {
      // a basket begun inside one of the source's (the tree flushed its baskets there):
      // the entry is found by its offset, the bytes before it are zero
      size_t pad = src->fReadOffset - m.writeBuf.pos();
      std::memset(m.writeBuf.Extend(pad), 0, pad);
      m.writeOffsets.back() = static_cast<int32_t>(src->fReadOffset);
    }
    if (m.writeBuf.pos() != src->fReadOffset) {
      if (fEntryOffsetLen > 0 && !m.writeOffsets.empty()) m.writeOffsets.pop_back();
      if (fWriteNev == 0) m.writeBuf.Clear();
      Error("Fill",
            "branch %s, entry %lld: an object entry cannot be copied where its references stay valid "
            "(at byte %zu of its basket instead of %zu)",
            GetName(), static_cast<long long>(fEntries), m.writeBuf.pos(), src->fReadOffset);
      return -1;
    }
    m.writeBuf.WriteBytes(raw.data(), raw.size());
    ++fWriteNev;
    ++fEntries;
    ++fEntryNumber;
    nbytes = static_cast<Int_t>(raw.size());
  } else {
    nbytes = FillEncoded();
    if (nbytes < 0) return -1;
  }
  return FillSubBranches(nbytes);
}

void TBranchObject::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TBranchObject");
  if (h.version != 1) ThrowFormat("TBranchObject version %d is not supported", h.version);
  {
    auto hb = b.ReadVersion("TBranch");
    if (hb.version < 6 || hb.version > 13) ThrowFormat("TBranch version %d is not supported", hb.version);
    ReadStreamerCommon(b, hb.version);
    b.CheckByteCount(hb, "TBranch");
  }
  fClassName = b.ReadTString();
  b.CheckByteCount(h, "TBranchObject");
  fRaw = true;
  if (fBranches.GetEntriesFast() == 0 && !Leaf())
    ThrowFormat("branch %s of class %s has no TLeafObject", GetName(), fClassName.c_str());
  SetAddress(nullptr);
}

void TBranchObject::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(1);
  {
    size_t cb = b.WriteVersion(12);
    WriteStreamerCommon(b);
    b.SetByteCount(cb);
  }
  b.WriteTString(fClassName);
  b.SetByteCount(c);
}

TBranch* TBranchObject::CloneStructure(TTree* tree, TBranch* parent) {
  auto* c = new TBranchObject();
  c->InitFromTree(tree);
  CloneFieldsInto(c);
  c->fRaw = true;
  c->fParent = parent;
  c->fClassName = fClassName;
  for (TObject* o : fLeaves) {
    auto* l = static_cast<TLeaf*>(o);
    auto* nl = new TLeafObject(c, l->GetName(), l->GetTitle());
    if (auto* lo = dynamic_cast<TLeafObject*>(l)) nl->SetVirtual(lo->IsVirtual());
    nl->SetLen(l->GetLenStatic());
    nl->SetLenType(l->GetLenType());
    nl->SetOffset(l->GetOffset());
    c->fLeaves.Add(nl);
  }
  for (TObject* o : fBranches) c->fBranches.Add(static_cast<TBranch*>(o)->CloneStructure(tree, c));
  c->SetAddress(nullptr);
  c->fRawSource = this;
  c->fCopyOfSource = true;
  return c;
}
