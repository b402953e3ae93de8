// TVirtualPad: the interface of a drawing pad, and gPad, the current pad.
// Histograms draw into gPad (TH1::Draw); the graphics library (librootlite-gpad,
// TPad and TCanvas) implements the pads and installs the maker of the default
// canvas "c1", which Draw calls when there is no current pad. When no maker is
// installed, MakeDefCanvas loads librootlite-gpad, whose loading installs it.
#ifndef ROOTLITE_TVIRTUALPAD_H
#define ROOTLITE_TVIRTUALPAD_H

#include "TNamed.h"

class TLegend;
class TList;

class TVirtualPad : public TNamed {
  RL_CLASS_DECL(TVirtualPad)
 public:
  TVirtualPad() = default;
  TVirtualPad(const char* name, const char* title) : TNamed(name, title) {}
  ~TVirtualPad() override;

  // The current pad (gPad); null when there is none.
  static TVirtualPad*& Pad();
  using DefCanvasMaker = TVirtualPad* (*)();
  static void SetMakeDefCanvas(DefCanvasMaker maker);
  // Makes the default canvas (which becomes gPad); null, with one diagnostic, without graphics.
  static TVirtualPad* MakeDefCanvas();
  // True when the graphics library is loaded (a canvas maker is installed).
  static Bool_t HasGraphics();

  // Makes this pad (0) or its subpad number n the current pad; null when there is no such subpad.
  virtual TVirtualPad* cd(Int_t subpadnumber = 0) = 0;
  // Removes the pad's primitives and deletes its subpads.
  virtual void Clear(Option_t* option = "") = 0;
  virtual void Divide(Int_t nx = 1, Int_t ny = 1, Float_t xmargin = 0.01, Float_t ymargin = 0.01,
                      Int_t color = 0) = 0;
  virtual TList* GetListOfPrimitives() const = 0;
  // The primitive of that name in this pad or, failing that, in its subpads; null if none.
  virtual TObject* GetPrimitive(const char* name) const;
  // The subpad numbered subpadnumber (as Divide numbers them) at any depth, or null.
  virtual TVirtualPad* GetPad(Int_t subpadnumber) const;
  virtual TVirtualPad* GetMother() const = 0;
  virtual TVirtualPad* GetCanvas() const = 0;
  virtual Int_t GetNumber() const = 0;
  virtual Bool_t IsEditable() const { return kTRUE; }
  virtual void Modified(Bool_t flag = kTRUE) {}
  virtual void Update() {}
  virtual void SetLogx(Int_t value = 1) = 0;
  virtual void SetLogy(Int_t value = 1) = 0;
  virtual void SetLogz(Int_t value = 1) = 0;
  virtual void SetGridx(Int_t value = 1) = 0;
  virtual void SetGridy(Int_t value = 1) = 0;
  virtual void SetGrid(Int_t valuex = 1, Int_t valuey = 1) {
    SetGridx(valuex);
    SetGridy(valuey);
  }
  // A legend of the pad's primitives, drawn in it (TPad's; null where pads are not drawn).
  virtual TLegend* BuildLegend(Double_t x1 = 0.3, Double_t y1 = 0.21, Double_t x2 = 0.3, Double_t y2 = 0.21,
                               const char* title = "", Option_t* option = "") {
    return nullptr;
  }
  // Draws the pad into a file; the type follows the extension (.svg, .png, .pdf).
  virtual void SaveAs(const char* filename = "", Option_t* option = "") const = 0;
  virtual void Print(const char* filename, Option_t* option) const { SaveAs(filename, option); }
  using TNamed::Print;
};

#define gPad (TVirtualPad::Pad())

#endif
