// TFriendElement: a tree made a friend of another (TTree::AddFriend). Its name
// is the alias under which the friend's branches are found ("ft.x"), its title
// the file it was opened from. A friend opened from a file name owns that file.
#ifndef ROOTLITE_TFRIENDELEMENT_H
#define ROOTLITE_TFRIENDELEMENT_H

#include <string>

#include "TNamed.h"

class TFile;
class TTree;

class TFriendElement : public TNamed {
  RL_CLASS_DECL(TFriendElement)
 public:
  TFriendElement() = default;
  // The tree `treename` of file `filename` (opened read-only), or of the parent's directory when empty.
  TFriendElement(TTree* parent, const char* treename, const char* filename);
  TFriendElement(TTree* parent, TTree* tree, const char* alias);
  ~TFriendElement() override;
  TFriendElement(const TFriendElement&) = delete;
  TFriendElement& operator=(const TFriendElement&) = delete;

  TTree* GetTree() const { return fTree; }
  TFile* GetFile() const { return fFile; }
  TTree* GetParentTree() const { return fParentTree; }
  const char* GetTreeName() const { return fTreeName.c_str(); }
  void RecursiveRemove(TObject* obj) override;

 private:
  TTree* fParentTree = nullptr;
  TTree* fTree = nullptr;
  TFile* fFile = nullptr;  // owned when fOwnFile
  bool fOwnFile = false;
  std::string fTreeName;
};

#endif
