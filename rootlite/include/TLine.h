// TLine: a segment from (x1, y1) to (x2, y2) in the pad's coordinates or, after
// SetNDC(), in its NDC; written as ROOT's TLine.
#ifndef ROOTLITE_TLINE_H
#define ROOTLITE_TLINE_H

#include <iosfwd>

#include "TAttLine.h"
#include "TObject.h"

class TLine : public TObject, public TAttLine {
  RL_CLASS_DECL(TLine)
 public:
  enum { kLineNDC = BIT(14), kVertical = BIT(15), kHorizontal = BIT(16) };

  TLine() = default;
  TLine(Double_t x1, Double_t y1, Double_t x2, Double_t y2) : fX1(x1), fY1(y1), fX2(x2), fY2(y2) {}
  TLine(const TLine& other) = default;
  TLine& operator=(const TLine& other) = default;
  ~TLine() override;

  // Appends the line to the current pad (making the default canvas when there is none).
  virtual void Draw(Option_t* option = "");
  // A copy with this one's attributes, drawn into the current pad, which owns it.
  virtual TLine* DrawLine(Double_t x1, Double_t y1, Double_t x2, Double_t y2);
  virtual TLine* DrawLineNDC(Double_t x1, Double_t y1, Double_t x2, Double_t y2);
  Double_t GetX1() const { return fX1; }
  Double_t GetX2() const { return fX2; }
  Double_t GetY1() const { return fY1; }
  Double_t GetY2() const { return fY2; }
  virtual void SetX1(Double_t x1) { fX1 = x1; }
  virtual void SetX2(Double_t x2) { fX2 = x2; }
  virtual void SetY1(Double_t y1) { fY1 = y1; }
  virtual void SetY2(Double_t y2) { fY2 = y2; }
  void SetNDC(Bool_t isNDC = kTRUE) { SetBit(kLineNDC, isNDC); }
  Bool_t IsNDC() const { return TestBit(kLineNDC); }
  void Print(Option_t* option = "") const override;
  virtual void SavePrimitive(std::ostream& out, Option_t* option = "");

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  void ReadLinePart(rootlite::RBuffer& b);
  void WriteLinePart(rootlite::WBuffer& b) const;

  Double_t fX1 = 0, fY1 = 0, fX2 = 0, fY2 = 0;
};

#endif
