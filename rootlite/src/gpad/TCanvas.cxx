#include "TCanvas.h"

#include <string>

#include "RJsroot.h"
#include "gpad/PadPrinter.h"
#include "TError.h"
#include "TROOT.h"

RL_CLASS_IMPL(TCanvas, TPad, 0)

namespace {
// Loading this library installs the default canvas maker that TH1::Draw uses.
struct InstallDefCanvasMaker {
  InstallDefCanvasMaker() { TVirtualPad::SetMakeDefCanvas(&TCanvas::MakeDefCanvas); }
  ~InstallDefCanvasMaker() { TVirtualPad::SetMakeDefCanvas(nullptr); }
} gInstallDefCanvasMaker;

std::string DefaultName() {
  TSeqCollection* list = gROOT->GetListOfCanvases();
  if (!list->FindObject("c1")) return "c1";
  Int_t n = list->GetSize() + 1;
  while (list->FindObject(("c1_n" + std::to_string(n)).c_str())) ++n;
  return "c1_n" + std::to_string(n);
}
}  // namespace

TCanvas::TCanvas(Bool_t build) : TPad("", "") {
  std::string name = DefaultName();
  SetName(name.c_str());
  SetTitle(name.c_str());
  Build(700, 500);
}

TCanvas::TCanvas(const char* name, const char* title, Int_t form) : TPad(name, title) {
  Build(form == 1 || form <= 0 || form > 5 ? 700 : 500, 500);
}

TCanvas::TCanvas(const char* name, const char* title, Int_t ww, Int_t wh) : TPad(name, title) { Build(ww, wh); }

TCanvas::TCanvas(const char* name, const char* title, Int_t, Int_t, Int_t ww, Int_t wh) : TPad(name, title) {
  Build(ww, wh);
}

void TCanvas::Build(Int_t ww, Int_t wh) {
  SetCanvasSize(ww > 0 ? ww : 700, wh > 0 ? wh : 500);
  gROOT->GetListOfCanvases()->Add(this);
  gROOT->GetListOfCleanups()->Add(this);
  cd();
}

TCanvas::~TCanvas() {
  gROOT->GetListOfCleanups()->Remove(this);
  gROOT->GetListOfCanvases()->Remove(this);
  DeleteSubpads();
  if (gPad == this) gPad = nullptr;
}

void TCanvas::SetCanvasSize(UInt_t ww, UInt_t wh) {
  // bounded, so that a typo does not ask the renderer for gigapixels
  fWw = ww < 10 ? 10 : ww > 10000 ? 10000 : ww;
  fWh = wh < 10 ? 10 : wh > 10000 ? 10000 : wh;
}

void TCanvas::SaveAs(const char* filename, Option_t* option) const {
  std::string name = filename && *filename ? filename : std::string(GetName()) + ".png";
  rootlite::PadPrinter::Print(this, name, option, "TCanvas::SaveAs");
}

TVirtualPad* TCanvas::MakeDefCanvas() {
  auto* c = new TCanvas(kTRUE);  // belongs to gROOT->GetListOfCanvases()
  ::Info("TCanvas::MakeDefCanvas", " created default TCanvas with name %s", c->GetName());
  return c;
}
