#include "TChain.h"

#include <glob.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "TFile.h"
#include "TROOT.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TChain, TTree, 5)

TChain::TChain() {
  fTreeOffset.push_back(0);
  gROOT->GetListOfCleanups()->Add(this);
}

TChain::TChain(const char* name, const char* title) : TChain() {
  std::string n = name ? name : "";
  fTreeName = n;
  auto slash = n.rfind('/');
  SetName(slash == std::string::npos ? n.c_str() : n.substr(slash + 1).c_str());
  SetTitle(title ? title : "");
  // a chain is not owned by the current directory
}

TChain::~TChain() {
  gROOT->GetListOfCleanups()->Remove(this);
  ReleaseFile();
  fFileElements.Delete();
}

TObjArray* TChain::GetListOfFiles() const {
  fFileElements.Delete();
  for (size_t i = 0; i < fFiles.size(); ++i) {
    auto* e = new TChainElement(fTreeNames[i].empty() ? fTreeName.c_str() : fTreeNames[i].c_str(), fFiles[i].c_str());
    Long64_t a = fTreeOffset[i], b = fTreeOffset[i + 1];
    e->SetNumberEntries(a == kBigNumber || b == kBigNumber ? kBigNumber : b - a);
    fFileElements.Add(e);
  }
  return &fFileElements;
}

void TChain::ReleaseFile() {
  TFile* f = fFile;
  fFile = nullptr;
  fTree = nullptr;
  delete f;
}

void TChain::RecursiveRemove(TObject* obj) {
  if (!obj) return;
  if (obj == fFile) {
    fFile = nullptr;
    fTree = nullptr;
    fTreeNumber = -1;
  } else if (obj == fTree) {
    fTree = nullptr;
    fTreeNumber = -1;
  }
}

Int_t TChain::Add(const char* name, Long64_t nentries) {
  std::string n = name ? name : "";
  // "file.root/dir/tree": the part after ".root" names the tree
  std::string tname;
  auto dot = n.find(".root");
  if (dot != std::string::npos && dot + 5 < n.size() && n[dot + 5] == '/') {
    tname = n.substr(dot + 6);
    n = n.substr(0, dot + 5);
  }
  if (n.find_first_of("*?[") == std::string::npos) return AddFile(n.c_str(), nentries, tname.c_str());
  // wildcards in any part of the path, matched as the shell does, in sorted order
  glob_t matches{};
  int rc = glob(n.c_str(), 0, nullptr, &matches);
  Int_t added = 0;
  if (rc == 0) {
    for (size_t i = 0; i < matches.gl_pathc; ++i) {
      struct stat st {};
      if (stat(matches.gl_pathv[i], &st) != 0 || !S_ISREG(st.st_mode)) continue;
      added += AddFile(matches.gl_pathv[i], nentries, tname.c_str());
    }
  } else if (rc != GLOB_NOMATCH) {
    Error("Add", "cannot expand %s", n.c_str());
  }
  globfree(&matches);
  if (added == 0) Warning("Add", "no file matches %s", n.c_str());
  return added;
}

Int_t TChain::AddFile(const char* name, Long64_t nentries, const char* tname) {
  std::string tree = tname && *tname ? tname : fTreeName;
  if (nentries <= 0) {
    TDirectory::TContext ctx(nullptr);
    TFile* f = TFile::Open(name);
    if (!f) return 0;
    TTree* t = nullptr;
    f->GetObject(tree.c_str(), t);
    if (!t) {
      Error("AddFile", "cannot find tree with name %s in file %s", tree.c_str(), name);
      delete f;
      return 0;
    }
    nentries = t->GetEntries();
    delete f;
  }
  fFiles.push_back(name ? name : "");
  fTreeNames.push_back(tree);
  if (nentries == kBigNumber || fTreeOffset.back() == kBigNumber) {
    fTreeOffset.push_back(kBigNumber);
    fEntries = kBigNumber;
  } else {
    fTreeOffset.push_back(fTreeOffset.back() + nentries);
    fEntries = fTreeOffset.back();
  }
  return 1;
}

Long64_t TChain::GetEntries() const {
  if (fEntries == kBigNumber) {
    auto* self = const_cast<TChain*>(this);
    // open every file to count
    for (size_t i = 0; i < fFiles.size(); ++i) {
      if (fTreeOffset[i + 1] != kBigNumber && fTreeOffset[i] != kBigNumber) continue;
      TDirectory::TContext ctx(nullptr);
      TFile* f = TFile::Open(fFiles[i].c_str());
      Long64_t n = 0;
      if (f) {
        TTree* t = nullptr;
        f->GetObject(fTreeNames[i].c_str(), t);
        if (t) n = t->GetEntries();
        if (f != fFile) delete f;
      }
      self->fTreeOffset[i + 1] = self->fTreeOffset[i] + n;
    }
    self->fEntries = fTreeOffset.back();
  }
  return fEntries;
}

Long64_t TChain::LoadTree(Long64_t entry) {
  if (entry < 0) return -1;
  if (fFiles.empty()) return -1;
  if (fEntries != kBigNumber && entry >= fEntries) return -2;
  // find the tree holding the entry, learning counts of unopened files on the way
  Int_t t = fTreeNumber >= 0 && fTreeOffset[fTreeNumber] <= entry && entry < fTreeOffset[fTreeNumber + 1]
                ? fTreeNumber
                : -1;
  if (t < 0) {
    for (size_t i = 0; i < fFiles.size(); ++i) {
      if (fTreeOffset[i + 1] == kBigNumber || entry < fTreeOffset[i + 1]) {
        t = static_cast<Int_t>(i);
        break;
      }
    }
    if (t < 0) return -2;
  }
  while (true) {
    if (t != fTreeNumber || !fTree) {
      ReleaseFile();
      fTreeNumber = -1;
      TFile* f;
      {
        TDirectory::TContext ctx(nullptr);
        f = TFile::Open(fFiles[t].c_str());
      }
      if (!f) return -3;
      TTree* tree = nullptr;
      f->GetObject(fTreeNames[t].c_str(), tree);
      if (!tree) {
        Error("LoadTree", "Cannot find tree with name %s in file %s", fTreeNames[t].c_str(), fFiles[t].c_str());
        delete f;
        return -4;
      }
      fFile = f;
      fTree = tree;
      fTreeNumber = t;
      // now that the file is open its entry count is known
      Long64_t n = tree->GetEntries();
      if (fTreeOffset[t + 1] == kBigNumber || fTreeOffset[t + 1] != fTreeOffset[t] + n) {
        Long64_t shift = fTreeOffset[t] + n;
        fTreeOffset[t + 1] = shift;
        bool allKnown = true;
        for (size_t i = t + 1; i < fFiles.size(); ++i) {
          if (fTreeOffset[i + 1] == kBigNumber) allKnown = false;
        }
        if (allKnown && static_cast<size_t>(t) + 1 == fFiles.size()) fEntries = fTreeOffset.back();
        if (static_cast<size_t>(t) + 1 == fFiles.size()) fEntries = shift;
      }
      ApplyBindings();
    }
    Long64_t local = entry - fTreeOffset[t];
    if (local < fTree->GetEntries()) {
      fReadEntry = entry;
      fTree->LoadTree(local);
      return local;
    }
    // beyond this tree: the next one
    if (static_cast<size_t>(t) + 1 >= fFiles.size()) {
      fEntries = fTreeOffset[t] + fTree->GetEntries();
      return -2;
    }
    if (fTreeOffset[t + 1] == kBigNumber) fTreeOffset[t + 1] = fTreeOffset[t] + fTree->GetEntries();
    ++t;
  }
}

Int_t TChain::GetEntry(Long64_t entry, Int_t getall) {
  Long64_t local = LoadTree(entry);
  if (local < 0) return 0;
  return fTree->GetEntry(local, getall);
}

void TChain::ApplyBindings() {
  if (!fTree) return;
  if (fMakeClass) fTree->SetMakeClass(fMakeClass);
  for (auto& s : fStatuses) {
    UInt_t found = 0;
    fTree->SetBranchStatus(s.first.c_str(), s.second, &found);
  }
  for (auto& b : fBindings) {
    if (b.typed)
      fTree->SetBranchAddressChecked(b.branch.c_str(), b.address, b.ptr, b.type);
    else
      fTree->SetBranchAddress(b.branch.c_str(), b.address, b.ptr);
  }
}

Int_t TChain::SetBranchAddressChecked(const char* bname, void* add, TBranch** ptr, const rootlite::BranchType& t) {
  Binding b;
  b.branch = bname ? bname : "";
  b.address = add;
  b.ptr = ptr;
  b.type = t;
  b.typed = true;
  for (auto& x : fBindings)
    if (x.branch == b.branch) {
      x = b;
      return fTree ? fTree->SetBranchAddressChecked(bname, add, ptr, t) : kVoidPtr;
    }
  fBindings.push_back(b);
  if (fTree) return fTree->SetBranchAddressChecked(bname, add, ptr, t);
  if (ptr) *ptr = nullptr;
  return kVoidPtr;
}

Int_t TChain::SetBranchAddress(const char* bname, void* add, TBranch** ptr) {
  Binding b;
  b.branch = bname ? bname : "";
  b.address = add;
  b.ptr = ptr;
  for (auto& x : fBindings)
    if (x.branch == b.branch) {
      x = b;
      return fTree ? fTree->SetBranchAddress(bname, add, ptr) : kVoidPtr;
    }
  fBindings.push_back(b);
  if (fTree) return fTree->SetBranchAddress(bname, add, ptr);
  if (ptr) *ptr = nullptr;
  return kVoidPtr;
}

void TChain::SetBranchStatus(const char* bname, Bool_t status, UInt_t* found) {
  fStatuses.emplace_back(bname ? bname : "", status);
  if (fTree) fTree->SetBranchStatus(bname, status, found);
}

void TChain::SetMakeClass(Int_t make) {
  fMakeClass = make;
  if (fTree) fTree->SetMakeClass(make);
}

TBranch* TChain::GetBranch(const char* name) {
  if (!fTree && !fFiles.empty()) LoadTree(0);
  return fTree ? fTree->GetBranch(name) : nullptr;
}

TLeaf* TChain::GetLeaf(const char* name) {
  if (!fTree && !fFiles.empty()) LoadTree(0);
  return fTree ? fTree->GetLeaf(name) : nullptr;
}

TObjArray* TChain::GetListOfBranches() { return fTree ? fTree->GetListOfBranches() : &fBranches; }
TObjArray* TChain::GetListOfLeaves() { return fTree ? fTree->GetListOfLeaves() : &fLeaves; }

void TChain::Print(Option_t* option) const {
  std::printf("TChain %s: %zu files\n", GetName(), fFiles.size());
  if (fTree) fTree->Print(option);
}
