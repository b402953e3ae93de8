/*
 * Holds the state shared by all pads, namely the current pad and the function that makes a default
 * canvas, and searches the tree of nested pads. The graphics library is loaded only when a canvas
 * is first needed; loading it is expected to register the maker, which MakeDefCanvas then calls.
 */
#include "TVirtualPad.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "TCollection.h"
#include "TError.h"

RL_CLASS_IMPL(TVirtualPad, TNamed, 0)

namespace {
// A function-local static is initialised on first use, so a library may register its maker during
// its own start-up.
TVirtualPad::DefCanvasMaker& Maker() {
  static TVirtualPad::DefCanvasMaker maker = nullptr;
  return maker;
}

// Loads the graphics library, first by name (run path, LD_LIBRARY_PATH), then
// from the folder this library was loaded from. Its loading installs the maker.
void LoadGraphics() {
  const char* lib = "librootlite-gpad.so";
  if (dlopen(lib, RTLD_NOW | RTLD_GLOBAL)) return;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LoadGraphics), &info) && info.dli_fname) {
    std::string self = info.dli_fname;
    size_t slash = self.rfind('/');
    if (slash != std::string::npos) dlopen((self.substr(0, slash + 1) + lib).c_str(), RTLD_NOW | RTLD_GLOBAL);
  }
}
}  // namespace

// Clears the current pad if it is this one, so that Pad() does not dangle.
TVirtualPad::~TVirtualPad() {
  if (Pad() == this) Pad() = nullptr;
}

TVirtualPad*& TVirtualPad::Pad() {
  static TVirtualPad* current = nullptr;
  return current;
}

void TVirtualPad::SetMakeDefCanvas(DefCanvasMaker maker) { Maker() = maker; }

Bool_t TVirtualPad::HasGraphics() { return Maker() != nullptr; }

TVirtualPad* TVirtualPad::MakeDefCanvas() {
  if (!Maker()) LoadGraphics();
  // Checked again because a library can load without registering a maker.
  if (!Maker()) {
    const char* why = dlerror();
    ::Error("TVirtualPad::MakeDefCanvas", "no graphics: librootlite-gpad could not be loaded (%s)",
            why ? why : "it installs no canvas maker");
    return nullptr;
  }
  return Maker()();
}

TObject* TVirtualPad::GetPrimitive(const char* name) const {
  TList* prims = GetListOfPrimitives();
  if (!name || !prims) return nullptr;
  // Direct children are compared before any nested pad, so the shallower of two equal names wins.
  for (TObject* obj : *prims)
    if (obj && std::strcmp(obj->GetName(), name) == 0) return obj;
  for (TObject* obj : *prims)
    if (auto* pad = dynamic_cast<TVirtualPad*>(obj))
      if (TObject* found = pad->GetPrimitive(name)) return found;
  return nullptr;
}

TVirtualPad* TVirtualPad::GetPad(Int_t subpadnumber) const {
  if (subpadnumber == 0) return const_cast<TVirtualPad*>(this);
  TList* prims = GetListOfPrimitives();
  if (!prims) return nullptr;
  // Depth first: a match inside an earlier child is returned before a later sibling.
  for (TObject* obj : *prims) {
    auto* pad = dynamic_cast<TVirtualPad*>(obj);
    if (!pad) continue;
    if (pad->GetNumber() == subpadnumber) return pad;
    if (TVirtualPad* found = pad->GetPad(subpadnumber)) return found;
  }
  return nullptr;
}
