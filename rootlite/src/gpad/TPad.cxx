#include "TPad.h"

#include <algorithm>
#include <cstdio>

#include "RJsroot.h"
#include "gpad/PadPrinter.h"
#include "TError.h"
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

void TPad::Draw(Option_t*) {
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
  fPrimitives->Remove(obj);
  for (TObject* o : *fPrimitives)
    if (auto* p = dynamic_cast<TPad*>(o)) p->RecursiveRemove(obj);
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
