/*
 * Binds named branches of a TTree or TChain to typed reader values and loads their data one entry
 * at a time. Values register with a TTreeReader on construction; SetEntry gets the local entry
 * from LoadTree, runs SetupAll when a value or the current tree is new, then calls Load on the
 * values in registration order. Setup resolves the name through Find, compares the stored type
 * with fWant and records an fKind, from which Load decides where the data pointer and size come
 * from. FindReaderColumn answers the type question for a column without needing a reader. The
 * reader keeps plain pointers to its values and does not own them.
 */
#include "TTreeReader.h"

#include "tree/ReaderColumn.h"

#include <algorithm>
#include <cstring>

#include "TBranchElement.h"
#include "TChain.h"
#include "TDirectory.h"
#include "TError.h"
#include "TLeaf.h"
#include "TROOT.h"
#include "TTree.h"

using ROOT::Internal::TTreeReaderValueBase;

namespace {

// The C++ name of an EDataType code, as the reader's messages give it.
const char* CppName(int code) {
  switch (code) {
    case kChar_t: return "char";
    case kUChar_t: return "unsigned char";
    case kShort_t: return "short";
    case kUShort_t: return "unsigned short";
    case kInt_t: return "int";
    case kUInt_t: return "unsigned int";
    case kLong_t: return "long";
    case kULong_t: return "unsigned long";
    case kLong64_t: return "Long64_t";
    case kULong64_t: return "ULong64_t";
    case kFloat_t: return "float";
    case kDouble_t: return "double";
    case kBool_t: return "bool";
    default: return "an unknown type";
  }
}

// A leaf's element type as an EDataType code of its memory (Double32_t is a double there).
int LeafCode(const TLeaf* l) {
  int c = l->GetDataType();
  // The sign comes from IsUnsigned and must be folded into the code here, because Setup accepts
  // only an exact match of codes.
  switch (c) {
    case kChar_t: return l->IsUnsigned() ? kUChar_t : kChar_t;
    case kShort_t: return l->IsUnsigned() ? kUShort_t : kShort_t;
    case kInt_t: return l->IsUnsigned() ? kUInt_t : kInt_t;
    case kLong64_t: return l->IsUnsigned() ? kULong64_t : kLong64_t;
    case kDouble32_t: return kDouble_t;
    case kFloat16_t: return kFloat_t;
    default: return c;
  }
}

// A member's streamer type (basic, or fixed array of basic when 21..39) as a code; 0 for others.
int MemberCode(int st, int& elemSize) {
  // A fixed array's type is its element's type plus 20: 25 becomes 5, a float. The caller has to
  // test the 21..39 range itself to learn that it was an array.
  int base = st > 20 && st < 40 ? st - 20 : st;
  switch (base) {
    case 1: elemSize = 1; return kChar_t;
    case 11: elemSize = 1; return kUChar_t;
    case 2: elemSize = 2; return kShort_t;
    case 12: elemSize = 2; return kUShort_t;
    case 3: case 6: elemSize = 4; return kInt_t;
    case 13: case 15: elemSize = 4; return kUInt_t;
    // Types 4 and 16 share one code, so Setup matches a member of either type with Long64_t and
    // not with long.
    case 4: case 16: elemSize = 8; return kLong64_t;
    case 14: case 17: elemSize = 8; return kULong64_t;
    case 5: elemSize = 4; return kFloat_t;
    case 8: elemSize = 8; return kDouble_t;
    case 18: elemSize = 1; return kBool_t;
    default: return 0;
  }
}

std::string Normalize(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  if (s.compare(0, 5, "std::") == 0) s.erase(0, 5);
  for (const char* from : {"Long64_t", "longlong"})
    for (size_t p; (p = s.find(from)) != std::string::npos;) s.replace(p, std::strlen(from), "Long64_t#");
  for (size_t p; (p = s.find('#')) != std::string::npos;) s.erase(p, 1);
  return s;
}

// The element code of a vector class ("vector<float>"), 0 for others.
int VectorElementCode(const std::string& cls, int& size) {
  std::string c = Normalize(cls);
  if (c.compare(0, 7, "vector<") != 0 || c.back() != '>') return 0;
  // Cuts off the 7 characters of "vector<" and the closing bracket: "vector<float>" has 13
  // characters, so 13 - 8 = 5 leaves "float".
  std::string e = c.substr(7, c.size() - 8);
  struct M {
    const char* n;
    int code, size;
  } m[] = {{"double", kDouble_t, 8}, {"Double_t", kDouble_t, 8}, {"float", kFloat_t, 4}, {"Float_t", kFloat_t, 4},
           {"int", kInt_t, 4}, {"Int_t", kInt_t, 4}, {"unsignedint", kUInt_t, 4}, {"UInt_t", kUInt_t, 4},
           {"short", kShort_t, 2}, {"Short_t", kShort_t, 2}, {"unsignedshort", kUShort_t, 2},
           {"UShort_t", kUShort_t, 2}, {"char", kChar_t, 1}, {"Char_t", kChar_t, 1}, {"unsignedchar", kUChar_t, 1},
           {"UChar_t", kUChar_t, 1}, {"long", kLong_t, 8}, {"Long64_t", kLong64_t, 8},
           {"unsignedlong", kULong_t, 8}, {"ULong64_t", kULong64_t, 8}, {"unsignedLong64_t", kULong64_t, 8}};
  // The whole element name must match, so a nested vector or a second template argument ends in 0.
  // size is written only on a match.
  for (const M& x : m)
    if (e == x.n) {
      size = x.size;
      return x.code;
    }
  return 0;
}

// The cast is unchecked, so T must be the vector's real element type. The pointer holds only until
// the vector is next resized, and may be null when it is empty.
template <class T>
void ElementsOf(void* obj, void*& data, size_t& size) {
  auto* v = static_cast<std::vector<T>*>(obj);
  data = v->data();
  size = v->size();
}

// Turns the run-time code back into a compile-time element type. There is no bool case, since
// std::vector<bool> packs its bits and has no array of bool to point to.
void VectorElements(int code, void* obj, void*& data, size_t& size) {
  switch (code) {
    case kDouble_t: ElementsOf<double>(obj, data, size); return;
    case kFloat_t: ElementsOf<float>(obj, data, size); return;
    case kInt_t: ElementsOf<int>(obj, data, size); return;
    case kUInt_t: ElementsOf<unsigned int>(obj, data, size); return;
    case kShort_t: ElementsOf<short>(obj, data, size); return;
    case kUShort_t: ElementsOf<unsigned short>(obj, data, size); return;
    case kChar_t: ElementsOf<char>(obj, data, size); return;
    case kUChar_t: ElementsOf<unsigned char>(obj, data, size); return;
    case kLong_t: ElementsOf<long>(obj, data, size); return;
    case kULong_t: ElementsOf<unsigned long>(obj, data, size); return;
    case kLong64_t: ElementsOf<long long>(obj, data, size); return;
    case kULong64_t: ElementsOf<unsigned long long>(obj, data, size); return;
    default: data = nullptr; size = 0;
  }
}

// `name` in `tree`: its branch and leaf ("x", "branch.leaf", "branch/leaf").
bool Find(TTree* tree, const std::string& name, TBranch*& b, TLeaf*& l) {
  // Leaves are tried before branches, so a name that fits both resolves to the leaf and the branch
  // that owns it.
  l = tree->GetLeaf(name.c_str());
  if (l) {
    b = l->GetBranch();
    return true;
  }
  b = tree->GetBranch(name.c_str());
  if (b) {
    // A branch stands for its first leaf. l stays null when it has no leaves, so callers must test
    // it even after a true result.
    l = b->GetListOfLeaves()->GetEntriesFast() ? static_cast<TLeaf*>(b->GetListOfLeaves()->At(0)) : nullptr;
    return true;
  }
  // Splits at the last dot, because branch names can contain dots themselves: "a.b.c" looks for
  // leaf "c" in branch "a.b".
  auto dot = name.rfind('.');
  if (dot != std::string::npos)
    if (TBranch* p = tree->GetBranch(name.substr(0, dot).c_str()))
      if (TLeaf* pl = p->GetLeaf(name.substr(dot + 1).c_str())) {
        b = p;
        l = pl;
        return true;
      }
  return false;
}

}  // namespace

// Applies the same type rules as Setup but prints no error. out may be partly filled when the
// result is false, so use it only after true.
bool rootlite::FindReaderColumn(TTree* tree, const std::string& name, ReaderColumn& out) {
  TBranch* b = nullptr;
  TLeaf* l = nullptr;
  if (!tree || !Find(tree, name, b, l)) return false;
  if (auto* be = dynamic_cast<TBranchElement*>(b)) {
    // An object stored whole, without sub-branches. Only a vector of a basic type counts as a
    // column here, and it is reported as an array of its elements.
    if (be->GetID() < 0 && be->GetListOfBranches()->GetEntriesFast() == 0 && be->GetType() == 0) {
      int size = 0;
      out.dataType = VectorElementCode(be->GetClassName(), size);
      out.array = true;
      return out.dataType != 0;
    }
    int size = 0;
    out.dataType = MemberCode(be->GetStreamerType(), size);
    const int st = be->GetStreamerType();
    // Types 31 and 41 are members of the elements of a TClonesArray or an STL collection, so one
    // entry holds a value per element.
    out.array = be->GetType() == 31 || be->GetType() == 41 || (st > 20 && st < 40);
    return out.dataType != 0;
  }
  if (!l || dynamic_cast<TLeafC*>(l)) return false;
  out.dataType = LeafCode(l);
  // A leaf is an array if another leaf counts it or its fixed length is above 1: "x[n]/F" and
  // "x[3]/F" are arrays, while "x[1]/F" is a single value.
  out.array = l->GetLeafCount() != nullptr || l->GetLenStatic() > 1;
  return out.dataType > 0 && out.dataType != kOther_t;
}

// Only the address is stored here; the branch is looked up at the next SetEntry. The object must
// therefore stay at this address while it is registered.
TTreeReaderValueBase::TTreeReaderValueBase(TTreeReader* reader, const char* branchname, Want want)
    : fReader(reader), fBranchName(branchname ? branchname : ""), fWant(std::move(want)) {
  if (fReader) fReader->Register(this);
}

TTreeReaderValueBase::~TTreeReaderValueBase() {
  if (fReader) fReader->Deregister(this);
}

// fData can still point at an earlier entry's memory, so the read status decides whether it may be
// handed out.
void* TTreeReaderValueBase::Data() const { return fReadStatus == kReadSuccess ? fData : nullptr; }

// Runs again whenever the reader moves to another tree of a chain, so it first drops the earlier
// result. Until the next successful Load, Data returns null, and a failed Setup leaves fKind at
// kNone.
bool TTreeReaderValueBase::Setup(TTree* tree) {
  fSetupStatus = kSetupNotSetup;
  fReadStatus = kReadNothingYet;
  fKind = Kind::kNone;
  fCountBranch = nullptr;
  const char* reader = fWant.array ? "TTreeReaderArray" : "TTreeReaderValue";
  auto mismatch = [&](const std::string& has) {
    ::Error("TTreeReaderValueBase::CreateProxy()",
            "The branch %s contains data of type %s. It cannot be accessed by a %s<%s>", fBranchName.c_str(),
            has.c_str(), reader, fWant.typeName.c_str());
    fSetupStatus = kSetupMismatch;
    return false;
  };
  // A class name means that a whole object is wanted, which only a single value can give, so an
  // array of objects is refused before the lookup.
  if (!fWant.className.empty() && fWant.array) return mismatch("?");
  if (fWant.className.empty() && fWant.dataType == kOther_t) {
    ::Error("TTreeReaderValueBase::CreateProxy()", "%s<%s> of branch %s: only basic types and std::vector of them are supported",
            reader, fWant.typeName.c_str(), fBranchName.c_str());
    fSetupStatus = kSetupMissingDictionary;
    return false;
  }
  if (!tree || !Find(tree, fBranchName, fBranch, fLeaf)) {
    ::Error("TTreeReaderValueBase::CreateProxy()",
            "The tree does not have a branch called %s. You could check with TTree::Print() for available branches.",
            fBranchName.c_str());
    fSetupStatus = kSetupMissingBranch;
    return false;
  }
  if (auto* be = dynamic_cast<TBranchElement*>(fBranch)) {
    if (be->GetID() < 0 && be->GetListOfBranches()->GetEntriesFast() == 0 && be->GetType() == 0) {
      int size = 0;
      int code = VectorElementCode(be->GetClassName(), size);
      // A vector branch can be read in two ways: as the vector object, where the class names must
      // agree after Normalize ("std::vector<float>" equals "vector<float>"), or as an array of its
      // elements, where the element codes must agree.
      if (!fWant.className.empty()) {
        if (Normalize(fWant.className) != Normalize(be->GetClassName())) return mismatch(be->GetClassName());
      } else if (!fWant.array || code != fWant.dataType) {
        return mismatch(be->GetClassName());
      }
      fKind = Kind::kVector;
      fElemSize = size;
      fSetupStatus = kSetupMatch;
      return true;
    }
    int size = 0;
    int code = MemberCode(be->GetStreamerType(), size);
    const bool inCollection = be->GetType() == 31 || be->GetType() == 41;
    const int st = be->GetStreamerType();
    const bool fixedArray = st > 20 && st < 40;
    if (!code) return mismatch(be->GetTypeName());
    std::string has = std::string(CppName(code)) + (inCollection || fixedArray ? "[]" : "");
    // No conversion takes place: a float member asked for as double is a mismatch, and so is an
    // array asked for as a single value.
    if (!fWant.className.empty() || code != fWant.dataType || fWant.array != (inCollection || fixedArray))
      return mismatch(has);
    fKind = Kind::kMember;
    fElemSize = size;
    // The number of elements belongs to the collection's own branch, which Load has to read before
    // this one.
    fCountBranch = inCollection ? be->GetCollectionBranch() : nullptr;
    fSetupStatus = kSetupMatch;
    return true;
  }
  if (!fLeaf) return mismatch("no value");
  int code = LeafCode(fLeaf);
  const bool isArray = fLeaf->GetLeafCount() != nullptr || fLeaf->GetLenStatic() > 1;
  if (dynamic_cast<TLeafC*>(fLeaf)) return mismatch("char*");
  std::string has = std::string(CppName(code)) + (isArray ? "[]" : "");
  if (!fWant.className.empty() || code != fWant.dataType || isArray != fWant.array) return mismatch(has);
  fKind = Kind::kLeaf;
  // The counter may sit in the same branch as the leaf; Load checks for that and does not read the
  // branch twice.
  fCountBranch = fLeaf->GetLeafCount() ? fLeaf->GetLeafCount()->GetBranch() : nullptr;
  fSetupStatus = kSetupMatchLeaf;
  return true;
}

bool TTreeReaderValueBase::Load(Long64_t local) {
  // Starts out as an error, so that the early returns below leave Data returning null.
  fReadStatus = kReadError;
  if (fSetupStatus < 0 || !fBranch) return false;
  // The counter is read first, because the length of this branch's data depends on it. A branch
  // already at this entry is not read again, which lets several values share one. Only a negative
  // GetEntry result is a failure; 0 bytes is not.
  if (fCountBranch && fCountBranch != fBranch && fCountBranch->GetReadEntry() != local &&
      fCountBranch->GetEntry(local) < 0)
    return false;
  if (fBranch->GetReadEntry() != local && fBranch->GetEntry(local) < 0) return false;
  switch (fKind) {
    case Kind::kLeaf:
      fData = fLeaf->GetAddress();
      // The length is clamped at 0 before the cast, since a negative int would become a huge
      // size_t.
      if (fWant.array)
        fSize = static_cast<size_t>(std::max(fLeaf->GetLeafCount() ? fLeaf->GetLen() : fLeaf->GetLenStatic(), 0));
      else
        fSize = 1;
      break;
    case Kind::kVector: {
      auto* be = static_cast<TBranchElement*>(fBranch);
      void* obj = be->GetObject();
      if (!obj) return false;
      if (!fWant.array) {
        // The data is the vector object itself, so it counts as one value however many elements it
        // has.
        fData = obj;
        fSize = 1;
      } else {
        // the elements of the vector<T> the branch holds (checked against T in Setup)
        VectorElements(fWant.dataType, obj, fData, fSize);
      }
      break;
    }
    case Kind::kMember: {
      auto* be = static_cast<TBranchElement*>(fBranch);
      if (be->GetAddress()) {
        fData = be->GetAddress();
        fSize = fWant.array ? static_cast<size_t>(std::max(be->GetNdata(), 0)) : 1;
        // Each counted element may itself be a fixed array: GetNdata 4 with a static length of 3
        // gives 12 values.
        if (fLeaf && fLeaf->GetLenStatic() > 1) fSize *= static_cast<size_t>(fLeaf->GetLenStatic());
        break;
      }
      // Without an address in memory, the values are decoded from the entry's raw bytes. An
      // incomplete element at the end is dropped: 10 bytes of 4-byte elements give n = 2.
      const std::vector<uint8_t>& raw = be->RawEntry();
      size_t n = raw.size() / static_cast<size_t>(fElemSize);
      // The buffer is counted in units of 8 bytes, rounded up by the extra one: 3 elements of 4
      // bytes give 12 / 8 + 1 = 2 units. The extra unit also keeps the data pointer non-null when
      // n is 0.
      fDecoded.assign(n * fElemSize / 8 + 1, 0);
      auto* out = reinterpret_cast<uint8_t*>(fDecoded.data());
      // ROOT stores numbers with the high byte first, so the bytes of each element are reversed
      // for a little-endian host.
      for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < fElemSize; ++k) out[i * fElemSize + k] = raw[i * fElemSize + (fElemSize - 1 - k)];
      fData = fDecoded.data();
      fSize = n;
      // A single value needs exactly one decoded element; none or several is a read error.
      if (!fWant.array && n != 1) return false;
      break;
    }
    case Kind::kNone: return false;
  }
  // an empty array has no memory of its own
  static unsigned long long empty[2];
  // Gives an empty array a non-null pointer, so that zero elements count as a successful read.
  // Nothing may be read through it, as fSize is 0.
  if (!fData && fSize == 0 && fWant.array) fData = empty;
  fReadStatus = fData ? kReadSuccess : kReadError;
  return fData != nullptr;
}

TTreeReader::TTreeReader(TTree* tree) { SetTree(tree); }

// Without a directory the current one is searched. If the tree isn't found, the reader still
// exists, but with status kEntryNoTree.
TTreeReader::TTreeReader(const char* keyname, TDirectory* dir) {
  if (!dir) dir = gDirectory;
  TTree* t = dir ? dir->Get<TTree>(keyname) : nullptr;
  if (!t) ::Error("TTreeReader::TTreeReader", "tree %s not found in %s", keyname, dir ? dir->GetName() : "no directory");
  SetTree(t);
}

TTreeReader::~TTreeReader() {
  // Values can outlive the reader, and their destructor calls Deregister through fReader, so they
  // are detached first.
  for (auto* v : fValues) v->Detach();
  if (gROOT) gROOT->GetListOfCleanups()->Remove(this);
}

// Being in the list of cleanups lets ROOT call RecursiveRemove when the tree is deleted. Clearing
// fSetUp makes the next SetEntry bind the values to the new tree.
void TTreeReader::SetTree(TTree* tree) {
  if (fTree) gROOT->GetListOfCleanups()->Remove(this);
  fTree = tree;
  fEntry = -1;
  fTreeNumber = -1;
  fSetUp = false;
  fEntryStatus = tree ? kEntryNotLoaded : kEntryNoTree;
  if (tree) gROOT->GetListOfCleanups()->Add(this);
}

void TTreeReader::RecursiveRemove(TObject* obj) {
  // Only the pointers are compared; the tree is being destroyed and must not be used here.
  if (obj == fTree) {
    fTree = nullptr;
    fEntryStatus = kEntryNoTree;
  }
}

Bool_t TTreeReader::IsChain() const { return dynamic_cast<TChain*>(fTree) != nullptr; }

Long64_t TTreeReader::GetEntries() const { return fTree ? fTree->GetEntries() : -1; }
Long64_t TTreeReader::GetEntries(Bool_t) const { return GetEntries(); }

void TTreeReader::Register(TTreeReaderValueBase* v) {
  fValues.push_back(v);
  // Forces a new setup at the next SetEntry, so a value added in the middle of a loop gets bound
  // too. Values that were already bound are set up again with it.
  fSetUp = false;
}

void TTreeReader::Deregister(TTreeReaderValueBase* v) {
  fValues.erase(std::remove(fValues.begin(), fValues.end(), v), fValues.end());
}

TTreeReader::ESetRangeStatus TTreeReader::SetEntriesRange(Long64_t beginEntry, Long64_t endEntry) {
  // The range is half open and a negative end means no upper limit: 5 to 6 is one entry, 5 to 5 is
  // refused. On an error the earlier range stays in force.
  if (beginEntry < 0 || (endEntry >= 0 && endEntry <= beginEntry) || (fTree && beginEntry >= GetEntries())) {
    ::Error("TTreeReader::SetEntriesRange()", "first entry %lld and end %lld do not make a range of entries",
            static_cast<long long>(beginEntry), static_cast<long long>(endEntry));
    return kWrongEntryRange;
  }
  fBegin = beginEntry;
  fEnd = endEntry;
  // Stands one before the first entry, so that advancing by one lands on beginEntry.
  fEntry = beginEntry - 1;
  fEntryStatus = kEntryNotLoaded;
  return kNoError;
}

void TTreeReader::Restart() {
  fEntry = fBegin - 1;
  fEntryStatus = kEntryNotLoaded;
}

bool TTreeReader::SetupAll() {
  TTree* current = fTree->GetTree();
  bool ok = true;
  // Setup comes before ok in the condition, so the remaining values are still set up and report
  // their own errors after one has failed.
  for (auto* v : fValues) ok = v->Setup(current) && ok;
  // Set even after a failure, so the errors aren't printed again at the next entry of this tree;
  // SetEntry then finds the bad value by its setup status.
  fSetUp = true;
  return ok;
}

TTreeReader::EEntryStatus TTreeReader::SetEntry(Long64_t entry) {
  if (!fTree) return fEntryStatus = kEntryNoTree;
  // With fBegin 10 and fEnd 20, entries 10 to 19 pass. Other entries are turned away before the
  // tree is touched.
  if (entry < fBegin || (fEnd >= 0 && entry >= fEnd)) {
    fEntry = entry;
    return fEntryStatus = entry < 0 ? kEntryNotFound : kEntryBeyondEnd;
  }
  fEntry = entry;
  // LoadTree must come before the tree number is compared, because in a chain it is what switches
  // to the tree holding this entry. local counts from the start of that tree, and Load needs it in
  // that form.
  Long64_t local = fTree->LoadTree(entry);
  if (local < 0) {
    if (local == -2) return fEntryStatus = kEntryBeyondEnd;
    if (local == -1) return fEntryStatus = kEntryNotFound;
    return fEntryStatus = kEntryChainFileError;
  }
  if (!fSetUp || fTree->GetTreeNumber() != fTreeNumber) {
    fTreeNumber = fTree->GetTreeNumber();
    if (!SetupAll()) return fEntryStatus = kEntryBadReader;
  }
  for (auto* v : fValues) {
    // Catches a value whose setup failed at an earlier entry, since SetupAll isn't repeated while
    // the tree stays the same.
    if (v->GetSetupStatus() < 0) return fEntryStatus = kEntryBadReader;
    if (!v->Load(local)) return fEntryStatus = kEntryUnknownError;
  }
  return fEntryStatus = kEntryValid;
}
