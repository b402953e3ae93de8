// TObject: the base of every streamable ROOT object.
//
// Besides ROOT's interface, each class carries a static description (name,
// base class, version written) used by the I/O layer to create objects by
// class name and to answer InheritsFrom.
#ifndef ROOTLITE_TOBJECT_H
#define ROOTLITE_TOBJECT_H

#include <cstddef>
#include <new>

#include "Rtypes.h"

namespace rootlite {
class RBuffer;
class WBuffer;

// Static description of a class known to the I/O layer.
struct ClassInfo {
  const char* name;
  const ClassInfo* base;  // the TObject-derived base, or null for TObject
  Short_t version;        // class version this library writes
  bool InheritsFrom(const char* other) const;
};
// The description of a class this library creates when it reads one from a file
// (TTree, TH1F, ...), or null for a class it keeps as bytes.
const ClassInfo* FindClassInfo(const char* name);
}  // namespace rootlite

#ifndef BIT
#define BIT(n) (1ULL << (n))
#endif

// Declares the static class description and the virtual accessors of a class.
#define RL_CLASS_DECL(Name)                                                       \
 public:                                                                           \
  static const rootlite::ClassInfo& StaticClassInfo();                             \
  const rootlite::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); } \
  static const char* Class_Name() { return StaticClassInfo().name; }

// Defines it; Base is the TObject-derived base class.
#define RL_CLASS_IMPL(Name, Base, Version)                                        \
  const rootlite::ClassInfo& Name::StaticClassInfo() {                            \
    static const rootlite::ClassInfo info{#Name, &Base::StaticClassInfo(), Version}; \
    return info;                                                                   \
  }

class TObject {
 public:
  enum EStatusBits : UInt_t {
    kCanDelete = BIT(0),
    kMustCleanup = BIT(3),
    kIsReferenced = BIT(4),
    kHasUUID = BIT(5),
    kCannotPick = BIT(6),
    kNoContextMenu = BIT(8),
    kInvalidObject = BIT(13)
  };
  enum : UInt_t { kIsOnHeap = 0x01000000, kNotDeleted = 0x02000000, kZombie = 0x04000000, kBitMask = 0x00ffffff };
  enum { kOverwrite = 1, kSingleKey = 2, kWriteDelete = 4 };

  TObject();
  TObject(const TObject& o);
  TObject& operator=(const TObject& o) {
    fUniqueID = o.fUniqueID;
    fBits = (o.fBits & ~(kIsReferenced | kCanDelete | kIsOnHeap)) | (fBits & kIsOnHeap);
    return *this;
  }
  virtual ~TObject();

  static const rootlite::ClassInfo& StaticClassInfo();
  virtual const rootlite::ClassInfo& GetClassInfo() const { return StaticClassInfo(); }
  static const char* Class_Name() { return "TObject"; }

  const char* ClassName() const { return GetClassInfo().name; }
  Bool_t InheritsFrom(const char* classname) const { return GetClassInfo().InheritsFrom(classname); }

  // Diagnostics located at "ClassName::method", as ROOT's.
  void Info(const char* method, const char* fmt, ...) const __attribute__((format(printf, 3, 4)));
  void Warning(const char* method, const char* fmt, ...) const __attribute__((format(printf, 3, 4)));
  void Error(const char* method, const char* fmt, ...) const __attribute__((format(printf, 3, 4)));
  virtual const char* GetName() const;
  virtual const char* GetTitle() const;
  virtual TObject* Clone(const char* newname = "") const;
  virtual Bool_t IsEqual(const TObject* obj) const { return obj == this; }
  virtual Bool_t IsFolder() const { return kFALSE; }
  virtual void Print(Option_t* option = "") const;
  virtual void ls(Option_t* option = "") const;
  // Called on every object in gROOT's list of cleanups when obj is being deleted.
  virtual void RecursiveRemove(TObject* obj) {}

  // Writes the object into the current directory (gDirectory) as a new key,
  // or a new cycle of an existing one. Returns the number of bytes written, 0 on failure.
  virtual Int_t Write(const char* name = nullptr, Int_t option = 0, Int_t bufsize = 0);
  virtual Int_t Write(const char* name = nullptr, Int_t option = 0, Int_t bufsize = 0) const;

  UInt_t GetUniqueID() const { return fUniqueID; }
  void SetUniqueID(UInt_t uid) { fUniqueID = uid; }
  Bool_t TestBit(UInt_t f) const { return (fBits & f) != 0; }
  void SetBit(UInt_t f) { fBits |= f & kBitMask; }
  void SetBit(UInt_t f, Bool_t set) { set ? SetBit(f) : ResetBit(f); }
  void ResetBit(UInt_t f) { fBits &= ~(f & kBitMask); }
  UInt_t TestBits(UInt_t f) const { return fBits & f; }
  void InvertBit(UInt_t f) { fBits ^= f & kBitMask; }
  Bool_t IsZombie() const { return (fBits & kZombie) != 0; }
  void MakeZombie() { fBits |= kZombie; }
  // True for an object made by `new` of its class (not one on the stack, a global, a
  // member, an element of an array or one made by placement new).
  Bool_t IsOnHeap() const { return (fBits & kIsOnHeap) != 0; }

  // `new T` records the block it returns; the TObject constructed first inside it
  // is marked kIsOnHeap. Arrays and placement new are not recorded.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void* operator new[](std::size_t size) { return ::operator new[](size); }
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void* operator new[](std::size_t, void* where) noexcept { return where; }
  static void operator delete(void* ptr) noexcept;
  static void operator delete(void* ptr, const std::nothrow_t&) noexcept { operator delete(ptr); }
  static void operator delete[](void* ptr) noexcept { ::operator delete[](ptr); }
  static void operator delete(void*, void*) noexcept {}
  static void operator delete[](void*, void*) noexcept {}

  // Streaming with ROOT's byte layout (rootlite internals; the buffer's position
  // is at the object's first byte). The writer emits the version and byte count.
  virtual void ReadStreamer(rootlite::RBuffer& b);
  virtual void WriteStreamer(rootlite::WBuffer& b) const;
  // The TObject part alone: version, fUniqueID, fBits (and pidf when referenced).
  void ReadTObject(rootlite::RBuffer& b);
  void WriteTObject(rootlite::WBuffer& b) const;

  // Raw bit word (how the object was allocated is kept whatever `bits` says).
  UInt_t GetBitsWord() const { return fBits; }
  void SetBitsWord(UInt_t bits) { fBits = (bits & ~kIsOnHeap) | (fBits & kIsOnHeap); }

 private:
  UInt_t fUniqueID = 0;
  UInt_t fBits = kNotDeleted;
};

#endif
