// TMarker: one marker at (x, y) in the pad's coordinates or, after SetNDC(), in its NDC.
#ifndef ROOTLITE_TMARKER_H
#define ROOTLITE_TMARKER_H

#include <iosfwd>

#include "TAttMarker.h"
#include "TObject.h"

class TMarker : public TObject, public TAttMarker {
  RL_CLASS_DECL(TMarker)
 public:
  enum { kMarkerNDC = BIT(14) };

  TMarker() = default;
  TMarker(Double_t x, Double_t y, Int_t marker);
  TMarker(const TMarker& other) = default;
  TMarker& operator=(const TMarker& other) = default;
  ~TMarker() override;

  // Appends the marker to the current pad (making the default canvas when there is none).
  virtual void Draw(Option_t* option = "");
  // A copy with this one's attributes, drawn into the current pad, which owns it.
  virtual TMarker* DrawMarker(Double_t x, Double_t y);
  Double_t GetX() const { return fX; }
  Double_t GetY() const { return fY; }
  virtual void SetX(Double_t x) { fX = x; }
  virtual void SetY(Double_t y) { fY = y; }
  void SetNDC(Bool_t isNDC = kTRUE) { SetBit(kMarkerNDC, isNDC); }
  void Print(Option_t* option = "") const override;
  virtual void SavePrimitive(std::ostream& out, Option_t* option = "");

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  Double_t fX = 0, fY = 0;
};

#endif
