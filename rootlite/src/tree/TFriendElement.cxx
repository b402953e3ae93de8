/*
 * Links a parent tree to a friend tree, found by name in a file or directory or handed over
 * directly. An element that opens a file owns it and deletes it at the end; a tree passed in is
 * merely pointed to. Registration in the cleanup list lets RecursiveRemove clear the pointers when
 * the tree or file goes first.
 */
#include "TFriendElement.h"

#include "TDirectory.h"
#include "TError.h"
#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"

RL_CLASS_IMPL(TFriendElement, TNamed, 2)

TFriendElement::TFriendElement(TTree* parent, const char* treename, const char* filename) : fParentTree(parent) {
  std::string name = treename ? treename : "";
  std::string alias;
  // "alias=treename"
  auto eq = name.find('=');
  // "f=events" gives the alias "f" and looks up the tree "events"; without "=" the tree name
  // serves as both.
  if (eq != std::string::npos) {
    alias = name.substr(0, eq);
    name = name.substr(eq + 1);
  }
  fTreeName = name;
  SetName(alias.empty() ? name.c_str() : alias.c_str());
  SetTitle(filename ? filename : "");
  TDirectory* dir = nullptr;
  if (filename && *filename) {
    fFile = TFile::Open(filename, "READ");
    if (!fFile || fFile->IsZombie()) {
      delete fFile;
      fFile = nullptr;
      ::Error("TFriendElement", "cannot open friend file %s", filename);
      return;
    }
    fOwnFile = true;
    dir = fFile;
  } else {
    dir = parent ? parent->GetDirectory() : nullptr;
    if (!dir) dir = gDirectory;
  }
  if (dir) fTree = dir->Get<TTree>(name.c_str());
  if (!fTree) ::Error("TFriendElement", "friend tree %s not found%s%s", name.c_str(), filename && *filename ? " in " : "",
                      filename ? filename : "");
  else gROOT->GetListOfCleanups()->Add(this);
}

TFriendElement::TFriendElement(TTree* parent, TTree* tree, const char* alias) : fParentTree(parent), fTree(tree) {
  fTreeName = tree ? tree->GetName() : "";
  SetName(alias && *alias ? alias : fTreeName.c_str());
  if (tree) gROOT->GetListOfCleanups()->Add(this);
}

TFriendElement::~TFriendElement() {
  if (gROOT) gROOT->GetListOfCleanups()->Remove(this);
  if (fOwnFile) delete fFile;
}

void TFriendElement::RecursiveRemove(TObject* obj) {
  if (obj == fTree) fTree = nullptr;
  if (obj == fFile) {
    fFile = nullptr;
    // The file is already being destroyed by someone else, so ownership is given up to avoid a
    // second delete.
    fOwnFile = false;
    fTree = nullptr;
  }
}
