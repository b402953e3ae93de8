// TChain: one tree read across several files.
//
//   TChain ch("Sarn/CMS"); ch.Add("run1.root"); ch.Add("run2.root");
// Files are opened one at a time as LoadTree moves through the entries; until
// every file has been opened GetEntriesFast reports a large placeholder count.
// Branch addresses, branch statuses and SetMakeClass carry over to each tree.
#ifndef ROOTLITE_TCHAIN_H
#define ROOTLITE_TCHAIN_H

#include <string>
#include <vector>

#include "TChainElement.h"
#include "TTree.h"

class TChain : public TTree {
  RL_CLASS_DECL(TChain)
 public:
  // Entry count of a file not yet opened.
  static constexpr Long64_t kBigNumber = Long64_t(1234567890) << 28;

  TChain();
  explicit TChain(const char* name, const char* title = "");
  ~TChain() override;

  // Adds a file ("run.root", or "run.root/dir/tree" for another tree path). The
  // path may hold wildcards (*, ?, [...]) in any part, as the shell matches them:
  // every regular file that matches is added, in sorted order. Returns the number of
  // files added: 1 for a plain name, 0 when nentries <= 0 and the file cannot be
  // opened to count.
  virtual Int_t Add(const char* name, Long64_t nentries = kBigNumber);
  virtual Int_t AddFile(const char* name, Long64_t nentries = kBigNumber, const char* tname = "");

  Long64_t GetEntries() const override;
  using TTree::GetEntries;
  Long64_t GetEntriesFast() const override { return fEntries; }
  Int_t GetEntry(Long64_t entry = 0, Int_t getall = 0) override;
  // Opens the file holding `entry`; returns the entry number within its tree, or
  // -1 (negative entry), -2 (beyond the last entry), -3 (file cannot be opened),
  // -4 (no such tree in the file).
  Long64_t LoadTree(Long64_t entry) override;
  Int_t GetTreeNumber() const override { return fTreeNumber; }
  TFile* GetCurrentFile() const override { return fFile; }
  TTree* GetTree() const override { return fTree; }
  Int_t GetNtrees() const { return static_cast<Int_t>(fFiles.size()); }
  Long64_t GetTreeOffset(Int_t i) const { return fTreeOffset[i]; }
  // The first entry of each file (TChain::kBigNumber past a file not yet opened), as ROOT's array.
  Long64_t* GetTreeOffset() const { return const_cast<Long64_t*>(fTreeOffset.data()); }
  // The files, as TChainElement (tree path, file name, entries), owned by the chain.
  TObjArray* GetListOfFiles() const;

  Int_t SetBranchAddressChecked(const char* bname, void* add, TBranch** ptr, const rootlite::BranchType& t) override;
  Int_t SetBranchAddress(const char* bname, void* add, TBranch** ptr = nullptr) override;
  using TTree::SetBranchAddress;
  void SetBranchStatus(const char* bname, Bool_t status = kTRUE, UInt_t* found = nullptr) override;
  void SetMakeClass(Int_t make) override;
  TBranch* GetBranch(const char* name) override;
  TLeaf* GetLeaf(const char* name) override;
  TObjArray* GetListOfBranches() override;
  TObjArray* GetListOfLeaves() override;
  void RecursiveRemove(TObject* obj) override;
  void Print(Option_t* option = "") const override;

 private:
  struct Binding {
    std::string branch;
    void* address = nullptr;
    TBranch** ptr = nullptr;
    rootlite::BranchType type;
    bool typed = false;
  };
  void ApplyBindings();
  void ReleaseFile();

  std::string fTreeName;  // path of the tree inside each file
  std::vector<std::string> fFiles;
  std::vector<std::string> fTreeNames;
  std::vector<Long64_t> fTreeOffset;  // first entry of each tree; last = total
  Int_t fTreeNumber = -1;
  TFile* fFile = nullptr;
  TTree* fTree = nullptr;
  std::vector<Binding> fBindings;
  std::vector<std::pair<std::string, bool>> fStatuses;
  mutable TObjArray fFileElements;
};

#endif
