// TPave: a box with a border and a shadow. The option says where the shadow falls
// ("br", "tr", "tl", "bl"; "nb" none) and, with "NDC", that x1..y2 are NDC of the pad
// rather than its coordinates; "arc" rounds the corners.
#ifndef ROOTLITE_TPAVE_H
#define ROOTLITE_TPAVE_H

#include <string>

#include "TBox.h"

class TPave : public TBox {
  RL_CLASS_DECL(TPave)
 public:
  TPave();
  TPave(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Int_t bordersize = 4, Option_t* option = "br");
  TPave(const TPave& other) = default;
  TPave& operator=(const TPave& other) = default;
  ~TPave() override;

  void Draw(Option_t* option = "") override;
  virtual TPave* DrawPave(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Int_t bordersize = 4,
                          Option_t* option = "br");
  const char* GetName() const override { return fName.c_str(); }
  Option_t* GetOption() const { return fOption.c_str(); }
  Int_t GetBorderSize() const { return fBorderSize; }
  Double_t GetCornerRadius() const { return fCornerRadius; }
  Int_t GetShadowColor() const { return fShadowColor; }
  Double_t GetX1NDC() const { return fX1NDC; }
  Double_t GetX2NDC() const { return fX2NDC; }
  Double_t GetY1NDC() const { return fY1NDC; }
  Double_t GetY2NDC() const { return fY2NDC; }
  virtual void SetBorderSize(Int_t bordersize = 4) { fBorderSize = bordersize; }
  virtual void SetCornerRadius(Double_t rad = 0.2) { fCornerRadius = rad; }
  virtual void SetName(const char* name = "") { fName = name ? name : ""; }
  virtual void SetOption(Option_t* option = "br") { fOption = option ? option : ""; }
  virtual void SetShadowColor(Int_t color) { fShadowColor = color; }
  virtual void SetX1NDC(Double_t x1) { fX1NDC = x1; }
  virtual void SetX2NDC(Double_t x2) { fX2NDC = x2; }
  virtual void SetY1NDC(Double_t y1) { fY1NDC = y1; }
  virtual void SetY2NDC(Double_t y2) { fY2NDC = y2; }
  void SetX1(Double_t x1) override;
  void SetX2(Double_t x2) override;
  void SetY1(Double_t y1) override;
  void SetY2(Double_t y2) override;
  void Print(Option_t* option = "") const override;
  void SavePrimitive(std::ostream& out, Option_t* option = "") override;

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  void ReadPavePart(rootlite::RBuffer& b, int version);
  void WritePavePart(rootlite::WBuffer& b) const;
  // The statements setting the box's attributes (for SavePrimitive of derived classes).
  void SavePaveAttributes(std::ostream& out, const char* var) const;
  bool IsNDCOption() const;

  Double_t fX1NDC = 0, fY1NDC = 0, fX2NDC = 0, fY2NDC = 0;
  Int_t fBorderSize = 4;
  Int_t fInit = 0;
  Int_t fShadowColor = 1;
  Double_t fCornerRadius = 0;
  std::string fOption = "br";
  std::string fName = "TPave";
};

#endif
