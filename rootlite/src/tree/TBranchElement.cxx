/*
 * Reads, prints and writes a tree branch in one of two ways: as one whole collection object, or as
 * the bytes of one member or element count of a split object. InitInterpretation chooses by
 * setting fHandler for the first way and fRaw for the second, and binding, decoding, encoding and
 * cloning all follow that choice. In a split collection, the collection's branch supplies the
 * element count in fNdata, and each member branch needs that count for the same entry before it
 * can lay out its values. GetEntry therefore records the entry number before the base class reads
 * anything. The object in use is fObject, which may belong to the caller or to another branch;
 * fOwnObject is the one this branch must delete.
 */
#include "TBranchElement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "TFile.h"
#include "TLeaf.h"
#include "TTree.h"
#include "io/FileImpl.h"
#include "objects/ObjectIO.h"
#include "objects/PackedReal.h"
#include "objects/StreamerInfo.h"
#include "tree/Collections.h"

RL_CLASS_IMPL(TBranchElement, TBranch, 9)
static rootlite::ClassRegistrar<TBranchElement> gRegBranchElement("TBranchElement");

using rootlite::ThrowFormat;

namespace {

// Bytes on disk of a basic streamer type (kLong and kULong are written as 8 bytes).
size_t BasicSize(int type) {
  // Zero means the type has no fixed size, and callers test for it before dividing or copying. The
  // 4 given for kDouble32 and kFloat16 is not used for decoding: UnpackReals asks PackedReal for
  // the stored size instead.
  switch (type) {
    case rootlite::kChar: case rootlite::kUChar: case rootlite::kBool: case rootlite::kLegacyChar: return 1;
    case rootlite::kShort: case rootlite::kUShort: return 2;
    case rootlite::kInt: case rootlite::kUInt: case rootlite::kFloat: case rootlite::kCounter:
    case rootlite::kBits: case rootlite::kDouble32: case rootlite::kFloat16: return 4;
    case rootlite::kLong: case rootlite::kULong: case rootlite::kDouble: case rootlite::kLong64:
    case rootlite::kULong64: return 8;
    default: return 0;
  }
}

int DataTypeOfStreamerType(int t) {
  switch (t) {
    case rootlite::kChar: return kChar_t;
    case rootlite::kUChar: return kUChar_t;
    case rootlite::kShort: return kShort_t;
    case rootlite::kUShort: return kUShort_t;
    case rootlite::kInt: case rootlite::kCounter: return kInt_t;
    case rootlite::kUInt: case rootlite::kBits: return kUInt_t;
    case rootlite::kLong: return kLong_t;
    case rootlite::kULong: return kULong_t;
    case rootlite::kFloat: return kFloat_t;
    case rootlite::kDouble: return kDouble_t;
    case rootlite::kDouble32: return kDouble32_t;
    case rootlite::kLong64: return kLong64_t;
    case rootlite::kULong64: return kULong64_t;
    case rootlite::kBool: return kBool_t;
    default: return kOther_t;
  }
}

// Types 3 and 4 mark the branch that stores a split collection's 4-byte element count. Types 31
// and 41 mark a branch that stores one member for all elements of such a collection.
bool IsCollection(int type) { return type == 3 || type == 4; }
bool IsCollectionMember(int type) { return type == 31 || type == 41; }

// One value of basic streamer type `base` at p, as ROOT prints it alone.
void PrintScalar(const uint8_t* p, int base) {
  using namespace rootlite;
  // Values are read big-endian straight from the entry's bytes, so p needs no alignment and no
  // earlier conversion. A type without a case prints nothing.
  switch (base) {
    case kBool: case kUChar: std::printf("%u", LoadBE<uint8_t>(p)); return;
    case kChar: case kLegacyChar: std::printf("%d", LoadBE<int8_t>(p)); return;
    case kShort: std::printf("%d", LoadBE<int16_t>(p)); return;
    case kUShort: std::printf("%u", LoadBE<uint16_t>(p)); return;
    case kInt: case kCounter: case kBits: std::printf("%d", LoadBE<int32_t>(p)); return;
    case kUInt: std::printf("%u", LoadBE<uint32_t>(p)); return;
    case kLong: std::printf("%ld", static_cast<long>(LoadBE<int64_t>(p))); return;
    case kLong64: std::printf("%lld", static_cast<long long>(LoadBE<int64_t>(p))); return;
    case kULong: std::printf("%lu", static_cast<unsigned long>(LoadBE<uint64_t>(p))); return;
    case kULong64: std::printf("%llu", static_cast<unsigned long long>(LoadBE<uint64_t>(p))); return;
    case kFloat: std::printf("%f", static_cast<double>(LoadBE<float>(p))); return;
    case kDouble: std::printf("%g", LoadBE<double>(p)); return;
    case kDouble32: case kFloat16: std::printf("%g", static_cast<double>(LoadBE<float>(p))); return;
    default: return;
  }
}

// `n` values of basic type `base` at p as ROOT prints an array: each followed by
// a blank, ", " between them, a new indented line every few values, "\n" after the last.
void PrintArray(const uint8_t* p, int base, size_t n) {
  using namespace rootlite;
  size_t elem = BasicSize(base);
  // Values per output line: 20 for one-byte types, 10 for short, unsigned short and int, 5 for the
  // rest.
  size_t line = 5;
  if (base == kBool || base == kChar || base == kUChar || base == kLegacyChar) line = 20;
  if (base == kShort || base == kInt || base == kUShort) line = 10;
  for (size_t j = 0; j < n; ++j, p += elem) {
    // These one-byte types print as characters, while kUChar goes through PrintScalar as a number.
    // PrintValue relies on that difference when it swaps kChar for kUChar.
    if (base == kBool || base == kChar || base == kLegacyChar)
      std::printf("%c ", static_cast<char>(*p));
    else {
      PrintScalar(p, base);
      std::printf(" ");
    }
    // The newline belongs to the last value, so n == 0 prints nothing at all and the caller has to
    // end the line itself.
    if (j + 1 == n) {
      std::printf("\n");
    } else {
      std::printf(", ");
      // With line = 10 the break comes after j = 9, 19 and so on. The last value takes the other
      // path, so a full last row is not followed by an empty indented one.
      if (j % line == line - 1) std::printf("\n                    ");
    }
  }
}

}  // namespace

TBranchElement::TBranchElement() = default;

TBranchElement::TBranchElement(TTree* tree, const char* name, const char* classname, void** addobj,
                               Int_t basketsize, Int_t splitlevel, Int_t compress) {
  SetName(name);
  SetTitle(name);
  InitFromTree(tree);
  // A negative value keeps the compression setting that InitFromTree left, so this test must come
  // after that call.
  if (compress >= 0) fCompress = compress;
  fBasketSize = basketsize < 100 ? 100 : basketsize;
  fClassName = rootlite::NormalizeClassName(classname ? classname : "");
  fSplitLevel = splitlevel;
  fEntryOffsetLen = tree ? tree->GetDefaultEntryOffsetLen() : 1000;
  // A collection class's checksum hashes its name only.
  uint32_t sum = 0;
  // The name is already normalized, so spellings that normalize alike give the same sum. Unsigned
  // characters keep bytes above 127 from being subtracted, and overflow wraps at 32 bits. For "ab"
  // the sum is 97, then 97 * 3 + 98 = 389.
  for (unsigned char c : fClassName) sum = sum * 3 + c;
  fCheckSum = sum;
  fClassVersion = 6;
  // InitInterpretation looks for a handler only when fID is negative and fType is 0, so both must
  // be set before it is called below.
  fID = -1;
  fType = 0;
  fStreamerType = -1;
  auto* leaf = new TLeafElement(this, name, -1, -1);
  leaf->SetTitle(name);
  fLeaves.Add(leaf);
  InitInterpretation();
  if (!fHandler) {
    ::Error("TTree::Branch", "branch %s: class %s cannot be written (only std::vector of numbers and string)", name,
            classname);
    MakeZombie();  // TTree::Branch then refuses the branch
    return;
  }
  // With an address, SetAddress takes the caller's object, or puts a new one into the caller's
  // pointer if that is null. Without one, the branch works on an object of its own.
  if (addobj) {
    SetAddress(addobj);
  } else {
    fOwnObject = fHandler->New();
    fObject = fOwnObject;
  }
}

TBranchElement::~TBranchElement() {
  // The object is held as an untyped pointer, so only the handler knows how to destroy it. An
  // object bound by the caller is in fObject alone and is left untouched.
  if (fOwnObject && fHandler) fHandler->Delete(fOwnObject);
}

const char* TBranchElement::GetTypeName() const {
  // Codes below 20 are single basic values. Codes between 20 and 40 are fixed arrays of the type
  // whose code is 20 less, and they give the name of that element type.
  if (fStreamerType > 0 && fStreamerType < 20) return rootlite::DataTypeName(DataTypeOfStreamerType(fStreamerType));
  if (fStreamerType > 20 && fStreamerType < 40)
    return rootlite::DataTypeName(DataTypeOfStreamerType(fStreamerType - 20));
  if (fID >= 0)
    if (const rootlite::StreamerElement* el = Element()) return el->typeName.c_str();
  return fClassName.c_str();
}

const rootlite::StreamerElement* TBranchElement::Element() const {
  // Finds the description of this member in the current file, using fID as the index into the
  // class's element list. Null is a normal result, for a branch that is not a member or when there
  // is no file or matching description, so callers need a fallback.
  if (fID < 0 || !fTree) return nullptr;
  TFile* f = fTree->GetCurrentFile();
  if (!f) return nullptr;
  const rootlite::StreamerInfo* info = f->Impl().FindStreamerInfo(fClassName, fClassVersion);
  if (!info || fID >= static_cast<Int_t>(info->elements.size())) return nullptr;
  return &info->elements[fID];
}

TBranchElement* TBranchElement::GetCollectionBranch() const {
  // An explicit count branch wins. Otherwise the nearest enclosing collection branch is taken,
  // which is also how a clone finds it, since CloneStructure does not copy fBranchCount.
  if (fBranchCount) return fBranchCount;
  for (TBranch* p = fParent; p; p = p->GetParentBranch()) {
    auto* be = dynamic_cast<TBranchElement*>(p);
    if (be && IsCollection(be->GetType())) return be;
  }
  return nullptr;
}

Int_t TBranchElement::GetEntry(Long64_t entry, Int_t getall) {
  // Must be set before the base call: member decoding compares it with the collection branch's
  // read entry to decide whether that branch's fNdata can be used.
  fEntryToRead = entry;
  return TBranch::GetEntry(entry, getall);
}

Int_t TBranchElement::CollectionCount() {
  TBranchElement* c = GetCollectionBranch();
  if (!c) ThrowFormat("member of a split collection without the collection's branch");
  // The collection's branch has already read this entry, so its count is current. For a different
  // entry, fNdata would describe the wrong number of elements.
  if (c->GetReadEntry() == fEntryToRead) return c->fNdata;
  // the collection's branch is not read (deactivated): its count for this entry
  rootlite::EntryBytes e;
  // The count is taken directly from the stored bytes and returned without changing the collection
  // branch's own fNdata.
  if (!c->LoadEntryBytes(fEntryToRead, e) || e.size != 4)
    ThrowFormat("collection %s holds no element count for entry %lld", c->GetName(),
                static_cast<long long>(fEntryToRead));
  int32_t n = rootlite::LoadBE<int32_t>(e.data);
  if (n < 0) ThrowFormat("collection %s declares %d elements", c->GetName(), n);
  return n;
}

// Double32_t/Float16_t values, packed as the member's description says, unpacked
// into the bound double or float array: `count` of them (-1: as many as the entry holds).
bool TBranchElement::UnpackReals(const rootlite::EntryBytes& e, int base, long long count) {
  // Without a description the default packing for the base type is used.
  const rootlite::StreamerElement* el = Element();
  rootlite::PackedReal packed = el ? rootlite::PackedReal::OfElement(*el) : rootlite::PackedReal(base == rootlite::kFloat16);
  size_t size = packed.Size();
  size_t n = count < 0 ? e.size / size : static_cast<size_t>(count);
  // Rejects an entry that is not a whole number of values, before anything is written to the bound
  // array. With 3-byte values and count -1, 10 bytes give n = 3, and 9 != 10 fails.
  if (n * size != e.size) return false;
  for (size_t i = 0; i < n; ++i) {
    double v = packed.Decode(e.data + i * size);
    if (base == rootlite::kDouble32) {
      std::memcpy(fAddress + i * sizeof(double), &v, sizeof(double));
    } else {
      float f = static_cast<float>(v);
      std::memcpy(fAddress + i * sizeof(float), &f, sizeof(float));
    }
  }
  return true;
}

// The member of every element, one after another: basic values and fixed arrays
// are copied into the bound array, strings and vectors into a bound array of them.
bool TBranchElement::DecodeCollectionMember(const rootlite::EntryBytes& e) {
  if (!fAddress) {  // kept as the entry's bytes; the count is noted when at hand (for Show)
    TBranchElement* c = GetCollectionBranch();
    // An unknown count becomes 0 rather than an error, because nothing is being written to memory.
    // PrintValue then lists no elements.
    fNdata = c && c->GetReadEntry() == fEntryToRead ? c->fNdata : 0;
    return true;
  }
  Int_t n = CollectionCount();
  fNdata = n;
  TBranchElement* coll = GetCollectionBranch();
  // The caller sizes the bound array for the collection's maximum, so this check has to come
  // before any of the copies below.
  if (n > coll->GetMaximum())
    ThrowFormat("entry holds %d elements, more than the %d that collection %s declares at most (the bound array's size)",
                n, coll->GetMaximum(), coll->GetName());
  int st = fStreamerType;
  if (st > 0 && st < 40 && st != rootlite::kCharStar && st != 20 + rootlite::kCharStar) {
    int base = st > 20 ? st - 20 : st;
    size_t elem = BasicSize(base);
    if (!elem) ThrowFormat("members of type %d cannot be bound", st);
    size_t per = 1;
    if (st > 20) {
      auto* leaf = static_cast<TLeaf*>(fLeaves.At(0));
      // The length per element comes from the leaf. Zero stands for a missing or unusable length
      // and is refused, since the entry could not be divided among the elements.
      per = leaf && leaf->GetLenStatic() > 0 ? static_cast<size_t>(leaf->GetLenStatic()) : 0;
      if (!per) ThrowFormat("array member without a length");
    }
    // Three elements with an array of 4 each give 12 values; for a 4-byte type the entry must then
    // hold exactly 48 bytes.
    size_t count = static_cast<size_t>(n) * per;
    // Packed reals leave here because their stored size can differ from BasicSize, which would
    // make the size test below wrong for them.
    if (base == rootlite::kDouble32 || base == rootlite::kFloat16) return UnpackReals(e, base, static_cast<long long>(count));
    if (e.size != count * elem) return false;
    rootlite::CopyFromBE(fAddress, e.data, count, elem);
    return true;
  }
  if (st == rootlite::kSTL || st == rootlite::kSTLstring || st == rootlite::kTString) {
    // Made once and kept for later entries. A TString member is read with the string handler, so
    // the bound array must hold objects of that handler's type, Size() bytes apart.
    if (!fElementHandler) fElementHandler = rootlite::MakeCollectionHandler(st == rootlite::kTString ? "string" : GetTypeName());
    if (!fElementHandler) ThrowFormat("members of class %s cannot be bound", GetTypeName());
    rootlite::RBuffer b(e.data, e.size);
    size_t stride = fElementHandler->Size();
    // TString values follow one another with no version header, unlike the other classes handled
    // below.
    if (st == rootlite::kTString) {
      for (Int_t j = 0; j < n; ++j) fElementHandler->ReadElement(b, fAddress + j * stride);
    } else if (n > 0 || e.size > 0) {
      // Skipped for an empty entry of an empty collection, where there is no header to read.
      auto h = b.ReadVersion(GetTypeName());  // one header for the member of all elements
      if (h.version & rootlite::kStreamedMemberWise) ThrowFormat("%s stored member-wise cannot be bound", GetTypeName());
      for (Int_t j = 0; j < n; ++j) fElementHandler->ReadElement(b, fAddress + j * stride);
      b.CheckByteCount(h, GetTypeName());
    }
    // Bytes left over mean the entry does not match the count or the type, and the decode is
    // reported as failed.
    return b.remaining() == 0;
  }
  ThrowFormat("members of type %d cannot be bound", st);
}

void TBranchElement::PrintValue(Int_t lenmax) const {
  const bool decomposed = fTree && fTree->GetMakeClass();
  if (decomposed && !fAddress) return;
  if (IsCollection(fType)) {
    std::printf(" %-15s = %d\n", GetName(), fNdata);
    return;
  }
  if (!IsCollectionMember(fType)) return;
  int st = fStreamerType;
  auto* leaf = static_cast<TLeaf*>(fLeaves.At(0));
  // Values per element: the leaf's length for a fixed array, otherwise 1.
  size_t per = st > 20 && st < 40 && leaf && leaf->GetLenStatic() > 0 ? static_cast<size_t>(leaf->GetLenStatic()) : 1;
  int base = st > 20 && st < 40 ? st - 20 : st;
  size_t elem = base > 0 && base < 20 ? BasicSize(base) : 0;
  const std::vector<uint8_t>& raw = fRawEntry;
  // Values are printed only if the kept bytes fit exactly: 3 elements of 2 values of 4 bytes need
  // 24. Any other size, such as that of differently packed reals, falls back to showing no values.
  bool haveValues = elem && raw.size() == static_cast<size_t>(fNdata) * per * elem;
  if (decomposed) {
    // the bound array, as one array: at most 10 elements
    if (st + 20 > 54 || !haveValues) {
      // Without printable values, only the element count is shown.
      std::printf(" %-15s = %d\n", GetName(), fNdata);
      return;
    }
    if (st == rootlite::kChar) base = rootlite::kUChar;  // ROOT shows single chars as numbers here
    // The limit of 10 counts elements, and lenmax then counts single values. With 12 elements of 3
    // values and lenmax 20, 10 * 3 = 30 is cut to 20. A negative lenmax becomes 0 first, since
    // converting it to size_t would give a huge limit.
    size_t n = std::min<size_t>(static_cast<size_t>(std::min(10, fNdata)) * per, static_cast<size_t>(std::max(lenmax, 0)));
    std::printf(" %-15s = ", GetName());
    PrintArray(raw.data(), base, n);
    std::printf("\n");
    return;
  }
  // the member of each element in turn
  std::printf(" %-15s = ", GetName());
  // Here lenmax limits the elements and, separately, the values in each one. With lenmax 5, 8
  // elements of 3 values print as 5 groups of 3.
  size_t nc = static_cast<size_t>(std::min(fNdata, std::max(lenmax, 0)));
  size_t aleng = std::min<size_t>(per, static_cast<size_t>(std::max(lenmax, 0)));
  // strings (TString, or std::string after the header of all elements) are shown by value
  rootlite::RBuffer strings(raw.data(), raw.size());
  bool isString = st == rootlite::kTString;
  if ((st == rootlite::kSTL || st == rootlite::kSTLstring) && rootlite::NormalizeClassName(GetTypeName()) == "string" &&
      nc > 0) {
    try {
      // Moves past the single shared header so that the loop can read one string after another. If
      // it cannot be read, isString stays false and no strings are shown.
      strings.ReadVersion("string");
      isString = true;
    } catch (const rootlite::FormatError&) {
    }
  }
  for (size_t k = 0; k < nc; ++k) {
    if (haveValues) {
      // Element k starts after k complete members: with 3 values of 4 bytes each, element 2 starts
      // at byte 24.
      const uint8_t* p = raw.data() + k * per * elem;
      if (st > 20)
        PrintArray(p, base, aleng);
      else
        PrintScalar(p, base);
    } else if (isString && strings.remaining() > 0) {
      try {
        std::string_view v = strings.ReadTStringView();
        // The view points into the entry's bytes and has no terminating zero, so its length must
        // be passed.
        std::printf("%.*s", static_cast<int>(v.size()), v.data());
      } catch (const rootlite::FormatError&) {
        isString = false;  // damaged: the rest is not shown
      }
    }
    if (k + 1 < nc) std::printf(", ");
  }
  std::printf("\n");
}

void TBranchElement::InitInterpretation() {
  fHandler.reset();
  fRaw = false;
  // Having sub-branches rules out a handler, so this must run after they are attached.
  // ReadStreamer and CloneStructure both call it at that point.
  if (fID < 0 && fType == 0 && fBranches.GetEntriesFast() == 0) fHandler = rootlite::MakeCollectionHandler(fClassName);
  if (fHandler) return;
  // Members of basic types can be read into a bound address; everything else is bytes.
  fRaw = true;
}

// What add points to depends on the mode. With a handler it is the address of the caller's object
// pointer; without one it is the memory that receives the values themselves.
void TBranchElement::SetAddress(void* add) {
  fAddress = static_cast<char*>(add);
  // A new binding ends the use of another branch's bytes that ShareMemoryWith set up.
  fRawSource = nullptr;
  if (fHandler) {
    fPointerAddress = static_cast<void**>(add);
    if (fPointerAddress) {
      // A null pointer in the caller's variable is filled with the branch's own object. The branch
      // still owns it, so the caller must not delete it or use it after the branch is gone.
      if (!*fPointerAddress) {
        if (!fOwnObject) fOwnObject = fHandler->New();
        *fPointerAddress = fOwnObject;
      }
      fObject = *fPointerAddress;
    } else {
      if (!fOwnObject) fOwnObject = fHandler->New();
      fObject = fOwnObject;
    }
  }
}

// Binds the object itself, not the address of a pointer to it. Clearing fPointerAddress stops
// DecodeEntry and EncodeEntry from following an earlier pointer and replacing this object.
void TBranchElement::SetObject(void* obj) {
  fAddress = static_cast<char*>(obj);
  fRawSource = nullptr;
  fPointerAddress = nullptr;
  if (fHandler) fObject = obj ? obj : fOwnObject;
}

void TBranchElement::ResetAddress() {
  fAddress = nullptr;
  fPointerAddress = nullptr;
  if (fHandler) {
    if (!fOwnObject) fOwnObject = fHandler->New();
    fObject = fOwnObject;
  }
  for (TObject* o : fBranches) static_cast<TBranch*>(o)->ResetAddress();
}

rootlite::BranchType TBranchElement::ExpectedType() const {
  rootlite::BranchType t;
  // Must be tested first: a split collection's branch is bound as an integer count, whatever its
  // class name or streamer type says.
  if (IsCollection(fType) && !fHandler) {
    t.dataType = kInt_t;  // decomposed: the element count
  } else if (fStreamerType > 0 && fStreamerType < 20) {
    t.dataType = DataTypeOfStreamerType(fStreamerType);
  } else if (IsCollectionMember(fType) && fStreamerType > 20 && fStreamerType < 40) {
    t.dataType = DataTypeOfStreamerType(fStreamerType - 20);
  } else if (IsCollectionMember(fType) && (fStreamerType == rootlite::kSTL || fStreamerType == rootlite::kSTLstring)) {
    t.className = GetTypeName();
  } else {
    t.className = fClassName;
  }
  return t;
}

bool TBranchElement::DecodeEntry(const rootlite::EntryBytes& e) {
  if (fHandler) {
    // The caller may point its variable at another object between entries, so the pointer is
    // followed again for each one. If it was set to null, it gets the object used last.
    if (fPointerAddress && *fPointerAddress != fObject) {
      if (!*fPointerAddress) *fPointerAddress = fObject;
      fObject = *fPointerAddress;
    }
    if (!fObject) {
      fOwnObject = fHandler->New();
      fObject = fOwnObject;
    }
    rootlite::RBuffer b(e.basket, e.basketSize);
    b.SetPos(e.offset);
    // The buffer starts at the basket's start but ends with this entry, so positions stay relative
    // to the basket while reading cannot run into the next entry. At offset 100 with size 20 it
    // spans 120 bytes and starts at 100.
    rootlite::RBuffer sub(e.basket, e.offset + e.size);
    sub.SetPos(e.offset);
    fHandler->Read(sub, fObject);
    return true;
  }
  if (IsCollection(fType)) {  // the element count of a split collection
    // A count is exactly one 4-byte integer. Another size or a negative value fails before fNdata
    // changes, so the members do not see a bad count.
    if (e.size != 4) return false;
    int32_t n = rootlite::LoadBE<int32_t>(e.data);
    if (n < 0) return false;
    fNdata = n;
    if (fAddress) std::memcpy(fAddress, &n, sizeof n);
    return true;
  }
  if (IsCollectionMember(fType)) return DecodeCollectionMember(e);
  // a member of a basic type read into a bound address (decomposed reading)
  if (fAddress && fStreamerType > 0 && fStreamerType < 40) {
    int base = fStreamerType >= 20 ? fStreamerType - 20 : fStreamerType;
    if (base == rootlite::kDouble32 || base == rootlite::kFloat16) return UnpackReals(e, base, -1);
    size_t elem = BasicSize(base);
    // A type without a fixed size is not copied to the address; this still counts as success.
    if (!elem) return true;
    size_t n = e.size / elem;
    // The number of values comes from the entry's size, so a remainder means the data do not fit
    // the type.
    if (n * elem != e.size) return false;
    rootlite::CopyFromBE(fAddress, e.data, n, elem);
  }
  return true;
}

void TBranchElement::EncodeEntry(rootlite::WBuffer& b) {
  if (fHandler) {
    // The caller's pointer is read again at each fill, so replacing the object between fills
    // works. If it is null, the object used last is written.
    if (fPointerAddress && *fPointerAddress) fObject = *fPointerAddress;
    if (!fObject) {
      fOwnObject = fHandler->New();
      fObject = fOwnObject;
    }
    fHandler->Write(b, fObject);
  }
}

void TBranchElement::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TBranchElement");
  fStreamVersion = h.version;
  if (h.version < 7) ThrowFormat("TBranchElement version %d is not supported", h.version);
  {
    auto hb = b.ReadVersion("TBranch");
    if (hb.version < 6 || hb.version > 13) ThrowFormat("TBranch version %d is not supported", hb.version);
    ReadStreamerCommon(b, hb.version);
    b.CheckByteCount(hb, "TBranch");
  }
  fClassName = b.ReadTString();
  if (h.version > 1) fParentName = b.ReadTString();
  fClonesName = b.ReadTString();
  fCheckSum = b.ReadU32();
  // The field is 16 bits wide from version 10 on and 32 bits before. Reading the wrong width would
  // shift every field after it.
  fClassVersion = h.version >= 10 ? b.ReadI16() : b.ReadI32();
  fID = b.ReadI32();
  fType = b.ReadI32();
  fStreamerType = b.ReadI32();
  fMaximum = b.ReadI32();
  auto c1 = rootlite::ReadObjectAny(b);
  fOwnedCount.reset();
  // The branch takes ownership only if this reference created the object and Claim grants it. An
  // object met earlier in the buffer has another owner, and keeping it here too would delete it
  // twice.
  if (c1.object && c1.isNew && b.Claim(c1.object)) fOwnedCount.reset(c1.object);
  // An object of another class gives null here, though fOwnedCount may still hold it so that it is
  // freed.
  fBranchCount = dynamic_cast<TBranchElement*>(c1.object);
  auto c2 = rootlite::ReadObjectAny(b);
  fOwnedCount2.reset();
  if (c2.object && c2.isNew && b.Claim(c2.object)) fOwnedCount2.reset(c2.object);
  fBranchCount2 = dynamic_cast<TBranchElement*>(c2.object);
  b.CheckByteCount(h, "TBranchElement");
  // Depends on fID, fType, fClassName and the sub-branches, so it comes after all of them have
  // been read.
  InitInterpretation();
  if (fHandler) {
    fOwnObject = fHandler->New();
    fObject = fOwnObject;
  }
}

void TBranchElement::WriteStreamer(rootlite::WBuffer& b) const {
  // The field order below must match ReadStreamer. Version 9 also commits the class version to 32
  // bits, because the reader expects 16 from version 10 on.
  size_t c = b.WriteVersion(9);
  {
    size_t cb = b.WriteVersion(12);
    WriteStreamerCommon(b);
    // The base part's byte count is filled in before the derived fields are written, so that it
    // covers the base part alone.
    b.SetByteCount(cb);
  }
  b.WriteTString(fClassName);
  b.WriteTString(fParentName);
  b.WriteTString(fClonesName);
  b.WriteU32(fCheckSum);
  b.WriteI32(fClassVersion);
  b.WriteI32(fID);
  b.WriteI32(fType);
  b.WriteI32(fStreamerType);
  b.WriteI32(fMaximum);
  rootlite::WriteObjectAny(b, fBranchCount);
  rootlite::WriteObjectAny(b, fBranchCount2);
  b.SetByteCount(c);
}

TBranch* TBranchElement::CloneStructure(TTree* tree, TBranch* parent) {
  auto* c = new TBranchElement();
  c->InitFromTree(tree);
  CloneFieldsInto(c);
  c->fParent = parent;
  c->fClassName = fClassName;
  c->fParentName = fParentName;
  c->fClonesName = fClonesName;
  c->fCheckSum = fCheckSum;
  c->fClassVersion = fClassVersion;
  c->fID = fID;
  c->fType = fType;
  c->fStreamerType = fStreamerType;
  c->fMaximum = fMaximum;
  for (TObject* o : fLeaves) {
    auto* l = static_cast<TLeafElement*>(o);
    auto* nl = new TLeafElement(c, l->GetName(), l->GetID(), l->GetType());
    nl->SetTitle(l->GetTitle());
    nl->SetLen(l->GetLenStatic());
    nl->SetLenType(l->GetLenType());
    nl->SetOffset(l->GetOffset());
    nl->SetRange(l->IsRange());
    nl->SetUnsigned(l->IsUnsigned());
    c->fLeaves.Add(nl);
  }
  for (TObject* o : fBranches) c->fBranches.Add(static_cast<TBranch*>(o)->CloneStructure(tree, c));
  // Needs the copied class fields and the cloned sub-branches, and must come before
  // ShareMemoryWith, which checks the clone's handler.
  c->InitInterpretation();
  c->ShareMemoryWith(this);
  return c;
}

void TBranchElement::ShareMemoryWith(TBranch* source) {
  auto* s = dynamic_cast<TBranchElement*>(source);
  // Objects can be shared only when both branches have a handler. Otherwise the source is
  // remembered and its raw entry bytes are used.
  if (!s || s->fRaw || !s->fHandler || !fHandler) {
    fRawSource = source;
    return;
  }
  // The source may not have an object yet; one is made for it, and the source owns it.
  if (!s->fObject) {
    s->fOwnObject = s->fHandler->New();
    s->fObject = s->fOwnObject;
  }
  // The object is borrowed: fOwnObject is not set to it, so the destructor here does not delete
  // it.
  fObject = s->fObject;
  fPointerAddress = s->fPointerAddress;
}

void TBranchElement::DetachMemory() {
  if (fRawSource) {
    // The last entry's bytes are copied before the link is dropped, so they remain available once
    // the source is gone.
    fRawEntry = fRawSource->RawEntry();
    fRawSource = nullptr;
    fRaw = true;
  }
  // A borrowed object is replaced by the branch's own one. Its contents are not copied over, so
  // the values of the last entry do not carry across.
  if (fHandler && fObject != fOwnObject) {
    if (!fOwnObject) fOwnObject = fHandler->New();
    fObject = fOwnObject;
  }
  fPointerAddress = nullptr;
  for (TObject* o : fBranches) static_cast<TBranch*>(o)->DetachMemory();
}
