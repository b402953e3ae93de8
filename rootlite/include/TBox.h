// TBox: a rectangle from (x1, y1) to (x2, y2) in the pad's coordinates, with line and
// fill attributes; written as ROOT's TBox.
#ifndef ROOTLITE_TBOX_H
#define ROOTLITE_TBOX_H

#include <iosfwd>

#include "TAttFill.h"
#include "TAttLine.h"
#include "TObject.h"

class TBox : public TObject, public TAttLine, public TAttFill {
  RL_CLASS_DECL(TBox)
 public:
  TBox() = default;
  TBox(Double_t x1, Double_t y1, Double_t x2, Double_t y2);
  TBox(const TBox& other) = default;
  TBox& operator=(const TBox& other) = default;
  ~TBox() override;

  // Appends the box to the current pad (making the default canvas when there is none).
  virtual void Draw(Option_t* option = "");
  // A copy with this one's attributes, drawn into the current pad, which owns it.
  virtual TBox* DrawBox(Double_t x1, Double_t y1, Double_t x2, Double_t y2);
  Double_t GetX1() const { return fX1; }
  Double_t GetX2() const { return fX2; }
  Double_t GetY1() const { return fY1; }
  Double_t GetY2() const { return fY2; }
  virtual void SetX1(Double_t x1) { fX1 = x1; }
  virtual void SetX2(Double_t x2) { fX2 = x2; }
  virtual void SetY1(Double_t y1) { fY1 = y1; }
  virtual void SetY2(Double_t y2) { fY2 = y2; }
  void Print(Option_t* option = "") const override;
  virtual void SavePrimitive(std::ostream& out, Option_t* option = "");

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  void ReadBoxPart(rootlite::RBuffer& b);
  void WriteBoxPart(rootlite::WBuffer& b) const;

  Double_t fX1 = 0, fY1 = 0, fX2 = 0, fY2 = 0;
};

#endif
