// TGraphAsymmErrors: a TGraph with asymmetric errors (low and high in x and y; ROOT's
// class, version 3). Fits take ex = (exl + exh) / 2 and ey low or high by the sign of
// the residual (see TGraph::Fit).
#ifndef ROOTLITE_TGRAPHASYMMERRORS_H
#define ROOTLITE_TGRAPHASYMMERRORS_H

#include "TGraph.h"

class TGraphAsymmErrors : public TGraph {
  RL_CLASS_DECL(TGraphAsymmErrors)
 public:
  TGraphAsymmErrors() = default;
  explicit TGraphAsymmErrors(Int_t n);
  // Error arrays may be null (zero errors).
  TGraphAsymmErrors(Int_t n, const Float_t* x, const Float_t* y, const Float_t* exl = nullptr,
                    const Float_t* exh = nullptr, const Float_t* eyl = nullptr, const Float_t* eyh = nullptr);
  TGraphAsymmErrors(Int_t n, const Double_t* x, const Double_t* y, const Double_t* exl = nullptr,
                    const Double_t* exh = nullptr, const Double_t* eyl = nullptr, const Double_t* eyh = nullptr);
  // Bin centres and contents, half the bin widths and the bin errors (both sides).
  explicit TGraphAsymmErrors(const TH1* h);
  // The efficiency pass/total per bin with its interval, as Divide.
  TGraphAsymmErrors(const TH1* pass, const TH1* total, Option_t* option = "cp");
  TGraphAsymmErrors(const TGraphAsymmErrors& other) = default;
  TGraphAsymmErrors& operator=(const TGraphAsymmErrors& other) = default;
  ~TGraphAsymmErrors() override;

  // Points pass/total of the bins with total > 0, with TEfficiency's intervals:
  // option "cp" (Clopper-Pearson, the default), "w" (Wilson), "n" (normal),
  // "ac" (Agresti-Coull), "b" (Bayesian, uniform prior: mode and central interval),
  // "cl=0.95" the confidence level (0.682689, one sigma, by default), "v" verbose.
  // Contents must be integers with pass <= total.
  virtual void Divide(const TH1* pass, const TH1* total, Option_t* option = "cp");

  Double_t* GetEXlow() const override { return fNpoints ? const_cast<Double_t*>(fEXlow.data()) : nullptr; }
  Double_t* GetEXhigh() const override { return fNpoints ? const_cast<Double_t*>(fEXhigh.data()) : nullptr; }
  Double_t* GetEYlow() const override { return fNpoints ? const_cast<Double_t*>(fEYlow.data()) : nullptr; }
  Double_t* GetEYhigh() const override { return fNpoints ? const_cast<Double_t*>(fEYhigh.data()) : nullptr; }
  // sqrt((low^2 + high^2) / 2), as ROOT.
  Double_t GetErrorX(Int_t i) const override;
  Double_t GetErrorY(Int_t i) const override;
  Double_t GetErrorXlow(Int_t i) const override;
  Double_t GetErrorXhigh(Int_t i) const override;
  Double_t GetErrorYlow(Int_t i) const override;
  Double_t GetErrorYhigh(Int_t i) const override;
  virtual void SetPointError(Int_t i, Double_t exl, Double_t exh, Double_t eyl, Double_t eyh);
  virtual void SetPointError(Double_t exl, Double_t exh, Double_t eyl, Double_t eyh);
  void SetPointEXlow(Int_t i, Double_t exl);
  void SetPointEXhigh(Int_t i, Double_t exh);
  void SetPointEYlow(Int_t i, Double_t eyl);
  void SetPointEYhigh(Int_t i, Double_t eyh);
  void AddPointError(Double_t x, Double_t y, Double_t exl = 0, Double_t exh = 0, Double_t eyl = 0, Double_t eyh = 0);
  void ComputeRange(Double_t& xmin, Double_t& ymin, Double_t& xmax, Double_t& ymax) const override;
  TObject* Clone(const char* newname = "") const override;

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  void ResizeErrors(Int_t n) override;
  void RemoveErrors(Int_t i) override;
  void SwapPoints(Int_t i, Int_t j) override;
  void PrintPoint(Int_t i) const override;

  std::vector<Double_t> fEXlow;
  std::vector<Double_t> fEXhigh;
  std::vector<Double_t> fEYlow;
  std::vector<Double_t> fEYhigh;
};

#endif
