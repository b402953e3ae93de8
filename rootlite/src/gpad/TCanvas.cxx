#include "TCanvas.h"

#include <string>

#include "RJsroot.h"
#include "TColor.h"
#include "TStyle.h"
#include "bytes/Buffer.h"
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

void TCanvas::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(8);
  TObjArray colors, palette;
  colors.SetName("ListOfColors");
  palette.SetName("CurrentColorPalette");
  for (const TColor* col : TColor::UserColors()) colors.Add(const_cast<TColor*>(col));
  if (gStyle)
    for (Int_t index : gStyle->GetPaletteColors())
      if (TColor* col = TColor::GetColorByIndex(index)) palette.Add(col);
  TList primitives;  // not owning
  if (colors.GetEntries()) primitives.Add(&colors);
  if (palette.GetEntries()) primitives.Add(&palette);
  for (Int_t i = 0; i < fPrimitives->GetSize(); ++i) primitives.Add(fPrimitives->At(i), fPrimitives->GetOption(i));
  WritePad(b, primitives);
  b.WriteTString("");  // fDISPLAY
  b.WriteI32(1);       // fDoubleBuffer
  b.WriteBool(true);   // fRetained
  for (Float_t size : {0.f, 0.f, 20.f, 20.f * fWh / fWw}) b.WriteF32(size);  // user and real size (cm)
  b.WriteI32(10);      // window position
  b.WriteI32(10);
  b.WriteU32(fWw + 4);  // window size (with its frame)
  b.WriteU32(fWh + 28);
  b.WriteU32(fWw);  // drawing area
  b.WriteU32(fWh);
  {
    size_t a = b.WriteVersion(1);  // TAttCanvas
    for (Float_t v : {2.f, 2.f, 1.2f, 0.2f, 0.3f, 13.f}) b.WriteF32(v);
    b.SetByteCount(a);
  }
  b.WriteBool(true);   // kMoveOpaque
  b.WriteBool(true);   // kResizeOpaque
  b.WriteI16(2);       // fHighLightColor
  b.WriteBool(true);   // fBatch
  b.WriteBool(false);  // kShowEventStatus
  b.WriteBool(false);  // kAutoExec
  b.WriteBool(false);  // kMenuBar
  b.SetByteCount(c);
}
