// TCanvas: the top-level pad, as ROOT's (batch mode: no window). Draw into it
// (TH1::Draw), divide it into subpads (Divide, cd) and save it as SVG, PNG or PDF
// (SaveAs), drawn by JSROOT:
//   TCanvas c; h.Draw("hist"); c.SaveAs("h.png");
// A canvas becomes the current pad (gPad) when made. Canvases are listed in
// gROOT->GetListOfCanvases(); the default canvas that TH1::Draw makes without one
// ("c1") belongs to that list.
#ifndef ROOTLITE_TCANVAS_H
#define ROOTLITE_TCANVAS_H

#include "TPad.h"

class TCanvas : public TPad {
  RL_CLASS_DECL(TCanvas)
 public:
  // The canvas "c1" ("c1_n2", ... when that name is taken), 700 x 500 pixels.
  explicit TCanvas(Bool_t build = kTRUE);
  // form 1 to 5: 700x500, 500x500, 500x500, 500x500 (smaller in ROOT), 500x500.
  TCanvas(const char* name, const char* title = "", Int_t form = 1);
  TCanvas(const char* name, const char* title, Int_t ww, Int_t wh);
  TCanvas(const char* name, const char* title, Int_t wtopx, Int_t wtopy, Int_t ww, Int_t wh);
  ~TCanvas() override;

  TVirtualPad* GetCanvas() const override { return const_cast<TCanvas*>(this); }
  UInt_t GetWw() const { return fWw; }
  UInt_t GetWh() const { return fWh; }
  void SetCanvasSize(UInt_t ww, UInt_t wh);
  void SaveAs(const char* filename = "", Option_t* option = "") const override;
  // Written as ROOT's TCanvas: the pad, with the user's colours first among its primitives
  // ("ListOfColors", as ROOT 6 writes them), then the canvas's own fields.
  void WriteStreamer(rootlite::WBuffer& b) const override;

  // Drawn since ResetDrawn: made, drawn (Draw), drawn in, updated or modified; what a
  // notebook shows at the end of a cell, as ROOT's.
  Bool_t IsDrawn() const { return fDrawn; }
  void ResetDrawn() { fDrawn = kFALSE; }

  // Makes the default canvas (installed as TVirtualPad's maker by this library).
  static TVirtualPad* MakeDefCanvas();

 private:
  void Build(Int_t ww, Int_t wh);
  UInt_t fWw = 700, fWh = 500;
  Bool_t fDrawn = kTRUE;
  friend class TPad;  // its Draw, Update and Modified mark the canvas drawn
};

#endif
