// TPad: a drawing area holding primitives (objects with their draw options) and
// subpads (Divide). Drawn by the JSROOT renderer when the pad is saved (SaveAs).
// A pad keeps pointers to what is drawn in it; an object deleted meanwhile leaves
// the pad (the pad is in gROOT's list of cleanups).
#ifndef ROOTLITE_TPAD_H
#define ROOTLITE_TPAD_H

#include <iosfwd>
#include <string>
#include <vector>

#include "TCollection.h"
#include "TVirtualPad.h"

class TPad : public TVirtualPad {
  RL_CLASS_DECL(TPad)
 public:
  // A subpad of the current pad (gPad) covering xlow..xup, ylow..yup (NDC of the mother).
  TPad(const char* name, const char* title, Double_t xlow, Double_t ylow, Double_t xup, Double_t yup,
       Int_t color = -1);
  TPad(const TPad&) = delete;
  TPad& operator=(const TPad&) = delete;
  ~TPad() override;

  TVirtualPad* cd(Int_t subpadnumber = 0) override;
  void Clear(Option_t* option = "") override;
  void Divide(Int_t nx = 1, Int_t ny = 1, Float_t xmargin = 0.01, Float_t ymargin = 0.01,
              Int_t color = 0) override;
  TList* GetListOfPrimitives() const override { return fPrimitives; }
  TVirtualPad* GetMother() const override { return fMother; }
  TVirtualPad* GetCanvas() const override;
  Int_t GetNumber() const override { return fNumber; }
  void SetNumber(Int_t number) { fNumber = number; }
  void SetLogx(Int_t value = 1) override { fLogx = value; }
  void SetLogy(Int_t value = 1) override { fLogy = value; }
  void SetLogz(Int_t value = 1) override { fLogz = value; }
  void SetGridx(Int_t value = 1) override { fGridx = value; }
  void SetGridy(Int_t value = 1) override { fGridy = value; }
  Int_t GetLogx() const { return fLogx; }
  Int_t GetLogy() const { return fLogy; }
  Int_t GetLogz() const { return fLogz; }
  void SetMargin(Float_t left, Float_t right, Float_t bottom, Float_t top);
  void SetLeftMargin(Float_t m) { fLeftMargin = m; }
  void SetRightMargin(Float_t m) { fRightMargin = m; }
  void SetBottomMargin(Float_t m) { fBottomMargin = m; }
  void SetTopMargin(Float_t m) { fTopMargin = m; }
  Double_t GetXlowNDC() const { return fXlow; }
  Double_t GetYlowNDC() const { return fYlow; }
  Double_t GetWNDC() const { return fXup - fXlow; }
  Double_t GetHNDC() const { return fYup - fYlow; }
  // Width and height as fractions of the canvas.
  Double_t GetAbsWNDC() const { return GetWNDC() * (fMother ? fMother->GetAbsWNDC() : 1.0); }
  Double_t GetAbsHNDC() const { return GetHNDC() * (fMother ? fMother->GetAbsHNDC() : 1.0); }
  // Appends the pad to the current pad (gPad), as ROOT's TPad::Draw; a pad is made
  // already drawn in the pad that was current when it was made.
  void Draw(Option_t* option = "");
  // Mark the pad's canvas drawn (TCanvas::IsDrawn); drawing itself happens when saved.
  void Modified(Bool_t flag = kTRUE) override;
  void Update() override;
  // Draws the pad (with its subpads) alone, at the size of its canvas's share; the type
  // follows the extension (.svg, .png, .pdf). Also ROOT's multi-page PDF, as Print.
  void SaveAs(const char* filename = "", Option_t* option = "") const override;
  // Without a file name, prints the pad's description (as TObject::Print). With one,
  // saves as SaveAs does (a name without an extension takes the type the option names:
  // "pdf", "png", "svg"), and writes ROOT's multi-page PDF: Print("a.pdf[") opens
  // a.pdf, each Print("a.pdf") then adds the pad as a page, Print("a.pdf]") closes it
  // ("a.pdf(" opens it with this page first, "a.pdf)" adds the last page and closes it).
  // A type that cannot be written is reported, and nothing is written.
  void Print(Option_t* filename = "") const override;
  void Print(const char* filename, Option_t* option) const override;
  void RecursiveRemove(TObject* obj) override;
  // A legend (owned by the pad) with an entry per primitive that has line, marker or fill
  // attributes, labelled with its title (or name), showing "lpf" of what it has unless
  // option says otherwise; title becomes the header. The default place (x1 == x2, y1 ==
  // y2) is the pad's top right corner. Null, with an error, when there is nothing to list.
  TLegend* BuildLegend(Double_t x1 = 0.3, Double_t y1 = 0.21, Double_t x2 = 0.3, Double_t y2 = 0.21,
                       const char* title = "", Option_t* option = "") override;

  // Written as ROOT 5.34's TPad (version 10 over TVirtualPad and TAttPad), with its
  // primitives and subpads, for SaveAs(".root") and Write; JSROOT reads and draws it.
  void WriteStreamer(rootlite::WBuffer& b) const override;
  // The statements that draw the pad again (its subpads and primitives), as ROOT's
  // SavePrimitive, for SaveAs(".C"); `var` names the pad in them.
  void SavePadPrimitives(std::ostream& out, const std::string& var) const;

  // The pad as the renderer's JSON description; objects become keys "o<n>", listed in
  // order in objects (rootlite internals, used by SaveAs).
  std::string Describe(std::vector<const TObject*>& objects) const;

 protected:
  // A top-level pad (the canvas itself).
  TPad(const char* name, const char* title);
  void DeleteSubpads();
  // The pad's streamed form with these primitives (the canvas adds its colours first).
  void WritePad(rootlite::WBuffer& b, const TList& primitives) const;

  TList* fPrimitives;
  TPad* fMother = nullptr;
  Int_t fNumber = 0;
  Double_t fXlow = 0, fYlow = 0, fXup = 1, fYup = 1;
  Int_t fLogx = 0, fLogy = 0, fLogz = 0, fGridx = 0, fGridy = 0;
  Float_t fLeftMargin = -1, fRightMargin = -1, fBottomMargin = -1, fTopMargin = -1;
};

#endif
