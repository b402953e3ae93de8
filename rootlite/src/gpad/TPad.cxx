#include "TPad.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <cstdio>

#include "RJsroot.h"
#include "TCanvas.h"
#include "TStyle.h"
#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"
#include "gpad/PadPrinter.h"
#include "gpad/Primitive.h"
#include "TAttText.h"
#include "TError.h"
#include "TLegend.h"
#include "TLegendEntry.h"
#include "TROOT.h"

RL_CLASS_IMPL(TPad, TVirtualPad, 0)

namespace {
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}
}  // namespace

TPad::TPad(const char* name, const char* title) : TVirtualPad(name, title), fPrimitives(new TList) {}

TPad::TPad(const char* name, const char* title, Double_t xlow, Double_t ylow, Double_t xup, Double_t yup, Int_t)
    : TVirtualPad(name, title), fPrimitives(new TList), fXlow(xlow), fYlow(ylow), fXup(xup), fYup(yup) {
  if (!gPad) {
    Error("TPad", "You must create a TCanvas before creating a TPad");
    MakeZombie();
    return;
  }
  if (xlow < 0 || ylow < 0 || xup > 1 || yup > 1 || xlow >= xup || ylow >= yup) {
    Error("TPad", "illegal pad position %g %g %g %g", xlow, ylow, xup, yup);
    MakeZombie();
    return;
  }
  Draw();
}

TPad::~TPad() {
  DeleteSubpads();
  for (TObject* o : *fPrimitives)  // pads made by the user outlive this one
    if (auto* p = dynamic_cast<TPad*>(o)) p->fMother = nullptr;
  delete fPrimitives;
  fPrimitives = nullptr;
  if (fMother && fMother->fPrimitives) fMother->fPrimitives->Remove(this);
  if (gPad == this) gPad = fMother;
}

void TPad::Modified(Bool_t) {
  if (auto* c = dynamic_cast<TCanvas*>(GetCanvas())) c->fDrawn = kTRUE;
}

void TPad::Update() { Modified(); }

void TPad::Draw(Option_t*) {
  Modified();
  auto* mother = dynamic_cast<TPad*>(gPad);
  if (!mother || mother == this) return;
  if (fMother && fMother != mother && fMother->fPrimitives) fMother->fPrimitives->Remove(this);
  fMother = mother;
  if (!mother->fPrimitives->FindObject(static_cast<const TObject*>(this))) mother->fPrimitives->Add(this, "");
}

TVirtualPad* TPad::GetCanvas() const { return fMother ? fMother->GetCanvas() : nullptr; }

TVirtualPad* TPad::cd(Int_t subpadnumber) {
  if (subpadnumber == 0) {
    gPad = this;
    return this;
  }
  for (TObject* o : *fPrimitives)
    if (auto* p = dynamic_cast<TPad*>(o); p && p->fNumber == subpadnumber) return p->cd();
  return nullptr;
}

void TPad::DeleteSubpads() {
  // What the pad owns (kCanDelete): its subpads and the copies drawn into it (DrawCopy,
  // DrawNormalized); each is deleted once, however often it was drawn.
  std::vector<TObject*> owned;
  for (TObject* o : *fPrimitives)
    if (o && o->TestBit(kCanDelete) && std::find(owned.begin(), owned.end(), o) == owned.end()) owned.push_back(o);
  for (TObject* o : owned) {
    while (fPrimitives->Remove(o)) {
    }
    delete o;
  }
}

void TPad::Clear(Option_t*) {
  DeleteSubpads();
  for (TObject* o : *fPrimitives)
    if (auto* p = dynamic_cast<TPad*>(o)) p->fMother = nullptr;
  fPrimitives->Clear();
}

void TPad::Divide(Int_t nx, Int_t ny, Float_t xmargin, Float_t ymargin, Int_t color) {
  if (nx <= 0) nx = 1;
  if (ny <= 0) ny = 1;
  Clear();
  TVirtualPad* saved = gPad;
  gPad = this;
  const double dx = 1.0 / nx, dy = 1.0 / ny;
  Int_t n = 0;
  for (Int_t iy = 0; iy < ny; ++iy) {
    for (Int_t ix = 0; ix < nx; ++ix) {
      ++n;
      double x1 = ix * dx + xmargin, x2 = (ix + 1) * dx - xmargin;
      double y2 = 1 - iy * dy - ymargin, y1 = 1 - (iy + 1) * dy + ymargin;
      if (x1 >= x2) x1 = ix * dx, x2 = (ix + 1) * dx;
      if (y1 >= y2) y1 = 1 - (iy + 1) * dy, y2 = 1 - iy * dy;
      std::string name = std::string(GetName()) + "_" + std::to_string(n);
      auto* pad = new TPad(name.c_str(), name.c_str(), x1, y1, x2, y2, color);
      pad->fNumber = n;
      pad->SetBit(kCanDelete);
    }
  }
  gPad = saved;
}

void TPad::SetMargin(Float_t left, Float_t right, Float_t bottom, Float_t top) {
  fLeftMargin = left;
  fRightMargin = right;
  fBottomMargin = bottom;
  fTopMargin = top;
}

void TPad::RecursiveRemove(TObject* obj) {
  if (!fPrimitives || obj == this) return;
  while (fPrimitives->Remove(obj)) {
  }
  for (TObject* o : *fPrimitives) o->RecursiveRemove(obj);  // subpads, legends' entries
}

TLegend* TPad::BuildLegend(Double_t x1, Double_t y1, Double_t x2, Double_t y2, const char* title, Option_t* option) {
  std::vector<std::pair<TObject*, std::string>> entries;
  for (TObject* o : *fPrimitives) {
    if (dynamic_cast<TPad*>(o) || dynamic_cast<TPave*>(o)) continue;
    const bool line = dynamic_cast<TAttLine*>(o), marker = dynamic_cast<TAttMarker*>(o),
               fill = dynamic_cast<TAttFill*>(o);
    if (!line && !marker && !fill) continue;
    std::string opt = option && *option ? option : "";
    if (opt.empty()) opt = std::string(line ? "l" : "") + (marker ? "p" : "") + (fill ? "f" : "");
    entries.emplace_back(o, opt);
  }
  if (entries.empty()) {
    Error("BuildLegend", "No object(s) to build a TLegend.");
    return nullptr;
  }
  if (x1 == x2 && y1 == y2) {  // the default place: top right, one row per entry
    const double right = fRightMargin >= 0 ? fRightMargin : 0.1, top = fTopMargin >= 0 ? fTopMargin : 0.1;
    const int rows = static_cast<int>(entries.size()) + (title && *title ? 1 : 0);
    x2 = 1 - right - 0.02, y2 = 1 - top - 0.02;
    x1 = x2 - 0.3, y1 = y2 - std::min(0.06 * rows, 0.6);
  }
  auto* leg = new TLegend(x1, y1, x2, y2, title && *title ? title : "");
  for (auto& [o, opt] : entries) {
    const char* label = *o->GetTitle() ? o->GetTitle() : *o->GetName() ? o->GetName() : o->ClassName();
    leg->AddEntry(o, label, opt.c_str());
  }
  TVirtualPad* saved = gPad;
  gPad = this;
  leg->SetBit(kCanDelete);
  leg->Draw();
  gPad = saved;
  return leg;
}

std::string TPad::Describe(std::vector<const TObject*>& objects) const {
  std::string s = "{\"primitives\":[";
  bool first = true;
  for (Int_t i = 0; i < fPrimitives->GetSize(); ++i) {
    const TObject* o = fPrimitives->At(i);
    if (!first) s += ",";
    first = false;
    if (auto* p = dynamic_cast<const TPad*>(o)) {
      s += "{\"x1\":" + Number(p->fXlow) + ",\"y1\":" + Number(p->fYlow) + ",\"x2\":" + Number(p->fXup) +
           ",\"y2\":" + Number(p->fYup) + ",\"pad\":" + p->Describe(objects) + "}";
      continue;
    }
    size_t k = 0;
    while (k < objects.size() && objects[k] != o) ++k;
    if (k == objects.size()) objects.push_back(o);
    const char* opt = fPrimitives->GetOption(i);
    s += "{\"key\":\"o" + std::to_string(k) + "\",\"option\":" + rootlite::RJsroot::Quote(opt ? opt : "") + "}";
  }
  s += "]";
  const std::pair<const char*, Int_t> flags[] = {
      {"logx", fLogx}, {"logy", fLogy}, {"logz", fLogz}, {"gridx", fGridx}, {"gridy", fGridy}};
  for (auto [key, v] : flags)
    if (v) s += std::string(",\"") + key + "\":" + std::to_string(v);
  const std::pair<const char*, Float_t> margins[] = {{"leftMargin", fLeftMargin},
                                                     {"rightMargin", fRightMargin},
                                                     {"bottomMargin", fBottomMargin},
                                                     {"topMargin", fTopMargin}};
  for (auto [key, v] : margins)
    if (v >= 0) s += std::string(",\"") + key + "\":" + Number(v);
  return s + "}";
}

void TPad::SaveAs(const char* filename, Option_t* option) const {
  std::string name = filename && *filename ? filename : std::string(GetName()) + ".png";
  rootlite::PadPrinter::Print(this, name, option, "TPad::SaveAs");
}

void TPad::Print(Option_t* filename) const { Print(filename, ""); }

void TPad::Print(const char* filename, Option_t* option) const {
  if (!filename || !*filename) return TNamed::Print(option);
  std::string where = std::string(ClassName()) + "::Print";
  rootlite::PadPrinter::Print(this, filename, option, where.c_str());
}

namespace {
// ROOT's TAttPad (version 4) with the pad's margins and gStyle's other defaults.
void WriteAttPad(rootlite::WBuffer& b, const Float_t margins[4]) {
  size_t c = b.WriteVersion(4);
  for (int i = 0; i < 4; ++i) b.WriteF32(margins[i] >= 0 ? margins[i] : 0.1f);
  for (Float_t v : {0.01f, 0.01f, 11.f, 0.99f, 0.99f, 2.f}) b.WriteF32(v);  // file name, statistics place
  for (Short_t v : {0, 1, 1001, 1, 1, 1}) b.WriteI16(v);                     // the frame's attributes
  b.WriteI32(0);                                                            // frame border mode
  b.SetByteCount(c);
}
}  // namespace

void TPad::WritePad(rootlite::WBuffer& b, const TList& primitives) const {
  size_t c = b.WriteVersion(10);
  {
    // TVirtualPad: TObject, TAttLine, TAttFill, TAttPad, TQObject (which streams nothing)
    size_t v = b.WriteVersion(2);
    WriteTObject(b);
    TAttLine(1, 1, 1).WriteAttLine(b);
    TAttFill(0, 1001).WriteAttFill(b);
    const Float_t margins[4] = {fLeftMargin, fRightMargin, fBottomMargin, fTopMargin};
    WriteAttPad(b, margins);
    b.SetByteCount(v);
  }
  auto* canvas = dynamic_cast<const TCanvas*>(GetCanvas());
  const double ww = canvas ? canvas->GetWw() : 700, wh = canvas ? canvas->GetWh() : 500;
  const double absw = GetAbsWNDC(), absh = GetAbsHNDC();
  double absx = fXlow, absy = fYlow;
  for (const TPad* m = fMother; m; m = m->fMother) {
    absx = m->fXlow + absx * m->GetWNDC();
    absy = m->fYlow + absy * m->GetHNDC();
  }
  // user range 0..1; the pixel conversions of a pad of this size
  const double pw = ww * absw, ph = wh * absh, px0 = ww * absx, py0 = wh * (1 - absy - absh);
  const double coords[] = {0, 0, 1, 1,
                           // X and Y to (absolute) pixels, U and V (NDC) to (absolute) pixels
                           px0, 0, pw, py0 + ph, ph, -ph, px0, 0, pw, py0 + ph, ph, -ph,
                           // pixels to X and Y
                           -px0 / pw, 0, 1 / pw, (py0 + ph) / ph, 1, -1 / ph,
                           fXlow, fYlow, fXup - fXlow, fYup - fYlow, absx, absy, absw, absh,
                           0, 0, 1, 1,  // axis range
                           30, 30, 0};  // theta, phi, aspect ratio
  for (double v : coords) b.WriteF64(v);
  for (Int_t v : {fNumber, gStyle ? gStyle->GetPadTickX() : 0, gStyle ? gStyle->GetPadTickY() : 0, fLogx, fLogy,
                  fLogz, 0, 0, 0})
    b.WriteI32(v);
  b.WriteI16(2);  // border size
  b.WriteI16(0);  // border mode
  for (bool v : {true, fGridx != 0, fGridy != 0, false, true, false}) b.WriteBool(v);
  primitives.WriteStreamer(b);       // fPrimitives ("->": inline)
  rootlite::WriteObjectAny(b, nullptr);  // fExecs
  b.WriteTString(GetName());
  b.WriteTString(GetTitle());
  b.SetByteCount(c);
}

void TPad::WriteStreamer(rootlite::WBuffer& b) const { WritePad(b, *fPrimitives); }

void TPad::SavePadPrimitives(std::ostream& out, const std::string& var) const {
  auto flag = [&](const char* setter, Int_t v) {
    if (v) out << "   " << var << "->" << setter << "(" << v << ");\n";
  };
  flag("SetLogx", fLogx);
  flag("SetLogy", fLogy);
  flag("SetLogz", fLogz);
  flag("SetGridx", fGridx);
  flag("SetGridy", fGridy);
  const std::pair<const char*, Float_t> margins[] = {{"SetLeftMargin", fLeftMargin},
                                                     {"SetRightMargin", fRightMargin},
                                                     {"SetBottomMargin", fBottomMargin},
                                                     {"SetTopMargin", fTopMargin}};
  for (auto [setter, v] : margins)
    if (v >= 0) out << "   " << var << "->" << setter << "(" << rootlite::CxxNumber(v) << ");\n";
  for (Int_t i = 0; i < fPrimitives->GetSize(); ++i) {
    TObject* o = fPrimitives->At(i);
    if (auto* p = dynamic_cast<TPad*>(o)) {
      std::string sub;
      for (char c : std::string(p->GetName())) sub += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      if (sub.empty() || std::isdigit(static_cast<unsigned char>(sub[0]))) sub = "pad_" + sub;
      out << "   " << var << "->cd();\n";
      out << "   TPad *" << sub << " = new TPad(" << rootlite::CxxQuote(p->GetName()) << ","
          << rootlite::CxxQuote(p->GetTitle()) << "," << rootlite::CxxNumber(p->fXlow) << ","
          << rootlite::CxxNumber(p->fYlow) << "," << rootlite::CxxNumber(p->fXup) << ","
          << rootlite::CxxNumber(p->fYup) << ");\n";
      if (p->fNumber) out << "   " << sub << "->SetNumber(" << p->fNumber << ");\n";
      out << "   " << sub << "->cd();\n";
      p->SavePadPrimitives(out, sub);
      out << "   " << var << "->cd();\n";
      continue;
    }
    rootlite::SaveObject(out, o, fPrimitives->GetOption(i));
  }
}
