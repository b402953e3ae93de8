// TLatex: a text with ROOT's TLatex syntax (#alpha, x^{2}, #frac{a}{b}, #splitline, ...),
// drawn by JSROOT, which reads that syntax as ROOT does.
//   TLatex l; l.SetNDC(); l.SetTextSize(0.04); l.DrawLatex(0.2, 0.8, "#chi^{2}/ndf = 1.02");
#ifndef ROOTLITE_TLATEX_H
#define ROOTLITE_TLATEX_H

#include "TAttLine.h"
#include "TText.h"

class TLatex : public TText, public TAttLine {
  RL_CLASS_DECL(TLatex)
 public:
  enum { kTextNDC = BIT(14) };

  TLatex();
  TLatex(Double_t x, Double_t y, const char* text);
  TLatex(const TLatex& other) = default;
  TLatex& operator=(const TLatex& other) = default;
  ~TLatex() override;

  // A copy at (x, y) with this one's attributes (NDC if this one is), drawn into the current
  // pad, which owns it.
  TLatex* DrawLatex(Double_t x, Double_t y, const char* text);
  TLatex* DrawLatexNDC(Double_t x, Double_t y, const char* text);
  virtual void SetIndiceSize(Double_t factorSize) { fFactorSize = factorSize; }
  virtual void SetLimitIndiceSize(Int_t limitFactorSize) { fLimitFactorSize = limitFactorSize; }
  void SavePrimitive(std::ostream& out, Option_t* option = "") override;

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  Double_t fFactorSize = 1.5;   // not written
  Int_t fLimitFactorSize = 3;
  Double_t fOriginSize = 0.04;
};

#endif
