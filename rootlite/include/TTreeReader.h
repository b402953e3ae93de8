// TTreeReader: typed reading of a TTree or TChain, entry by entry, as in ROOT 6.
//
//   TTreeReader reader("T", file);
//   TTreeReaderValue<float> x(reader, "x");
//   TTreeReaderArray<double> a(reader, "a");
//   while (reader.Next()) use(*x, a.GetSize(), a[0]);
//
// Values and arrays find their branch when the first entry is loaded; a branch of
// another type than asked for is an error naming both types (never reinterpreted)
// and the reader then loads nothing (kEntryBadReader).
#ifndef ROOTLITE_TTREEREADER_H
#define ROOTLITE_TTREEREADER_H

#include <string>
#include <utility>
#include <vector>

#include "TObject.h"

class TBranch;
class TDirectory;
class TLeaf;
class TTree;
class TTreeReader;

namespace ROOT {
namespace Internal {

// What a value or array reads: the branch found by name, checked against the C++
// type, and the memory of the entry last loaded.
class TTreeReaderValueBase {
 public:
  enum ESetupStatus {
    kSetupNotSetup = -7,
    kSetupTreeDestructed = -8,
    kSetupMakeClassModeMismatch = -9,
    kSetupMissingCounterBranch = -6,
    kSetupMissingBranch = -5,
    kSetupInternalError = -4,
    kSetupMissingDictionary = -3,
    kSetupMismatch = -2,
    kSetupNotACollection = -1,
    kSetupMatch = 0,
    kSetupMatchBranch = 7,
    kSetupMatchLeaf = 10,
  };
  enum EReadStatus { kReadSuccess = 0, kReadNothingYet, kReadError };
  // What the C++ side asks for: a basic type (EDataType) or a vector class, as one value or an array.
  struct Want {
    int dataType = 0;
    std::string className;  // "vector<double>" for vector values
    std::string typeName;   // for messages: "double", "vector<double>"
    bool array = false;
  };

  TTreeReaderValueBase(TTreeReader* reader, const char* branchname, Want want);
  TTreeReaderValueBase(const TTreeReaderValueBase&) = delete;
  TTreeReaderValueBase& operator=(const TTreeReaderValueBase&) = delete;
  virtual ~TTreeReaderValueBase();

  ESetupStatus GetSetupStatus() const { return fSetupStatus; }
  EReadStatus GetReadStatus() const { return fReadStatus; }
  Bool_t IsValid() const { return fSetupStatus >= 0 && fReadStatus == kReadSuccess; }
  const char* GetBranchName() const { return fBranchName.c_str(); }
  TLeaf* GetLeaf() const { return fLeaf; }

  // rootlite internals (called by TTreeReader)
  // Finds the branch in `tree` and checks its type; false (with one diagnostic) when it cannot be read as wanted.
  bool Setup(TTree* tree);
  // Reads the entry `local` of the current tree; false on a read error.
  bool Load(Long64_t local);
  void Detach() { fReader = nullptr; }

 protected:
  // The value's memory (null before a successful load), and the elements there.
  void* Data() const;
  size_t Size() const { return fSize; }
  TTreeReader* fReader;

 private:
  enum class Kind { kNone, kLeaf, kVector, kMember };
  std::string fBranchName;
  Want fWant;
  ESetupStatus fSetupStatus = kSetupNotSetup;
  EReadStatus fReadStatus = kReadNothingYet;
  Kind fKind = Kind::kNone;
  TBranch* fBranch = nullptr;
  TLeaf* fLeaf = nullptr;
  TBranch* fCountBranch = nullptr;
  void* fData = nullptr;
  size_t fSize = 0;
  int fElemSize = 0;
  std::vector<unsigned long long> fDecoded;  // members of split objects, in host byte order
};

}  // namespace Internal
}  // namespace ROOT

class TTreeReader : public TObject {
 public:
  enum EEntryStatus {
    kEntryValid = 0,
    kEntryNotLoaded,
    kEntryNoTree,
    kEntryNotFound,
    kEntryChainSetupError,
    kEntryChainFileError,
    kEntryDictionaryError,
    kEntryBeyondEnd,
    kEntryBadReader,
    kIndexedFriendNoMatch,
    kMissingBranchWhenSwitchingTree,
    kEntryUnknownError
  };
  enum ESetRangeStatus { kNoError = 0, kWrongEntryRange };

  TTreeReader() = default;
  explicit TTreeReader(TTree* tree);
  // The tree `keyname` of `dir` (the current directory when null).
  explicit TTreeReader(const char* keyname, TDirectory* dir = nullptr);
  ~TTreeReader() override;
  TTreeReader(const TTreeReader&) = delete;
  TTreeReader& operator=(const TTreeReader&) = delete;

  void SetTree(TTree* tree);
  TTree* GetTree() const { return fTree; }
  Bool_t IsChain() const;
  Bool_t IsInvalid() const { return fEntryStatus == kEntryNoTree; }

  // Loads the next entry (of the range); false at its end or on an error.
  Bool_t Next() { return SetEntry(fEntry + 1) == kEntryValid; }
  // Loads entry `entry` (of the chain, for a chain).
  EEntryStatus SetEntry(Long64_t entry);
  // The entries [beginEntry, endEntry) (endEntry -1: to the end) for Next().
  ESetRangeStatus SetEntriesRange(Long64_t beginEntry, Long64_t endEntry);
  std::pair<Long64_t, Long64_t> GetEntriesRange() const { return {fBegin, fEnd}; }
  void Restart();
  EEntryStatus GetEntryStatus() const { return fEntryStatus; }
  Long64_t GetCurrentEntry() const { return fEntry; }
  Long64_t GetEntries() const;
  Long64_t GetEntries(Bool_t force) const;

  void RecursiveRemove(TObject* obj) override;

  // rootlite internals
  void Register(ROOT::Internal::TTreeReaderValueBase* v);
  void Deregister(ROOT::Internal::TTreeReaderValueBase* v);

 private:
  bool SetupAll();
  TTree* fTree = nullptr;
  std::vector<ROOT::Internal::TTreeReaderValueBase*> fValues;
  Long64_t fEntry = -1;
  Long64_t fBegin = 0;
  Long64_t fEnd = -1;
  Int_t fTreeNumber = -1;
  bool fSetUp = false;
  EEntryStatus fEntryStatus = kEntryNotLoaded;
};

#endif
