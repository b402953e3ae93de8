#include "TObject.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "TCollection.h"
#include "TNamed.h"
#include "TObjString.h"
#include "objects/ObjectIO.h"

bool rootlite::ClassInfo::InheritsFrom(const char* other) const {
  for (const ClassInfo* c = this; c; c = c->base)
    if (std::strcmp(c->name, other) == 0) return true;
  return false;
}

const rootlite::ClassInfo& TObject::StaticClassInfo() {
  static const rootlite::ClassInfo info{"TObject", nullptr, 1};
  return info;
}

// Blocks returned by TObject::operator new whose object is not constructed yet, newest
// last. `new A(new B)` allocates A, then B, constructs B, then A; `new A` whose members
// are TObjects constructs A's TObject part first, which takes the block, so the members
// (inside it, constructed later) are not marked. Bounded: a deeper nesting of
// allocations before construction leaves the outer objects unmarked (never deleted by
// a directory: a leak at worst, never a free of what `new` did not make).
namespace {
struct PendingBlocks {
  static constexpr int kMax = 32;
  const char* begin[kMax];
  const char* end[kMax];
  int n = 0;
  void Push(void* p, std::size_t size) {
    if (n == kMax) {  // forget the oldest
      std::memmove(begin, begin + 1, (kMax - 1) * sizeof(begin[0]));
      std::memmove(end, end + 1, (kMax - 1) * sizeof(end[0]));
      --n;
    }
    begin[n] = static_cast<const char*>(p);
    end[n] = begin[n] + size;
    ++n;
  }
  void Erase(int i) {
    for (int j = i + 1; j < n; ++j) {
      begin[j - 1] = begin[j];
      end[j - 1] = end[j];
    }
    --n;
  }
  // Takes the block holding `obj`, if any.
  bool Take(const void* obj) {
    const char* o = static_cast<const char*>(obj);
    for (int i = n - 1; i >= 0; --i)
      if (o >= begin[i] && o < end[i]) {
        Erase(i);
        return true;
      }
    return false;
  }
  void Forget(const void* p) {
    for (int i = n - 1; i >= 0; --i)
      if (begin[i] == p) return Erase(i);
  }
};
thread_local PendingBlocks tPending;

void (*gDeletedHook)(TObject*) = nullptr;
}  // namespace

void* TObject::operator new(std::size_t size) {
  void* p = ::operator new(size);
  tPending.Push(p, size);
  return p;
}

void* TObject::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* p = ::operator new(size, std::nothrow);
  if (p) tPending.Push(p, size);
  return p;
}

void TObject::operator delete(void* ptr) noexcept {
  if (!ptr) return;
  tPending.Forget(ptr);  // a constructor that threw
  ::operator delete(ptr);
}

TObject::TObject() {
  if (tPending.n && tPending.Take(this)) fBits |= kIsOnHeap;
}

TObject::TObject(const TObject& o) : fUniqueID(o.fUniqueID), fBits(o.fBits & ~(kIsReferenced | kCanDelete | kIsOnHeap)) {
  if (tPending.n && tPending.Take(this)) fBits |= kIsOnHeap;
}

TObject::~TObject() {
  // what a directory (or another cleanup) still lists forgets it
  if ((fBits & kMustCleanup) && gDeletedHook) gDeletedHook(this);
  fBits &= ~kNotDeleted;
}

void rootlite::SetObjectDeletedHook(void (*hook)(TObject*)) { gDeletedHook = hook; }

const char* TObject::GetName() const { return ClassName(); }
const char* TObject::GetTitle() const { return ""; }

TObject* TObject::Clone(const char*) const {
  Error("Clone", "cloning objects of class %s is not supported", ClassName());
  return nullptr;
}

void TObject::Print(Option_t*) const { std::printf("OBJ: %s\t%s\t%s\n", ClassName(), GetName(), GetTitle()); }
void TObject::ls(Option_t*) const { std::printf("OBJ: %s\t%s\t%s\n", ClassName(), GetName(), GetTitle()); }

#define RL_OBJECT_DIAG(Method, Fn)                                                  \
  void TObject::Method(const char* method, const char* fmt, ...) const {           \
    std::string loc = std::string(ClassName()) + "::" + (method ? method : "");    \
    std::va_list ap;                                                                \
    va_start(ap, fmt);                                                              \
    ErrorHandler(Fn, loc.c_str(), fmt, ap);                                         \
    va_end(ap);                                                                     \
  }
RL_OBJECT_DIAG(Info, kInfo)
RL_OBJECT_DIAG(Warning, kWarning)
RL_OBJECT_DIAG(Error, kError)
#undef RL_OBJECT_DIAG

Int_t TObject::Write(const char* name, Int_t option, Int_t bufsize) {
  return static_cast<const TObject*>(this)->Write(name, option, bufsize);
}

Int_t TObject::Write(const char* name, Int_t option, Int_t bufsize) const {
  auto hook = rootlite::GetWriteHook();
  if (!hook) {
    Error("Write", "no file is open to write to");
    return 0;
  }
  return hook(this, name, option, bufsize);
}

void TObject::ReadTObject(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TObject");
  fUniqueID = b.ReadU32();
  fBits = (b.ReadU32() & ~kIsOnHeap) | (fBits & kIsOnHeap) | kNotDeleted;
  if (fBits & kIsReferenced) b.ReadU16();  // process id of the reference
  b.CheckByteCount(h, "TObject");
}

void TObject::WriteTObject(rootlite::WBuffer& b) const {
  b.WriteI16(1);
  b.WriteU32(fUniqueID);
  // written as ROOT writes an object made by new, wherever this one lives: the same
  // object gives the same bytes
  b.WriteU32((fBits & ~kIsReferenced) | kIsOnHeap);
}

void TObject::ReadStreamer(rootlite::RBuffer& b) { ReadTObject(b); }
void TObject::WriteStreamer(rootlite::WBuffer& b) const { WriteTObject(b); }

// TNamed

RL_CLASS_IMPL(TNamed, TObject, 1)
static rootlite::ClassRegistrar<TNamed> gRegTNamed("TNamed");

TNamed::~TNamed() = default;

TObject* TNamed::Clone(const char* newname) const {
  auto* c = new TNamed(*this);
  if (newname && *newname) c->SetName(newname);
  return c;
}

void TNamed::Print(Option_t*) const { std::printf("OBJ: %s\t%s\t%s\n", ClassName(), GetName(), GetTitle()); }
void TNamed::ls(Option_t*) const { std::printf("OBJ: %s\t%s\t%s\n", ClassName(), GetName(), GetTitle()); }

void TNamed::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TNamed");
  ReadTObject(b);
  fName = b.ReadTString();
  fTitle = b.ReadTString();
  b.CheckByteCount(h, "TNamed");
}

void TNamed::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(1);
  WriteTObject(b);
  b.WriteTString(fName);
  b.WriteTString(fTitle);
  b.SetByteCount(c);
}

// TObjString

RL_CLASS_IMPL(TObjString, TObject, 1)
static rootlite::ClassRegistrar<TObjString> gRegTObjString("TObjString");

TObjString::~TObjString() = default;

void TObjString::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TObjString");
  ReadTObject(b);
  fString = TString(b.ReadTString());
  b.CheckByteCount(h, "TObjString");
}

void TObjString::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(1);
  WriteTObject(b);
  b.WriteTString(fString.View());
  b.SetByteCount(c);
}

// TString::Tokenize returns TObjStrings, so it lives with them.
TObjArray* TString::Tokenize(const TString& delim) const {
  auto* tokens = new TObjArray;
  tokens->SetOwner(kTRUE);
  TString tok;
  Ssiz_t from = 0;
  while (Tokenize(tok, from, delim.Data()))
    if (!tok.IsNull()) tokens->Add(new TObjString(tok));
  return tokens;
}
