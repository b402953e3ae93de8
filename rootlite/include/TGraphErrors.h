// TGraphErrors: a TGraph with symmetric errors ex[i], ey[i] (ROOT's class, version 3).
// Fits use the effective variance ey^2 + (f'(x) ex)^2 (option "EX0": ey alone); see TGraph.
#ifndef ROOTLITE_TGRAPHERRORS_H
#define ROOTLITE_TGRAPHERRORS_H

#include "TGraph.h"

class TGraphErrors : public TGraph {
  RL_CLASS_DECL(TGraphErrors)
 public:
  TGraphErrors() = default;
  explicit TGraphErrors(Int_t n);
  // ex, ey may be null (zero errors).
  TGraphErrors(Int_t n, const Float_t* x, const Float_t* y, const Float_t* ex = nullptr, const Float_t* ey = nullptr);
  TGraphErrors(Int_t n, const Double_t* x, const Double_t* y, const Double_t* ex = nullptr,
               const Double_t* ey = nullptr);
  // Bin centres and contents, half the bin widths and the bin errors.
  explicit TGraphErrors(const TH1* h);
  TGraphErrors(const TGraphErrors& other) = default;
  TGraphErrors& operator=(const TGraphErrors& other) = default;
  ~TGraphErrors() override;

  Double_t* GetEX() const override { return fNpoints ? const_cast<Double_t*>(fEX.data()) : nullptr; }
  Double_t* GetEY() const override { return fNpoints ? const_cast<Double_t*>(fEY.data()) : nullptr; }
  Double_t GetErrorX(Int_t i) const override;
  Double_t GetErrorY(Int_t i) const override;
  Double_t GetErrorXlow(Int_t i) const override { return GetErrorX(i); }
  Double_t GetErrorXhigh(Int_t i) const override { return GetErrorX(i); }
  Double_t GetErrorYlow(Int_t i) const override { return GetErrorY(i); }
  Double_t GetErrorYhigh(Int_t i) const override { return GetErrorY(i); }
  // Sets the errors of point i (i >= 0), extending the graph when i >= GetN().
  virtual void SetPointError(Int_t i, Double_t ex, Double_t ey);
  // The errors of the last point.
  virtual void SetPointError(Double_t ex, Double_t ey);
  // Appends a point with its errors.
  void AddPointError(Double_t x, Double_t y, Double_t ex = 0, Double_t ey = 0);
  void ComputeRange(Double_t& xmin, Double_t& ymin, Double_t& xmax, Double_t& ymax) const override;
  TObject* Clone(const char* newname = "") const override;

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  void ResizeErrors(Int_t n) override;
  void RemoveErrors(Int_t i) override;
  void SwapPoints(Int_t i, Int_t j) override;
  void PrintPoint(Int_t i) const override;

  std::vector<Double_t> fEX;
  std::vector<Double_t> fEY;
};

#endif
