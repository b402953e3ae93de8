// TColor: a colour of ROOT's table, by index. ROOT's colours (0-9 and the names of
// Rtypes.h: kRed + 2, ...) are known to the renderer; new ones (TColor(index, r, g, b),
// GetColor of an RGB value not in the table) are drawn with the pads that use them.
//   Int_t ci = TColor::GetColor("#1f77b4"); h.SetLineColor(ci);
#ifndef ROOTLITE_TCOLOR_H
#define ROOTLITE_TCOLOR_H

#include <vector>

#include "TNamed.h"

class TObjArray;

class TColor : public TNamed {
  RL_CLASS_DECL(TColor)
 public:
  TColor();
  // Defines colour `color` (replacing a user colour of that index); r, g, b, a in [0, 1].
  TColor(Int_t color, Float_t r, Float_t g, Float_t b, const char* name = "", Float_t a = 1);
  // Defines a new colour at the first free index.
  TColor(Float_t r, Float_t g, Float_t b, Float_t a = 1);
  TColor(const TColor& other);
  TColor& operator=(const TColor& other);
  ~TColor() override;

  Int_t GetNumber() const { return fNumber; }
  Float_t GetRed() const { return fRed; }
  Float_t GetGreen() const { return fGreen; }
  Float_t GetBlue() const { return fBlue; }
  Float_t GetAlpha() const { return fAlpha; }
  Float_t GetHue() const { return fHue; }
  Float_t GetLight() const { return fLight; }
  Float_t GetSaturation() const { return fSaturation; }
  // "#rrggbb" of the colour.
  const char* AsHexString() const;
  virtual void SetRGB(Float_t r, Float_t g, Float_t b);
  virtual void SetAlpha(Float_t a) { fAlpha = a; }
  void Print(Option_t* option = "") const override;

  // The index of the colour with these components (0-255, 0-1 or "#rrggbb"): one of
  // ROOT's basic colours or a user colour when one matches, else a new colour.
  static Int_t GetColor(Int_t r, Int_t g, Int_t b, Float_t a = 1);
  static Int_t GetColor(Float_t r, Float_t g, Float_t b, Float_t a = 1);
  static Int_t GetColor(const char* hexcolor);
  // The colour of that index, or null when it is not one this process knows the RGB of
  // (ROOT's basic colours 0-9, the named colours and user colours).
  static TColor* GetColorByIndex(Int_t index);
  static Int_t GetFreeColorIndex();
  static Int_t GetColorBright(Int_t color);
  static Int_t GetColorDark(Int_t color);
  static Int_t GetColorTransparent(Int_t color, Float_t a);
  static void HLS2RGB(Float_t h, Float_t l, Float_t s, Float_t& r, Float_t& g, Float_t& b);
  static void RGB2HLS(Float_t r, Float_t g, Float_t b, Float_t& h, Float_t& l, Float_t& s);
  static ULong_t RGB2Pixel(Int_t r, Int_t g, Int_t b) { return (ULong_t(r) << 16) | (ULong_t(g) << 8) | ULong_t(b); }
  // A palette of nb colours interpolated linearly between the stops (positions 0..1 with
  // their r, g, b), made current in gStyle; the index of its first colour.
  static Int_t CreateGradientColorTable(UInt_t number, Double_t* stops, Double_t* red, Double_t* green,
                                        Double_t* blue, UInt_t nb, Float_t alpha = 1.);
  // As gStyle->SetPalette.
  static void SetPalette(Int_t ncolors, Int_t* colors, Float_t alpha = 1.);
  // The colours defined in this process (user colours), in index order (rootlite internals).
  static std::vector<const TColor*> UserColors();

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 private:
  void Define(Int_t color, Float_t r, Float_t g, Float_t b, Float_t a);

  Int_t fNumber = -1;
  Float_t fRed = 0, fGreen = 0, fBlue = 0, fHue = 0, fLight = 0, fSaturation = 0, fAlpha = 1;
};

#endif
