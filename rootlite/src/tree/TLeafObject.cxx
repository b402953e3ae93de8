#include "TLeafObject.h"

#include <cstdio>

#include "TBranch.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TLeafObject, TLeaf, 4)
static rootlite::ClassRegistrar<TLeafObject> gRegTLeafObject("TLeafObject");

TLeafObject::TLeafObject(TBranch* parent, const char* name, const char* classname) : TLeaf(parent, name, classname) {
  SetTitle(classname);
  fLenType = 0;
}

void TLeafObject::PrintValue(Int_t) const { std::printf("(%s)", GetTitle()); }

// Version 4 and 3 store fVirtual after the TLeaf part; versions 1 and 2 always
// wrote the class name, version 0 never.
void TLeafObject::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TLeafObject");
  if (h.version > 4) rootlite::ThrowFormat("TLeafObject version %d is not supported", h.version);
  ReadLeafBase(b);
  if (h.version >= 3)
    fVirtual = b.ReadBool();
  else
    fVirtual = h.version > 0;
  b.CheckByteCount(h, "TLeafObject");
}

void TLeafObject::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(4);
  WriteLeafBase(b);
  b.WriteBool(fVirtual);
  b.SetByteCount(c);
}
