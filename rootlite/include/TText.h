// TText: a text at (x, y), in the pad's coordinates or, after SetNDC(), in its NDC.
// Drawn into the current pad (Draw, DrawText, DrawTextNDC) and written as ROOT's TText.
#ifndef ROOTLITE_TTEXT_H
#define ROOTLITE_TTEXT_H

#include <iosfwd>

#include "TAttText.h"
#include "TNamed.h"

class TText : public TNamed, public TAttText {
  RL_CLASS_DECL(TText)
 public:
  enum { kTextNDC = BIT(14) };

  TText() = default;
  TText(Double_t x, Double_t y, const char* text);
  TText(const TText& other) = default;
  TText& operator=(const TText& other) = default;
  ~TText() override;

  // Appends the text to the current pad (making the default canvas when there is none).
  virtual void Draw(Option_t* option = "");
  // A copy at (x, y) with this one's attributes (NDC if this one is), drawn into the current
  // pad, which owns it.
  virtual TText* DrawText(Double_t x, Double_t y, const char* text);
  virtual TText* DrawTextNDC(Double_t x, Double_t y, const char* text);
  Double_t GetX() const { return fX; }
  Double_t GetY() const { return fY; }
  void SetX(Double_t x) { fX = x; }
  void SetY(Double_t y) { fY = y; }
  virtual void SetText(Double_t x, Double_t y, const char* text) {
    fX = x;
    fY = y;
    SetTitle(text);
  }
  virtual void SetNDC(Bool_t isNDC = kTRUE) { SetBit(kTextNDC, isNDC); }
  Bool_t IsNDC() const { return TestBit(kTextNDC); }
  void Print(Option_t* option = "") const override;
  // The C++ statements that make this object again, as ROOT's SavePrimitive (for .C files).
  virtual void SavePrimitive(std::ostream& out, Option_t* option = "");

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  void ReadTextPart(rootlite::RBuffer& b);
  void WriteTextPart(rootlite::WBuffer& b) const;

  Double_t fX = 0;
  Double_t fY = 0;
};

#endif
