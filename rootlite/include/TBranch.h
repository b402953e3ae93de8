// TBranch: one column of a TTree, stored in baskets.
//
// Reading: GetEntry(i) finds the basket holding entry i (kept decompressed
// while entries stay in it) and decodes the entry into its leaves' memory.
// Writing: Fill() appends the current values to the open basket, which is
// written as a record when full.
#ifndef ROOTLITE_TBRANCH_H
#define ROOTLITE_TBRANCH_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TAttLine.h"
#include "TCollection.h"
#include "TNamed.h"

class TTree;
class TLeaf;
class TFile;
class TDirectory;

namespace rootlite {
struct BranchImpl;
struct BasketCache;
struct BasketPlace;
class ThreadPool;
// The type a branch holds, for the typed SetBranchAddress check: a basic type
// (EDataType code) or a class name.
struct BranchType {
  int dataType = 0;
  std::string className;
  bool byObject = false;  // the address is the object's, not a pointer's
};
// An entry's bytes inside a basket.
struct EntryBytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
  // positions within the basket buffer (for object references)
  const uint8_t* basket = nullptr;
  size_t basketSize = 0;
  size_t offset = 0;
  bool firstInBasket = false;  // the first entry of its basket
};
}  // namespace rootlite

class TBranch : public TNamed, public TAttFill {
  RL_CLASS_DECL(TBranch)
 public:
  enum EStatusBits { kDoNotProcess = BIT(10) };

  TBranch();
  // A branch of `tree` with leaves described by `leaflist` ("x/D", "a[3]/F:n/I", "v[n]/D").
  TBranch(TTree* tree, const char* name, void* address, const char* leaflist, Int_t basketsize = 32000,
          Int_t compress = -1);
  TBranch(const TBranch&) = delete;
  TBranch& operator=(const TBranch&) = delete;
  ~TBranch() override;

  // Reads entry `entry` into the leaves' memory. Returns the bytes read, 0 when
  // the entry does not exist, -1 when it cannot be read (a diagnostic is printed).
  virtual Int_t GetEntry(Long64_t entry = 0, Int_t getall = 0);
  // Appends the current values as a new entry; returns the bytes added, -1 on error.
  virtual Int_t Fill();
  virtual void SetAddress(void* add);
  virtual char* GetAddress() const { return fAddress; }
  virtual void ResetAddress();
  virtual void SetStatus(Bool_t status = kTRUE);
  Bool_t GetStatus() const { return !TestBit(kDoNotProcess); }
  virtual void SetMakeClass(Bool_t decomposeObj = kTRUE) {}
  virtual const char* GetClassName() const { return ""; }
  // Writes the open basket as a record (if it holds entries).
  virtual Int_t FlushBaskets();
  // ROOT's table (TTree::Print): "*Br    N :name      : title", sizes, baskets, compression factor.
  void Print(Option_t* option = "") const override;
  // Restarts the branch numbers of Print.
  static void ResetCount();
  // The bytes of the entries (when written) plus this branch's own description.
  Long64_t GetTotalSize(Option_t* option = "") const;

  TObjArray* GetListOfBranches() { return &fBranches; }
  const TObjArray* GetListOfBranches() const { return &fBranches; }
  TObjArray* GetListOfLeaves() { return &fLeaves; }
  const TObjArray* GetListOfLeaves() const { return &fLeaves; }
  TObjArray* GetListOfBaskets() { return &fBaskets; }
  TLeaf* GetLeaf(const char* name) const;
  TTree* GetTree() const { return fTree; }
  TBranch* GetMother() const;
  TBranch* GetParentBranch() const { return fParent; }
  TFile* GetFile(Int_t mode = 0);
  virtual TBranch* FindBranch(const char* name);
  Long64_t GetEntries() const { return fEntries; }
  Long64_t GetEntryNumber() const { return fEntryNumber; }
  Long64_t GetReadEntry() const { return fReadEntry; }
  Int_t GetBasketSize() const { return fBasketSize; }
  virtual void SetBasketSize(Int_t size);
  Int_t GetCompressionSettings() const { return fCompress; }
  void SetCompressionSettings(Int_t s) { fCompress = s; }
  Int_t GetEntryOffsetLen() const { return fEntryOffsetLen; }
  void SetEntryOffsetLen(Int_t len) { fEntryOffsetLen = len; }
  Int_t GetWriteBasket() const { return fWriteBasket; }
  Int_t GetMaxBaskets() const { return fMaxBaskets; }
  Int_t GetSplitLevel() const { return fSplitLevel; }
  Int_t* GetBasketBytes() { return fBasketBytes.data(); }
  Long64_t* GetBasketEntry() { return fBasketEntry.data(); }
  Long64_t* GetBasketSeek() const { return const_cast<Long64_t*>(fBasketSeek.data()); }
  Long64_t GetTotBytes(Option_t* option = "") const;
  Long64_t GetZipBytes(Option_t* option = "") const;
  Int_t GetOffset() const { return fOffset; }

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

  // rootlite internals
  void SetTree(TTree* tree);
  void SetParent(TBranch* parent) { fParent = parent; }
  // The bytes of `entry` in its basket (loading the basket when needed).
  // Returns false if the entry does not exist; throws FormatError on damage.
  bool LoadEntryBytes(Long64_t entry, rootlite::EntryBytes& out);
  // A copy of this branch's structure (and of its sub-branches) for `tree`,
  // bound to this branch's entry memory. Baskets are not copied.
  virtual TBranch* CloneStructure(TTree* tree, TBranch* parent);
  // Points this branch's memory at `source`'s (used by clones and by SetBranchAddress propagation).
  virtual void ShareMemoryWith(TBranch* source);
  // Gives the branch its own memory again (when the source goes away).
  virtual void DetachMemory();
  // The own buffer of a leaf moved: clones that read from it follow.
  void OwnBufferMoved();
  // Bytes of the entry last read or to be filled, for branches kept as bytes.
  const std::vector<uint8_t>& RawEntry() const { return fRawEntry; }
  bool IsRaw() const { return fRaw; }
  // Declared type of a single-leaf branch, for the typed SetBranchAddress check.
  virtual rootlite::BranchType ExpectedType() const;
  void MakeLeavesFromList(const char* leaflist);
  void AllocateOwnMemory();

 protected:
  void InitFromTree(TTree* tree);
  // Decodes entry bytes into the leaves; returns false (or throws FormatError) if they do not match the leaves.
  virtual bool DecodeEntry(const rootlite::EntryBytes& e);
  // Serialises the current values into the write buffer.
  virtual void EncodeEntry(rootlite::WBuffer& b);
  // Appends one entry's bytes (already serialised) to the open basket.
  Int_t AppendEntry(const uint8_t* data, size_t n);
  void StartEntry();
  Int_t FinishEntry(size_t n);
  // The entry serialised straight into the open basket (StartEntry, EncodeEntry, FinishEntry):
  // its bytes, or -1.
  Int_t FillEncoded();
  // Fills the sub-branches after this branch's `nbytes`: the total, or -1 if one fails.
  Int_t FillSubBranches(Int_t nbytes);
  int32_t fBasketKeyLen = 0;
  // Writes the open basket, or with implicit MT queues it to be compressed on the
  // pool and written in turn (returning 0 then; a failure shows at a later call).
  Int_t WriteBasket(bool flush = false);
  Int_t KeepBasketInMemory(Long64_t first);
  void OpenBasketEntry(Long64_t i, rootlite::EntryBytes& out) const;
  // FlushBaskets in two steps, so that a tree queues every branch's basket before
  // waiting: queues the open baskets of this branch and its sub-branches (false on
  // error), then, once they are written, the bytes written (-1 if one failed).
  bool QueueBaskets();
  Long64_t TakeFlushedBytes();
  // A queued basket `slot` was written (nbytes 0: it failed).
  void BasketWritten(int slot, int32_t nbytes, int32_t keylen, int32_t objlen, int64_t seek, bool flush);
  bool LoadBasket(int index);
  rootlite::BasketPlace PlaceOf(int index) const;
  // Implicit MT across branches (TTree): reads the basket holding `entry` now, for `pool`
  // to decompress while the other branches' baskets are read, unless it is in memory,
  // read ahead already, or known damaged; then the same for the sub-branches.
  void PrefetchBasketFor(Long64_t entry, const std::shared_ptr<rootlite::ThreadPool>& pool, TFile& file);
  // A basket of variable-size entries written without entry offsets: the offsets from the
  // values of the count leaves.
  void OffsetsFromCounts(rootlite::BasketCache& c);
  int BasketOf(Long64_t entry) const;
  void ReadStreamerCommon(rootlite::RBuffer& b, int version);
  void WriteStreamerCommon(rootlite::WBuffer& b) const;
  void ReadEmbeddedBasket(rootlite::RBuffer& b);
  void CloneFieldsInto(TBranch* c) const;

  // State of the fast paths for one fixed-size leaf, first so that it shares cache
  // lines with the object header: entries [fFastFirst, fFastEnd) are read straight
  // from the cached basket at fFastData + (entry - fFastFirst) * fFastSize, and
  // values at fFastSrc are appended to the open basket.
  Long64_t fFastFirst = 0;
  Long64_t fFastEnd = 0;
  const uint8_t* fFastData = nullptr;
  void* fFastDst = nullptr;
  const void* fFastSrc = nullptr;
  Long64_t fReadEntry = -1;
  Long64_t fEntries = 0;
  Long64_t fEntryNumber = 0;
  uint32_t fFastSize = 0;   // bytes per entry
  uint32_t fFastCount = 0;  // elements per entry
  Int_t fWriteNev = 0;
  Int_t fBasketSize = 32000;
  uint8_t fFastElem = 0;
  bool fFast = false;
  bool fFastFill = false;
  Int_t fCompress = 1;
  Int_t fEntryOffsetLen = 0;
  Int_t fWriteBasket = 0;
  Int_t fOffset = 0;
  Int_t fMaxBaskets = 10;
  Int_t fSplitLevel = 0;
  Long64_t fFirstEntry = 0;
  Long64_t fTotBytes = 0;
  Long64_t fZipBytes = 0;
  TObjArray fBranches;
  TObjArray fLeaves;
  TObjArray fBaskets;
  std::vector<Int_t> fBasketBytes;
  std::vector<Long64_t> fBasketEntry;
  std::vector<Long64_t> fBasketSeek;
  std::string fFileName;

  TTree* fTree = nullptr;
  TBranch* fParent = nullptr;
  char* fAddress = nullptr;
  bool fRaw = false;                 // contents kept as bytes (not interpreted)
  TBranch* fRawSource = nullptr;     // clone of a raw branch: takes the bytes from there
  std::vector<uint8_t> fRawEntry;
  bool fRawMissing = false;          // the entry last asked for is beyond this branch's entries
  // The baskets held for reading, the open basket for writing and the leaf plan (tree/BranchImpl.h).
  std::unique_ptr<rootlite::BranchImpl> fImpl;
  bool fPlanReady = false;  // the leaf plan and the fast-path fields are up to date
  void UpdateFastWindow();
 protected:
  Int_t GetEntrySlow(Long64_t entry, Int_t getall);
  void BuildPlan();
  // The leaves' memory or layout changed: the plan and the fast paths are worked out again.
  void InvalidatePlan();

 private:
  // The per-entry fast paths for one fixed-size leaf, called by GetEntry/Fill and by
  // TTree's entry loops; defined inline in tree/BranchImpl.h.
  enum : Int_t { kTakeSlowPath = -1, kFastFillFailed = -2 };
  // Reads the entry when it is in the basket in memory and needs no decoding
  // beyond byte order; returns the bytes read, or kTakeSlowPath.
  inline Int_t TryFastEntry(Long64_t entry);
  // Appends the value to the open basket; returns the bytes added, kTakeSlowPath,
  // or kFastFillFailed when writing the full basket failed.
  inline Int_t TryFastFill();
  friend class TTree;
};

#endif
