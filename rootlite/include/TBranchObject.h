// TBranchObject: ROOT's older branch of TObject-derived objects (TTree::BranchOld),
// one object per entry streamed by its class's own Streamer, behind the class
// name when its TLeafObject is virtual.
//
// Reading: entries are kept as their bytes (which is what a clone copies); with
// an address bound (TObject** to an object of a class this library models, or
// to null) GetEntry also streams the object in. Writing: the object at the bound
// pointer is streamed each Fill; a null pointer writes a default object marked
// invalid, as ROOT does, which reads back as null.
#ifndef ROOTLITE_TBRANCHOBJECT_H
#define ROOTLITE_TBRANCHOBJECT_H

#include <memory>
#include <string>

#include "TBranch.h"

class TLeafObject;

class TBranchObject : public TBranch {
  RL_CLASS_DECL(TBranchObject)
 public:
  TBranchObject();
  // A branch for the object at `*addobj` (a TObject-derived `classname` that this
  // library can stream). A null `addobj` or `*addobj` makes the branch allocate it.
  TBranchObject(TTree* tree, const char* name, const char* classname, void* addobj, Int_t basketsize = 32000,
                Int_t splitlevel = 0, Int_t compress = -1);
  ~TBranchObject() override;

  const char* GetClassName() const override { return fClassName.c_str(); }
  // `add` is the address of a TObject* (null: the branch's own pointer). A split
  // branch is not bound (diagnostic): its members are read through its sub-branches.
  void SetAddress(void* add) override;
  void ResetAddress() override;
  // The object of the entry last read (null for an entry that holds none).
  TObject* GetObject() const { return fObjAddress ? *fObjAddress : nullptr; }
  Int_t Fill() override;

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

  TBranch* CloneStructure(TTree* tree, TBranch* parent) override;
  rootlite::BranchType ExpectedType() const override;

 protected:
  bool DecodeEntry(const rootlite::EntryBytes& e) override;
  void EncodeEntry(rootlite::WBuffer& b) override;

 private:
  TLeafObject* Leaf() const;

  std::string fClassName;
  TObject** fObjAddress = nullptr;  // the user's pointer, or &fOwnPointer
  TObject* fOwnPointer = nullptr;
  std::unique_ptr<TObject> fOwnObject;  // made by the branch (or taken over when an entry was null)
  // where the entry last read lay in its basket (a clone keeps entries where they were:
  // references inside an object count from the basket's start)
  size_t fReadOffset = 0;
  bool fReadFirstOfBasket = false;
  bool fCopyOfSource = false;  // a clone's branch, filled from its source's entries
};

#endif
