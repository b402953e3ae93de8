// TF2: a two-dimensional function with parameters over [xmin, xmax] x [ymin, ymax],
// ROOT 5's TF2 (class version 4, deriving from TF1).
//
//   TF2 f("f", "xygaus", -5, 5, -5, 5);             // built-ins xygaus, bigaus, xylandau
//   TF2 g("g", "[0]*exp(-x*x-[1]*y*y)", -3, 3, -3, 3);
//   TF2 h("h", [](double* x, double* p) { return p[0] * x[0] * x[1]; }, 0, 1, 0, 1, 1);
//   f.Eval(x, y);  f.Integral(ax, bx, ay, by);  f.GetRandom2(x, y);  h2->Fit(&f);
#ifndef ROOTLITE_TF2_H
#define ROOTLITE_TF2_H

#include "TArrayD.h"
#include "TF1.h"

class TF2 : public TF1 {
  RL_CLASS_DECL(TF2)
 public:
  TF2();
  TF2(const char* name, const char* formula, Double_t xmin = 0, Double_t xmax = 1, Double_t ymin = 0,
      Double_t ymax = 1);
  // A C++ function, lambda or functor f(x, p) of x[0], x[1] and npar parameters.
  template <typename F, typename = std::enable_if_t<std::is_invocable_r_v<Double_t, F&, Double_t*, Double_t*>>>
  TF2(const char* name, F f, Double_t xmin, Double_t xmax, Double_t ymin, Double_t ymax, Int_t npar, Int_t ndim = 2)
      : TF1(name, std::function<Double_t(Double_t*, Double_t*)>(std::move(f)), xmin, xmax, npar, ndim, 0) {
    SetYRange(ymin, ymax);
  }
  TF2(const TF2& other);
  TF2& operator=(const TF2& other);
  ~TF2() override;

  Bool_t IsInside(const Double_t* x) const override;
  using TF1::SetRange;
  void SetRange(Double_t xmin, Double_t ymin, Double_t xmax, Double_t ymax);
  void GetRange(Double_t& xmin, Double_t& xmax) const override { TF1::GetRange(xmin, xmax); }
  virtual void GetRange(Double_t& xmin, Double_t& ymin, Double_t& xmax, Double_t& ymax) const;
  void GetRange(Double_t& xmin, Double_t& ymin, Double_t& zmin, Double_t& xmax, Double_t& ymax,
                Double_t& zmax) const override;
  Double_t GetYmin() const { return fYmin; }
  Double_t GetYmax() const { return fYmax; }
  Int_t GetNpy() const { return fNpy; }
  void SetNpy(Int_t npy = 100);

  // The integral over [ax, bx] x [ay, by] (nested adaptive Gauss-Kronrod to epsrel).
  using TF1::Integral;
  Double_t Integral(Double_t ax, Double_t bx, Double_t ay, Double_t by, Double_t epsrel = 1.e-6) const;
  // A random point distributed as the function over its range (gRandom): the integral over
  // fNpx x fNpy cells, the cell drawn from it, uniform inside the cell.
  void GetRandom2(Double_t& xrandom, Double_t& yrandom);

  // Samples the function on the (fNpx+1) x (fNpy+1) grid of [xmin, xmax] x [ymin, ymax],
  // then xmin, xmax, ymin, ymax, fNpx, fNpy, as ROOT's TF2::Save.
  void Save(Double_t xmin, Double_t xmax, Double_t ymin, Double_t ymax, Double_t zmin, Double_t zmax) override;

  TObject* Clone(const char* newname = "") const override;
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  void SetYRange(Double_t ymin, Double_t ymax);

  Double_t fYmin = 0;
  Double_t fYmax = 1;
  Int_t fNpy = 30;
  TArrayD fContour;

 private:
  std::vector<Double_t> fIntegral2;  // GetRandom2's cumulative cell integrals (not streamed)
};

#endif
