// TLeafObject: the leaf of a TBranchObject, one object of a TObject-derived
// class per entry. Its title is the class name. With fVirtual set (ROOT's
// default) every entry starts with the object's class name: one byte n, then
// n characters and a terminating zero.
#ifndef ROOTLITE_TLEAFOBJECT_H
#define ROOTLITE_TLEAFOBJECT_H

#include "TLeaf.h"

class TLeafObject : public TLeaf {
  RL_CLASS_DECL(TLeafObject)
 public:
  TLeafObject() = default;
  TLeafObject(TBranch* parent, const char* name, const char* classname);
  const char* GetTypeName() const override { return GetTitle(); }
  Bool_t IsVirtual() const { return fVirtual; }
  void SetVirtual(Bool_t v = kTRUE) { fVirtual = v; }
  void PrintValue(Int_t i = 0) const override;
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 private:
  Bool_t fVirtual = kTRUE;
};

#endif
