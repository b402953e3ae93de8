// TStyle and gStyle: the drawing options of ROOT's current style that the renderer
// (JSROOT) honours: the statistics and fit boxes (SetOptStat, SetOptFit), titles,
// the palette of 2-D drawings, the statistics box's place and number formats, grids,
// ticks and logarithmic axes. Every SaveAs draws with gStyle as it is then.
#ifndef ROOTLITE_TSTYLE_H
#define ROOTLITE_TSTYLE_H

#include <string>
#include <vector>

#include "TNamed.h"

class TStyle : public TNamed {
  RL_CLASS_DECL(TStyle)
 public:
  TStyle();
  TStyle(const char* name, const char* title);
  ~TStyle() override;

  // ROOT's digits: ksiourmen (kurtosis, skewness, integral, overflow, underflow, RMS,
  // mean, entries, name), 2 for an error besides a value; default 1111.
  void SetOptStat(Int_t stat = 1);
  // The same as letters: "nemr" = name, entries, mean, RMS; capitals add errors.
  void SetOptStat(Option_t* stat);
  Int_t GetOptStat() const { return fOptStat; }
  // pcev: probability, chi2/ndf, errors, values; 1 is 0111.
  void SetOptFit(Int_t fit = 1) { fOptFit = fit == 1 ? 111 : fit; }
  Int_t GetOptFit() const { return fOptFit; }
  void SetOptTitle(Int_t title = 1) { fOptTitle = title; }
  Int_t GetOptTitle() const { return fOptTitle; }
  void SetOptDate(Int_t date = 1) { fOptDate = date; }
  Int_t GetOptDate() const { return fOptDate; }
  void SetOptLogx(Int_t v = 1) { fOptLogx = v; }
  void SetOptLogy(Int_t v = 1) { fOptLogy = v; }
  void SetOptLogz(Int_t v = 1) { fOptLogz = v; }
  // A predefined palette number (kBird = 57 is the default; 1 is ROOT's old rainbow), or
  // with colors, a palette of those ncolors colour indices (TColor).
  void SetPalette(Int_t ncolors = 57, Int_t* colors = nullptr, Float_t alpha = 1.);
  Int_t GetPalette() const { return fPalette; }
  // The colour indices of a user palette; empty for a predefined one.
  const std::vector<Int_t>& GetPaletteColors() const { return fPaletteColors; }
  Int_t GetNumberOfColors() const { return fPaletteColors.empty() ? 255 : Int_t(fPaletteColors.size()); }
  void SetStatX(Float_t x = 0) { fStatX = x; }
  void SetStatY(Float_t y = 0) { fStatY = y; }
  void SetStatW(Float_t w = 0.19) { fStatW = w; }
  void SetStatH(Float_t h = 0.1) { fStatH = h; }
  Float_t GetStatX() const { return fStatX; }
  Float_t GetStatY() const { return fStatY; }
  Float_t GetStatW() const { return fStatW; }
  Float_t GetStatH() const { return fStatH; }
  void SetStatFormat(const char* format = "6.4g") { fStatFormat = format ? format : "6.4g"; }
  void SetFitFormat(const char* format = "5.4g") { fFitFormat = format ? format : "5.4g"; }
  const char* GetStatFormat() const { return fStatFormat.c_str(); }
  const char* GetFitFormat() const { return fFitFormat.c_str(); }
  void SetPadGridX(Bool_t grid) { fPadGridX = grid; }
  void SetPadGridY(Bool_t grid) { fPadGridY = grid; }
  void SetPadTickX(Int_t tick) { fPadTickX = tick; }
  Int_t GetPadTickX() const { return fPadTickX; }
  Int_t GetPadTickY() const { return fPadTickY; }
  void SetPadTickY(Int_t tick) { fPadTickY = tick; }
  Bool_t GetPadGridX() const { return fPadGridX; }
  Bool_t GetPadGridY() const { return fPadGridY; }
  // Back to the defaults of ROOT 6's "Modern" style (these options).
  void Reset(Option_t* option = "");
  // These options as the renderer's JSON object (rootlite internals).
  std::string ToJson() const;

 private:
  Int_t fOptStat = 1111;
  Int_t fOptFit = 0;
  Int_t fOptTitle = 1;
  Int_t fOptDate = 0;
  Int_t fOptLogx = 0, fOptLogy = 0, fOptLogz = 0;
  Int_t fPalette = 57;
  std::vector<Int_t> fPaletteColors;
  Float_t fStatX = 0.98f, fStatY = 0.935f, fStatW = 0.2f, fStatH = 0.16f;
  std::string fStatFormat = "6.4g";
  std::string fFitFormat = "5.4g";
  Bool_t fPadGridX = kFALSE, fPadGridY = kFALSE;
  Int_t fPadTickX = 0, fPadTickY = 0;
};

extern TStyle* gStyle;

#endif
