// TF1: a one-dimensional function with parameters over a range [xmin, xmax],
// ROOT 5's TF1 (class version 7, deriving from TFormula).
//
//   TF1* f = new TF1("gau", "gaus(0)", -120, 120);   // ROOT's built-in Gaussian
//   f->SetParameters(10000, 0, 40);
//   h->Fit(f, "RQ");  f->GetParameter(1);  f->GetParError(1);  f->GetChisquare();
//
// Formulas of ROOT 6's syntax (see TFormula.h), or a C++ callable:
//   TF1 f("f", [](double* x, double* p) { return p[0] * x[0]; }, 0, 10, 1);
// An invalid formula gives an Error() and an invalid function (IsValid() false, IsZombie() true, Eval NaN) that
// TH1::Fit refuses. Functions created with a formula are kept in a process-wide
// list by name (gROOT's list of functions in ROOT; a newer one of the same name
// replaces an older one there). A TF1 never belongs to a directory.
//
// TF1 objects read from files: version 7 completely; ROOT 6 versions (9 and later)
// for name, title (the formula), range, parameters, errors, chi-square, ndf and the
// saved points where the layout allows, otherwise name and title only.
#ifndef ROOTLITE_TF1_H
#define ROOTLITE_TF1_H

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "TAttLine.h"
#include "TFormula.h"

class TH1;
namespace rootlite {
struct VersionHeader;
}

class TF1 : public TFormula, public TAttLine, public TAttFill, public TAttMarker {
  RL_CLASS_DECL(TF1)
 public:
  enum : UInt_t { kNotDraw = BIT(9) };

  TF1();
  TF1(const char* name, const char* formula, Double_t xmin = 0, Double_t xmax = 1);
  // A C++ function, lambda or functor f(x, p) of ndim coordinates and npar parameters.
  template <typename F, typename = std::enable_if_t<std::is_invocable_r_v<Double_t, F&, Double_t*, Double_t*>>>
  TF1(const char* name, F f, Double_t xmin, Double_t xmax, Int_t npar, Int_t ndim = 1)
      : TF1(name, std::function<Double_t(Double_t*, Double_t*)>(std::move(f)), xmin, xmax, npar, ndim, 0) {}
  // A full copy (not in the list of functions).
  TF1(const TF1& other);
  TF1& operator=(const TF1& other);
  ~TF1() override;

  // The function of that name in the list of functions, or null.
  static TF1* GetFunction(const char* name);

  Double_t Eval(Double_t x, Double_t y = 0, Double_t z = 0, Double_t t = 0) const;
  Double_t operator()(Double_t x, Double_t y = 0, Double_t z = 0, Double_t t = 0) const { return Eval(x, y, z, t); }
  Double_t EvalPar(const Double_t* x, const Double_t* params = nullptr) const override;
  virtual Bool_t IsInside(const Double_t* x) const { return !(x[0] < fXmin || x[0] > fXmax); }

  virtual void SetRange(Double_t xmin, Double_t xmax);
  virtual void GetRange(Double_t& xmin, Double_t& xmax) const;
  virtual void GetRange(Double_t& xmin, Double_t& ymin, Double_t& zmin, Double_t& xmax, Double_t& ymax,
                        Double_t& zmax) const;
  Double_t GetXmin() const { return fXmin; }
  Double_t GetXmax() const { return fXmax; }
  Int_t GetNpx() const { return fNpx; }
  void SetNpx(Int_t npx = 100);

  Double_t GetParError(Int_t ipar) const;
  const Double_t* GetParErrors() const { return fParErrors.data(); }
  void SetParError(Int_t ipar, Double_t error);
  void SetParErrors(const Double_t* errors);
  void GetParLimits(Int_t ipar, Double_t& parmin, Double_t& parmax) const;
  void SetParLimits(Int_t ipar, Double_t parmin, Double_t parmax);
  void FixParameter(Int_t ipar, Double_t value);
  // Parameters not fixed (FixParameter, or limits with min >= max other than 0, 0).
  Int_t GetNumberFreeParameters() const;
  void ReleaseParameter(Int_t ipar);

  Double_t GetChisquare() const { return fChisquare; }
  void SetChisquare(Double_t chi2) { fChisquare = chi2; }
  Int_t GetNDF() const;
  // The chi-square probability of the fit, TMath::Prob(GetChisquare(), GetNDF()).
  Double_t GetProb() const;
  void SetNDF(Int_t ndf) { fNDF = ndf; }
  Int_t GetNumberFitPoints() const { return fNpfits; }
  void SetNumberFitPoints(Int_t npfits) { fNpfits = npfits; }
  Double_t GetMaximumStored() const { return fMaximum; }
  Double_t GetMinimumStored() const { return fMinimum; }
  void SetMaximum(Double_t maximum = -1111) { fMaximum = maximum; }
  void SetMinimum(Double_t minimum = -1111) { fMinimum = minimum; }

  // Samples the function into the saved points (as ROOT's TF1::Save does when a fit
  // stores its function): fNpx+1 equidistant points over [xmin, xmax] then xmin, xmax;
  // bin centres of the parent histogram when the range spans more than a factor fNpx.
  virtual void Save(Double_t xmin, Double_t xmax, Double_t ymin = 0, Double_t ymax = 0, Double_t zmin = 0,
                    Double_t zmax = 0);
  Int_t GetNsave() const { return static_cast<Int_t>(fSave.size()); }
  const std::vector<Double_t>& GetSave() const { return fSave; }

  // Numerical analysis over [a, b] (GSL): adaptive integration to epsrel, the
  // derivative at x (central differences, step eps * range), the x in [xmin, xmax]
  // where the function equals fy (first sign change on a grid of fNpx, then Brent),
  // extrema (grid of fNpx, then Brent). xmin >= xmax means the function's range.
  Double_t Integral(Double_t a, Double_t b, Double_t epsrel = 1.e-12) const;
  Double_t Derivative(Double_t x, Double_t* params = nullptr, Double_t eps = 0.001) const;
  Double_t GetX(Double_t fy, Double_t xmin = 0, Double_t xmax = 0, Double_t epsilon = 1.E-10, Int_t maxiter = 100,
                Bool_t logx = false) const;
  Double_t GetMaximum(Double_t xmin = 0, Double_t xmax = 0, Double_t epsilon = 1.E-10, Int_t maxiter = 100,
                      Bool_t logx = false) const;
  Double_t GetMinimum(Double_t xmin = 0, Double_t xmax = 0, Double_t epsilon = 1.E-10, Int_t maxiter = 100,
                      Bool_t logx = false) const;
  Double_t GetMaximumX(Double_t xmin = 0, Double_t xmax = 0, Double_t epsilon = 1.E-10, Int_t maxiter = 100,
                       Bool_t logx = false) const;
  Double_t GetMinimumX(Double_t xmin = 0, Double_t xmax = 0, Double_t epsilon = 1.E-10, Int_t maxiter = 100,
                       Bool_t logx = false) const;
  // A random number distributed as the function over its range (gRandom): the
  // integral over fNpx equal bins, the bin drawn from it, linear inside the bin.
  Double_t GetRandom(Double_t xmin = 0, Double_t xmax = 0);
  // Whether this evaluates a C++ callable.
  Bool_t IsCallable() const { return static_cast<bool>(fCallable); }

  TObject* GetParent() const { return fParent; }
  void SetParent(TObject* parent) { fParent = parent; }

  TObject* Clone(const char* newname = "") const override;
  void Print(Option_t* option = "") const override;
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  TF1(const char* name, std::function<Double_t(Double_t*, Double_t*)> f, Double_t xmin, Double_t xmax, Int_t npar,
      Int_t ndim, int);
  // A formula of at most maxdim dimensions (TF1: 1, TF2: 2).
  TF1(const char* name, const char* formula, Double_t xmin, Double_t xmax, Int_t maxdim, int);
  void ReadV7(rootlite::RBuffer& b, const rootlite::VersionHeader& h);
  void WriteV7(rootlite::WBuffer& b) const;

 private:
  Double_t Extremum(Double_t xmin, Double_t xmax, Double_t epsilon, Int_t maxiter, bool maximum, bool wantX) const;
  void InitArrays();
  void CopyFrom(const TF1& other);
  void ReadRoot6(rootlite::RBuffer& b, const rootlite::VersionHeader& h);

 protected:
  Double_t fXmin = 0;
  Double_t fXmax = 0;
  Int_t fNpx = 100;
  Int_t fType = 0;
  Int_t fNpfits = 0;
  Int_t fNDF = 0;
  Double_t fChisquare = 0;
  std::vector<Double_t> fParErrors;
  std::vector<Double_t> fParMin;
  std::vector<Double_t> fParMax;
  std::vector<Double_t> fSave;
  Double_t fMaximum = -1111;
  Double_t fMinimum = -1111;
  TObject* fParent = nullptr;  // not streamed
  Bool_t fInList = false;      // in the list of functions
  std::function<Double_t(Double_t*, Double_t*)> fCallable;  // not streamed
  std::vector<Double_t> fIntegral;                          // GetRandom's cumulative integral (not streamed)
  Double_t fIntegralMin = 0, fIntegralMax = 0;
};

#endif
