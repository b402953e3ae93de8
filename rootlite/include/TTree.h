// TTree: a table of entries stored column-wise in branches.
//
// Created with `new TTree(name, title)`, a tree belongs to the current
// directory (gDirectory) and is deleted with it; read from a file, it belongs
// to the directory it was read from. Branches are made with Branch(), filled
// with Fill(), and the tree written with Write() or AutoSave().
#ifndef ROOTLITE_TTREE_H
#define ROOTLITE_TTREE_H

#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "TAttLine.h"
#include "TBranch.h"
#include "TBranchElement.h"
#include "TCollection.h"
#include "TLeaf.h"
#include "TNamed.h"

class TDirectory;
class TFile;
class TFriendElement;
class TH1;
class TList;
class TVirtualTreePlayer;

namespace rootlite {
// EDataType of a C++ type (kOther_t for classes).
template <typename T>
constexpr int DataTypeOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, char> || std::is_same_v<U, signed char>) return kChar_t;
  else if constexpr (std::is_same_v<U, unsigned char>) return kUChar_t;
  else if constexpr (std::is_same_v<U, short>) return kShort_t;
  else if constexpr (std::is_same_v<U, unsigned short>) return kUShort_t;
  else if constexpr (std::is_same_v<U, int>) return kInt_t;
  else if constexpr (std::is_same_v<U, unsigned int>) return kUInt_t;
  else if constexpr (std::is_same_v<U, long>) return kLong_t;
  else if constexpr (std::is_same_v<U, unsigned long>) return kULong_t;
  else if constexpr (std::is_same_v<U, long long>) return kLong64_t;
  else if constexpr (std::is_same_v<U, unsigned long long>) return kULong64_t;
  else if constexpr (std::is_same_v<U, float>) return kFloat_t;
  else if constexpr (std::is_same_v<U, double>) return kDouble_t;
  else if constexpr (std::is_same_v<U, bool>) return kBool_t;
  else return kOther_t;
}
// ROOT's name of a numeric vector class ("vector<double>"), or "" for other types.
template <typename T>
const char* VectorClassName() {
  if constexpr (std::is_same_v<T, std::vector<double>>) return "vector<double>";
  else if constexpr (std::is_same_v<T, std::vector<float>>) return "vector<float>";
  else if constexpr (std::is_same_v<T, std::vector<int>>) return "vector<int>";
  else if constexpr (std::is_same_v<T, std::vector<unsigned int>>) return "vector<unsigned int>";
  else if constexpr (std::is_same_v<T, std::vector<short>>) return "vector<short>";
  else if constexpr (std::is_same_v<T, std::vector<unsigned short>>) return "vector<unsigned short>";
  else if constexpr (std::is_same_v<T, std::vector<char>>) return "vector<char>";
  else if constexpr (std::is_same_v<T, std::vector<unsigned char>>) return "vector<unsigned char>";
  else if constexpr (std::is_same_v<T, std::vector<long>>) return "vector<long>";
  else if constexpr (std::is_same_v<T, std::vector<unsigned long>>) return "vector<unsigned long>";
  else if constexpr (std::is_same_v<T, std::vector<long long>>) return "vector<Long64_t>";
  else if constexpr (std::is_same_v<T, std::vector<unsigned long long>>) return "vector<ULong64_t>";
  else if constexpr (std::is_same_v<T, std::vector<bool>>) return "vector<bool>";
  else return "";
}
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};
}  // namespace rootlite

class TTree : public TNamed, public TAttLine, public TAttFill, public TAttMarker {
  RL_CLASS_DECL(TTree)
 public:
  // SetBranchAddress results.
  enum ESetBranchAddressStatus {
    kMissingBranch = -5,
    kInternalError = -4,
    kMissingCompiledCollectionProxy = -3,
    kMismatch = -2,
    kClassMismatch = -1,
    kMatch = 0,
    kMatchConversion = 1,
    kMatchConversionCollection = 2,
    kMakeClass = 3,
    kVoidPtr = 4,
    kNoCheck = 5
  };
  static constexpr Long64_t kMaxEntries = 1000000000000LL;

  TTree();
  TTree(const char* name, const char* title, Int_t splitlevel = 99);
  TTree(const TTree&) = delete;
  TTree& operator=(const TTree&) = delete;
  ~TTree() override;

  // Branch with a leaf list: "x/D", "a[3]/F", "v[n]/D", "x/D:y/I:z/B".
  TBranch* Branch(const char* name, void* address, const char* leaflist, Int_t bufsize = 32000);
  // Typed forms: a scalar of a basic type, or a std::vector of a numeric type by the
  // address of a pointer to it (the pointer may be null: the branch allocates the vector).
  template <class T>
  TBranch* Branch(const char* name, T* address, Int_t bufsize = 32000, Int_t splitlevel = 99) {
    if constexpr (std::is_pointer_v<T>) {
      using V = std::remove_pointer_t<T>;
      return BranchObject(name, rootlite::VectorClassName<V>(), reinterpret_cast<void**>(address), bufsize,
                          splitlevel);
    } else {
      return BranchBasic(name, address, rootlite::DataTypeOf<T>(), bufsize);
    }
  }
  // With the branch style 0 (SetBranchStyle), the old-style object branch of BranchOld.
  TBranch* Branch(const char* name, const char* classname, void* addobj, Int_t bufsize = 32000,
                  Int_t splitlevel = 99);
  // ROOT's branch style: 1 (default) makes Branch(name, classname, ...) a TBranchElement,
  // 0 a TBranchObject (BranchOld).
  static Int_t GetBranchStyle() { return fgBranchStyle; }
  static void SetBranchStyle(Int_t style = 1) { fgBranchStyle = style == 0 ? 0 : 1; }
  // ROOT's older object branch (TBranchObject with a TLeafObject) for an object of the
  // TObject-derived class `classname` at `*(TObject**)addobj` (null: the branch makes one).
  // Only unsplit branches are written: a split level above 0 is warned about and ignored.
  TBranch* BranchOld(const char* name, const char* classname, void* addobj, Int_t bufsize = 32000,
                     Int_t splitlevel = 1);

  virtual Int_t Fill();
  virtual Long64_t GetEntries() const { return fEntries; }
  virtual Long64_t GetEntriesFast() const { return fEntries; }
  // Reads entry `entry` of every active branch. Returns the bytes read, 0 when there
  // is no such entry, -1 on a read error.
  virtual Int_t GetEntry(Long64_t entry = 0, Int_t getall = 0);
  virtual Long64_t LoadTree(Long64_t entry);
  virtual Int_t GetTreeNumber() const { return 0; }
  virtual TFile* GetCurrentFile() const;
  virtual TTree* GetTree() const { return const_cast<TTree*>(this); }
  Long64_t GetReadEntry() const { return fReadEntry; }
  TDirectory* GetDirectory() const { return fDirectory; }
  virtual void SetDirectory(TDirectory* dir);

  virtual Int_t SetBranchAddress(const char* bname, void* add, TBranch** ptr = nullptr);
  // Typed form: checks the branch holds T (basic type, or a std::vector class when
  // T is a pointer to one). A mismatch prints a diagnostic and binds nothing.
  // A member of a split collection binds an array with room for the most elements
  // any entry holds (of its basic type, or of std::string / std::vector objects).
  template <class T>
  Int_t SetBranchAddress(const char* bname, T* add, TBranch** ptr = nullptr) {
    rootlite::BranchType t;
    if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>) {
      // a TBranchObject: the entry's class is checked against the object's when it is read
      return SetBranchAddress(bname, static_cast<void*>(add), ptr);
    } else if constexpr (std::is_pointer_v<T>) {
      t.className = rootlite::VectorClassName<std::remove_pointer_t<T>>();
    } else if constexpr (rootlite::IsVector<T>::value) {
      t.className = rootlite::VectorClassName<T>();
      t.byObject = true;
    } else if constexpr (std::is_same_v<T, std::string>) {
      t.className = "string";
      t.byObject = true;
    } else {
      t.dataType = rootlite::DataTypeOf<T>();
    }
    return SetBranchAddressChecked(bname, static_cast<void*>(add), ptr, t);
  }
  virtual Int_t SetBranchAddressChecked(const char* bname, void* add, TBranch** ptr, const rootlite::BranchType& t);
  virtual void SetBranchStatus(const char* bname, Bool_t status = kTRUE, UInt_t* found = nullptr);
  virtual Bool_t GetBranchStatus(const char* bname) const;
  virtual void SetMakeClass(Int_t make);
  Int_t GetMakeClass() const { return fMakeClass; }
  virtual void ResetBranchAddresses();

  virtual TBranch* GetBranch(const char* name);
  virtual TLeaf* GetLeaf(const char* name);
  virtual TObjArray* GetListOfBranches() { return &fBranches; }
  virtual TObjArray* GetListOfLeaves() { return &fLeaves; }
  const TObjArray* GetListOfBranches() const { return &fBranches; }
  const TObjArray* GetListOfLeaves() const { return &fLeaves; }

  // Prints entry `entry` (-1: the current one), at most `lenmax` elements per leaf.
  virtual void Show(Long64_t entry = -1, Int_t lenmax = 20);
  void Print(Option_t* option = "") const override;
  // Writes the tree (after writing its open baskets) into its directory,
  // replacing an earlier autosaved version. Returns the bytes written.
  virtual Long64_t AutoSave(Option_t* option = "");
  Int_t Write(const char* name = nullptr, Int_t option = 0, Int_t bufsize = 0) override;
  Int_t Write(const char* name = nullptr, Int_t option = 0, Int_t bufsize = 0) const override;
  // Writes every open basket.
  virtual Int_t FlushBaskets();
  // A tree with the same branches, attached to the current directory, reading its
  // values from this tree's entry memory; with nentries != 0 also copies entries.
  virtual TTree* CloneTree(Long64_t nentries = -1, Option_t* option = "");
  // Appends nentries (-1: all) entries of `tree`, whose branches must have this
  // tree's names, leaves and types (a mismatch is reported by branch name, and
  // nothing is copied). Returns the number of bytes filled, or -1.
  virtual Long64_t CopyEntries(TTree* tree, Long64_t nentries = -1, Option_t* option = "");

  // Tree expressions, run by the tree player (TTreePlayer, loaded on first use):
  // Draw("y:x>>h(50,0,1,50,0,1)", "cut", "colz"), Scan("x:y", "cut"), Project("h", "x"),
  // GetEntries("cut"), CopyTree("cut"). Each returns -1, with one diagnostic, for
  // a bad expression.
  void Draw(Option_t* opt) { Draw(opt, "", "", kMaxEntries, 0); }
  virtual Long64_t Draw(const char* varexp, const char* selection, Option_t* option = "",
                        Long64_t nentries = kMaxEntries, Long64_t firstentry = 0);
  virtual Long64_t Scan(const char* varexp = "", const char* selection = "", Option_t* option = "",
                        Long64_t nentries = kMaxEntries, Long64_t firstentry = 0);
  virtual Long64_t Project(const char* hname, const char* varexp, const char* selection = "",
                           Option_t* option = "", Long64_t nentries = kMaxEntries, Long64_t firstentry = 0);
  // Entries for which `selection` is true (non-zero for any instance of an array expression).
  virtual Long64_t GetEntries(const char* selection);
  // A new tree in the current directory with the entries passing `selection`.
  virtual TTree* CopyTree(const char* selection, Option_t* option = "", Long64_t nentries = kMaxEntries,
                          Long64_t firstentry = 0);
  virtual Double_t GetMinimum(const char* columname);
  virtual Double_t GetMaximum(const char* columname);
  // After Draw: the rows selected, and the values of the first GetEstimate() of them.
  virtual Long64_t GetSelectedRows();
  virtual Double_t* GetVal(Int_t i);
  virtual Double_t* GetV1() { return GetVal(0); }
  virtual Double_t* GetV2() { return GetVal(1); }
  virtual Double_t* GetV3() { return GetVal(2); }
  virtual Double_t* GetV4() { return GetVal(3); }
  virtual Double_t* GetW();
  // The histogram of the last Draw.
  virtual TH1* GetHistogram();
  Long64_t GetEstimate() const { return fEstimate; }
  virtual void SetEstimate(Long64_t nentries = 1000000);
  Int_t GetScanField() const { return fScanField; }
  virtual void SetScanField(Int_t n = 50) { fScanField = n; }
  // Aliases: names standing for an expression in Draw, Scan and the other expressions.
  virtual Bool_t SetAlias(const char* aliasName, const char* aliasFormula);
  virtual const char* GetAlias(const char* aliasName) const;
  TList* GetListOfAliases() const { return fAliases; }
  // Friends: trees whose branches expressions see beside this tree's, entry by entry.
  // "alias=treename" names the friend; a file name opens the friend's file (owned by the friend).
  virtual TFriendElement* AddFriend(const char* treename, const char* filename = "");
  virtual TFriendElement* AddFriend(TTree* tree, const char* alias = "", Bool_t warn = kFALSE);
  virtual void RemoveFriend(TTree* tree);
  TList* GetListOfFriends() const { return fFriends; }
  virtual TVirtualTreePlayer* GetPlayer();
  // The clusters (entry ranges flushed together), as ROOT's iterator gives them: each call
  // returns the first entry of the next cluster (GetEntries() past the last one), and
  // GetNextEntry() then gives the entry after that cluster.
  class TClusterIterator {
   public:
    TClusterIterator(TTree* tree, Long64_t firstEntry);
    Long64_t Next();
    Long64_t operator()() { return Next(); }
    Long64_t GetStartEntry() const { return fStartEntry; }
    Long64_t GetNextEntry() const { return fNextEntry; }

   private:
    // The cluster size where none is recorded: the tree's auto-flush, else estimated from
    // its compressed size and the default cache (30 MB), as ROOT does.
    Long64_t GetEstimatedClusterSize();
    TTree* fTree;
    size_t fClusterRange = 0;
    Long64_t fStartEntry = 0;
    Long64_t fNextEntry = 0;
    Long64_t fEstimatedSize = -1;
  };
  TClusterIterator GetClusterIterator(Long64_t firstentry) { return TClusterIterator(this, firstentry); }

  Long64_t GetTotBytes() const { return fTotBytes; }
  Long64_t GetZipBytes() const { return fZipBytes; }
  Long64_t GetAutoFlush() const { return fAutoFlush; }
  Long64_t GetAutoSave() const { return fAutoSave; }
  void SetAutoFlush(Long64_t autof = -30000000);
  void SetAutoSave(Long64_t autos = -300000000) { fAutoSave = autos; }
  Int_t GetDefaultEntryOffsetLen() const { return fDefaultEntryOffsetLen; }
  Double_t GetWeight() const { return fWeight; }
  Int_t GetNbranches() { return fBranches.GetEntriesFast(); }

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;
  void RecursiveRemove(TObject* obj) override;

  // rootlite internals
  TBranch* BranchBasic(const char* name, void* address, int dataType, Int_t bufsize);
  TBranch* BranchObject(const char* name, const char* classname, void** addobj, Int_t bufsize, Int_t splitlevel);
  void AddBranch(TBranch* b);
  void RegisterLeaves(TBranch* b);
  Int_t GetCompressionSettings() const;
  Long64_t GetSeekDir() const;
  void AddClone(TTree* clone);
  void RemoveClone(TTree* clone);
  TTree* GetCloneSource() const { return fCloneSource; }
  const std::vector<TTree*>& GetClones() const { return fClones; }
  void NoteBytesWritten(Long64_t tot, Long64_t zip) {
    fTotBytes += tot;
    fZipBytes += zip;
  }
  // Implicit MT: a branch needs a new basket for `entry`; the baskets every branch needs
  // for it are read now, so that the pool decompresses them side by side (once per entry).
  void PrefetchBaskets(Long64_t entry);

 protected:
  void CopyStructureInto(TTree* clone);
  // The members after the base classes, by class version; then what every version does.
  void ReadVersion5(rootlite::RBuffer& b);
  void ReadVersion16(rootlite::RBuffer& b, int version);
  void FinishRead();
  // Writes queued baskets until fZipBytes is known to be on the right side of the auto-flush limit.
  void SettleZipBytes();

  Long64_t fEntries = 0;
  Long64_t fTotBytes = 0;
  Long64_t fZipBytes = 0;
  Long64_t fSavedBytes = 0;
  Long64_t fFlushedBytes = 0;
  Double_t fWeight = 1;
  Int_t fTimerInterval = 0;
  Int_t fScanField = 25;
  Int_t fUpdate = 0;
  Int_t fDefaultEntryOffsetLen = 1000;
  Long64_t fMaxEntries = kMaxEntries;
  Long64_t fMaxEntryLoop = kMaxEntries;
  Long64_t fMaxVirtualSize = 0;
  Long64_t fAutoSave = -300000000;
  Long64_t fAutoFlush = -30000000;
  Long64_t fEstimate = 1000000;
  std::vector<Long64_t> fClusterRangeEnd;
  std::vector<Long64_t> fClusterSize;
  TObjArray fBranches;
  TObjArray fLeaves;
  TDirectory* fDirectory = nullptr;
  Long64_t fReadEntry = -1;
  Long64_t fPrefetchedFor = -1;  // the entry PrefetchBaskets last ran for
  Int_t fMakeClass = 0;
  Int_t fSplitLevel = 99;
  Long64_t fBytesSinceFlush = 0;
  std::vector<TTree*> fClones;
  TTree* fCloneSource = nullptr;
  TList* fAliases = nullptr;  // TNamed: name, expression (owned)
  TList* fFriends = nullptr;  // TFriendElement (owned)
  TVirtualTreePlayer* fPlayer = nullptr;  // owned
 private:
  static Int_t fgBranchStyle;
};

#endif
