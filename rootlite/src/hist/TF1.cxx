#include "TF1.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <gsl/gsl_min.h>
#include <gsl/gsl_roots.h>

#include "TH1.h"
#include "TMath.h"
#include "TRandom.h"
#include "bytes/Buffer.h"
#include "objects/ObjectIO.h"

RL_CLASS_IMPL(TF1, TFormula, 7)

namespace {
rootlite::ClassRegistrar<TF1> gRegTF1("TF1");

// The functions created with a formula, by name (ROOT: gROOT's list of functions).
// Never destroyed: functions may outlive static destruction, as in ROOT.
std::vector<TF1*>& FunctionList() {
  static auto* list = new std::vector<TF1*>;
  return *list;
}

// A vector<double> member (object-wise STL: byte count, version, n, values).
void ReadDoubleVector(rootlite::RBuffer& b, std::vector<Double_t>& v, const char* what) {
  auto h = b.ReadVersion(what);
  Int_t n = b.ReadI32();
  if (n < 0 || static_cast<size_t>(n) > b.remaining() / 8)
    rootlite::ThrowFormat("%s declares %d values, more than its record holds", what, n);
  v.resize(n);
  b.ReadArray(v.data(), n);
  b.CheckByteCount(h, what);
}
}  // namespace

TF1::TF1() {
  fLineColor = 2;
  fLineWidth = 2;
  fFillColor = 19;
  fFillStyle = 0;
}

TF1::TF1(const char* name, const char* formula, Double_t xmin, Double_t xmax) : TF1(name, formula, xmin, xmax, 1, 0) {}

TF1::TF1(const char* name, const char* formula, Double_t xmin, Double_t xmax, Int_t maxdim, int)
    : TFormula(name, formula) {
  if (xmin < xmax) {
    fXmin = xmin;
    fXmax = xmax;
  } else {
    fXmin = xmax;
    fXmax = xmin;
  }
  InitArrays();
  fLineColor = 2;
  fLineStyle = 1;
  fLineWidth = 2;
  fFillColor = 19;
  fFillStyle = 0;
  if (IsValid() && fNdim > maxdim) {
    Error("TF1", "function: %s/%s has %d dimensions instead of %d", GetName(), formula ? formula : "", fNdim, maxdim);
    MakeZombie();
    fValid = false;
  }
  if (IsValid()) {
    auto& list = FunctionList();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](TF1* f) {
                                if (std::strcmp(f->GetName(), GetName()) != 0) return false;
                                f->fInList = false;
                                return true;
                              }),
               list.end());
    list.push_back(this);
    fInList = true;
  }
}

TF1::TF1(const char* name, std::function<Double_t(Double_t*, Double_t*)> f, Double_t xmin, Double_t xmax,
         Int_t npar, Int_t ndim, int) {
  SetName(name);
  SetTitle(name);
  fXmin = std::min(xmin, xmax);
  fXmax = std::max(xmin, xmax);
  fLineColor = 2;
  fLineStyle = 1;
  fLineWidth = 2;
  fFillColor = 19;
  fFillStyle = 0;
  fType = 1;  // ROOT's type of a compiled C++ function
  if (npar < 0 || ndim < 1 || ndim > 4) {
    Error("TF1", "function %s: %d parameters and %d dimensions are invalid", GetName(), npar, ndim);
    MakeZombie();
    return;
  }
  fNpar = npar;
  fNdim = ndim;
  fParams.assign(npar, 0.);
  fNames.assign(npar, "");
  fCallable = std::move(f);
  fValid = static_cast<bool>(fCallable);
  InitArrays();
}

Double_t TF1::EvalPar(const Double_t* x, const Double_t* params) const {
  if (fCallable) {
    const Double_t* p = params ? params : fParams.data();
    return fCallable(const_cast<Double_t*>(x), const_cast<Double_t*>(p));
  }
  return TFormula::EvalPar(x, params);
}

TF1::TF1(const TF1& other) : TFormula(other), TAttLine(other), TAttFill(other), TAttMarker(other) { CopyFrom(other); }

TF1& TF1::operator=(const TF1& other) {
  if (this == &other) return *this;
  TFormula::operator=(other);
  TAttLine::operator=(other);
  TAttFill::operator=(other);
  TAttMarker::operator=(other);
  CopyFrom(other);
  return *this;
}

void TF1::CopyFrom(const TF1& other) {
  fXmin = other.fXmin;
  fXmax = other.fXmax;
  fNpx = other.fNpx;
  fType = other.fType;
  fNpfits = other.fNpfits;
  fNDF = other.fNDF;
  fChisquare = other.fChisquare;
  fParErrors = other.fParErrors;
  fParMin = other.fParMin;
  fParMax = other.fParMax;
  fSave = other.fSave;
  fMaximum = other.fMaximum;
  fMinimum = other.fMinimum;
  fParent = other.fParent;
  fCallable = other.fCallable;
  fIntegral.clear();
}

TF1::~TF1() {
  if (fInList) {
    auto& list = FunctionList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  if (fParent) fParent->RecursiveRemove(this);
}

TF1* TF1::GetFunction(const char* name) {
  if (!name) return nullptr;
  auto& list = FunctionList();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (std::strcmp((*it)->GetName(), name) == 0) return *it;
  return nullptr;
}

void TF1::InitArrays() {
  fParErrors.assign(fNpar, 0.);
  fParMin.assign(fNpar, 0.);
  fParMax.assign(fNpar, 0.);
}

Double_t TF1::Eval(Double_t x, Double_t y, Double_t z, Double_t t) const { return TFormula::Eval(x, y, z, t); }

void TF1::SetRange(Double_t xmin, Double_t xmax) {
  fXmin = xmin;
  fXmax = xmax;
}

void TF1::GetRange(Double_t& xmin, Double_t& xmax) const {
  xmin = fXmin;
  xmax = fXmax;
}

void TF1::GetRange(Double_t& xmin, Double_t& ymin, Double_t& zmin, Double_t& xmax, Double_t& ymax,
                   Double_t& zmax) const {
  xmin = fXmin;
  xmax = fXmax;
  ymin = ymax = zmin = zmax = 0;
}

void TF1::SetNpx(Int_t npx) {
  if (npx < 4) {
    Warning("SetNpx", "Number of points must be >=4 && <= 10000000, fNpx set to 4");
    npx = 4;
  } else if (npx > 10000000) {
    Warning("SetNpx", "Number of points must be >=4 && <= 10000000, fNpx set to 10000000");
    npx = 10000000;
  }
  fNpx = npx;
}

Double_t TF1::GetParError(Int_t ipar) const {
  if (ipar < 0 || ipar > fNpar - 1 || ipar >= static_cast<Int_t>(fParErrors.size())) return 0;
  return fParErrors[ipar];
}

void TF1::SetParError(Int_t ipar, Double_t error) {
  if (ipar < 0 || ipar > fNpar - 1) return;
  if (static_cast<Int_t>(fParErrors.size()) < fNpar) fParErrors.resize(fNpar);
  fParErrors[ipar] = error;
}

void TF1::SetParErrors(const Double_t* errors) {
  if (!errors) return;
  fParErrors.assign(errors, errors + fNpar);
}

void TF1::GetParLimits(Int_t ipar, Double_t& parmin, Double_t& parmax) const {
  parmin = parmax = 0;
  if (ipar < 0 || ipar > fNpar - 1) return;
  if (ipar < static_cast<Int_t>(fParMin.size())) parmin = fParMin[ipar];
  if (ipar < static_cast<Int_t>(fParMax.size())) parmax = fParMax[ipar];
}

void TF1::SetParLimits(Int_t ipar, Double_t parmin, Double_t parmax) {
  if (ipar < 0 || ipar > fNpar - 1) return;
  if (static_cast<Int_t>(fParMin.size()) < fNpar) fParMin.resize(fNpar);
  if (static_cast<Int_t>(fParMax.size()) < fNpar) fParMax.resize(fNpar);
  fParMin[ipar] = parmin;
  fParMax[ipar] = parmax;
}

void TF1::FixParameter(Int_t ipar, Double_t value) {
  if (ipar < 0 || ipar > fNpar - 1) return;
  SetParameter(ipar, value);
  if (value != 0)
    SetParLimits(ipar, value, value);
  else
    SetParLimits(ipar, 1, 0);
}

void TF1::ReleaseParameter(Int_t ipar) { SetParLimits(ipar, 0, 0); }

Int_t TF1::GetNumberFreeParameters() const {
  Int_t nfree = 0;
  for (Int_t i = 0; i < fNpar; ++i) {
    Double_t lo, hi;
    GetParLimits(i, lo, hi);
    bool fixed = (lo != 0 || hi != 0) && lo >= hi;
    if (!fixed) ++nfree;
  }
  return nfree;
}

Double_t TF1::GetProb() const {
  const Int_t ndf = GetNDF();
  return ndf > 0 ? TMath::Prob(fChisquare, ndf) : 0;
}

Int_t TF1::GetNDF() const {
  if (fNDF == 0 && fNpfits > fNpar) return fNpfits - fNpar;
  return fNDF;
}

void TF1::Save(Double_t xmin, Double_t xmax, Double_t, Double_t, Double_t, Double_t) {
  fSave.clear();
  if (auto* h = dynamic_cast<TH1*>(fParent)) {
    // a range of more than a factor fNpx: sample at the parent's bin centres
    if (xmin > 0 && xmax > 0 && std::log10(xmax / xmin) > std::log10(static_cast<Double_t>(fNpx))) {
      Int_t bin1 = h->GetXaxis()->FindBin(xmin);
      Int_t bin2 = h->GetXaxis()->FindBin(xmax);
      Int_t nsave = bin2 - bin1 + 4;
      fSave.assign(nsave, 0.);
      for (Int_t i = bin1; i <= bin2; ++i) fSave[i - bin1] = Eval(h->GetXaxis()->GetBinCenter(i));
      fSave[nsave - 3] = xmin;
      fSave[nsave - 2] = xmax;
      fSave[nsave - 1] = xmax;
      return;
    }
  }
  Int_t nsave = fNpx + 3;
  if (nsave <= 3) return;
  Double_t dx = (xmax - xmin) / fNpx;
  if (dx <= 0) {
    dx = (fXmax - fXmin) / fNpx;
    nsave--;
    xmin = fXmin + 0.5 * dx;
    xmax = fXmax - 0.5 * dx;
  }
  fSave.assign(nsave, 0.);
  for (Int_t i = 0; i <= fNpx; ++i) fSave[i] = Eval(xmin + dx * i);
  fSave[fNpx + 1] = xmin;
  // with a degenerate range ROOT stores xmax one place beyond its array; it is not kept
  if (fNpx + 2 < nsave) fSave[fNpx + 2] = xmax;
}

// Numerical analysis

namespace {
// GSL calls back with this: the function at x with its stored parameters, plus an offset
// and sign (GetX solves f - fy; the minimiser minimises -f for a maximum).
struct Callback {
  const TF1* f;
  double offset = 0, sign = 1;
  static double Call(double x, void* self) {
    auto* c = static_cast<Callback*>(self);
    return c->sign * (c->f->Eval(x) - c->offset);
  }
};

// The interval [a, b], or the function's range when a >= b.
void RangeOr(const TF1& f, double& a, double& b) {
  if (a >= b) {
    a = f.GetXmin();
    b = f.GetXmax();
  }
}

// No GSL error handler aborts the process; errors come back as status codes.
struct GslQuiet {
  gsl_error_handler_t* old;
  GslQuiet() : old(gsl_set_error_handler_off()) {}
  ~GslQuiet() { gsl_set_error_handler(old); }
};
}  // namespace

Double_t TF1::Integral(Double_t a, Double_t b, Double_t epsrel) const {
  if (a == b) return 0;
  if (a > b) return -Integral(b, a, epsrel);
  Callback c{this};
  gsl_function fn{&Callback::Call, &c};
  GslQuiet quiet;
  constexpr size_t kLimit = 1000;
  gsl_integration_workspace* w = gsl_integration_workspace_alloc(kLimit);
  double result = 0, abserr = 0;
  int status = gsl_integration_qags(&fn, a, b, 1e-12, std::max(epsrel, 1e-14), kLimit, w, &result, &abserr);
  gsl_integration_workspace_free(w);
  if (status != GSL_SUCCESS && status != GSL_EROUND)
    Warning("Integral", "function %s over [%g, %g]: %s (estimated error %g)", GetName(), a, b, gsl_strerror(status),
            abserr);
  return result;
}

Double_t TF1::Derivative(Double_t x, Double_t* params, Double_t eps) const {
  // Richardson's extrapolation of central differences, as ROOT's TF1::Derivative
  double h = eps * std::fabs(fXmax - fXmin);
  if (!(h > 0)) h = eps > 0 ? eps : 0.001;
  double xx[4] = {0, 0, 0, 0};
  auto f = [&](double v) {
    xx[0] = v;
    return EvalPar(xx, params);
  };
  double d0 = f(x + h) - f(x - h);
  double d2 = f(x + h / 2) - f(x - h / 2);
  return (4. / 3. * d2 - d0 / 6.) / h;
}

Double_t TF1::GetX(Double_t fy, Double_t xmin, Double_t xmax, Double_t epsilon, Int_t maxiter, Bool_t) const {
  RangeOr(*this, xmin, xmax);
  // the first sign change on the grid
  const int n = std::max(fNpx, 4);
  const double dx = (xmax - xmin) / n;
  double a = xmin, fa = Eval(a) - fy;
  if (fa == 0) return a;
  for (int i = 1; i <= n; ++i) {
    double b = i == n ? xmax : xmin + i * dx;
    double fb = Eval(b) - fy;
    if (fb == 0) return b;
    if ((fa < 0) != (fb < 0) && std::isfinite(fa) && std::isfinite(fb)) {
      Callback c{this, fy, 1};
      gsl_function fn{&Callback::Call, &c};
      GslQuiet quiet;
      gsl_root_fsolver* s = gsl_root_fsolver_alloc(gsl_root_fsolver_brent);
      gsl_root_fsolver_set(s, &fn, a, b);
      double x = 0.5 * (a + b);
      for (int it = 0; it < maxiter; ++it) {
        if (gsl_root_fsolver_iterate(s) != GSL_SUCCESS) break;
        x = gsl_root_fsolver_root(s);
        if (gsl_root_test_interval(gsl_root_fsolver_x_lower(s), gsl_root_fsolver_x_upper(s), epsilon, 0) == GSL_SUCCESS)
          break;
      }
      gsl_root_fsolver_free(s);
      return x;
    }
    a = b;
    fa = fb;
  }
  return std::numeric_limits<Double_t>::quiet_NaN();
}

Double_t TF1::Extremum(Double_t xmin, Double_t xmax, Double_t epsilon, Int_t maxiter, bool maximum, bool wantX) const {
  RangeOr(*this, xmin, xmax);
  const double sign = maximum ? -1 : 1;
  // the best point of the grid, then Brent's minimisation around it
  const int n = std::max(fNpx, 4);
  const double dx = (xmax - xmin) / n;
  int best = 0;
  double fbest = std::numeric_limits<double>::infinity();
  for (int i = 0; i <= n; ++i) {
    double v = sign * Eval(xmin + i * dx);
    if (v < fbest) {
      fbest = v;
      best = i;
    }
  }
  double x = xmin + best * dx;
  double lo = std::max(xmin, x - dx), hi = std::min(xmax, x + dx);
  if (best > 0 && best < n) {
    Callback c{this, 0, sign};
    gsl_function fn{&Callback::Call, &c};
    GslQuiet quiet;
    gsl_min_fminimizer* s = gsl_min_fminimizer_alloc(gsl_min_fminimizer_brent);
    if (gsl_min_fminimizer_set_with_values(s, &fn, x, fbest, lo, sign * Eval(lo), hi, sign * Eval(hi)) ==
        GSL_SUCCESS) {
      for (int it = 0; it < maxiter; ++it) {
        if (gsl_min_fminimizer_iterate(s) != GSL_SUCCESS) break;
        x = gsl_min_fminimizer_x_minimum(s);
        if (gsl_min_test_interval(gsl_min_fminimizer_x_lower(s), gsl_min_fminimizer_x_upper(s), epsilon, 0) ==
            GSL_SUCCESS)
          break;
      }
    }
    gsl_min_fminimizer_free(s);
  }
  return wantX ? x : Eval(x);
}

Double_t TF1::GetMaximum(Double_t xmin, Double_t xmax, Double_t epsilon, Int_t maxiter, Bool_t) const {
  return Extremum(xmin, xmax, epsilon, maxiter, true, false);
}
Double_t TF1::GetMinimum(Double_t xmin, Double_t xmax, Double_t epsilon, Int_t maxiter, Bool_t) const {
  return Extremum(xmin, xmax, epsilon, maxiter, false, false);
}
Double_t TF1::GetMaximumX(Double_t xmin, Double_t xmax, Double_t epsilon, Int_t maxiter, Bool_t) const {
  return Extremum(xmin, xmax, epsilon, maxiter, true, true);
}
Double_t TF1::GetMinimumX(Double_t xmin, Double_t xmax, Double_t epsilon, Int_t maxiter, Bool_t) const {
  return Extremum(xmin, xmax, epsilon, maxiter, false, true);
}

Double_t TF1::GetRandom(Double_t xmin, Double_t xmax) {
  const int n = std::max(fNpx, 4);
  if (fIntegral.size() != static_cast<size_t>(n + 1) || fIntegralMin != fXmin || fIntegralMax != fXmax) {
    fIntegral.assign(n + 1, 0.);
    const double dx = (fXmax - fXmin) / n;
    for (int i = 0; i < n; ++i) {
      double v = Integral(fXmin + i * dx, fXmin + (i + 1) * dx, 1e-8);
      if (v < 0) {
        Error("GetRandom", "function %s is negative over [%g, %g]", GetName(), fXmin + i * dx, fXmin + (i + 1) * dx);
        fIntegral.clear();
        return 0;
      }
      fIntegral[i + 1] = fIntegral[i] + v;
    }
    if (!(fIntegral[n] > 0)) {
      Error("GetRandom", "function %s has a zero integral over its range", GetName());
      fIntegral.clear();
      return 0;
    }
    for (auto& v : fIntegral) v /= fIntegral[n];
    fIntegralMin = fXmin;
    fIntegralMax = fXmax;
  }
  const double dx = (fXmax - fXmin) / n;
  for (int tries = 0; tries < 1000; ++tries) {
    double r = gRandom->Rndm();
    int bin = static_cast<int>(std::upper_bound(fIntegral.begin(), fIntegral.end(), r) - fIntegral.begin()) - 1;
    bin = std::clamp(bin, 0, n - 1);
    double w = fIntegral[bin + 1] - fIntegral[bin];
    double x = fXmin + dx * (bin + (w > 0 ? (r - fIntegral[bin]) / w : 0.5));
    if (xmin >= xmax || (x >= xmin && x <= xmax)) return x;
  }
  return 0.5 * (xmin + xmax);
}

TObject* TF1::Clone(const char* newname) const {
  auto* f = new TF1(*this);
  f->fParent = nullptr;
  if (newname && *newname) f->SetName(newname);
  return f;
}

void TF1::Print(Option_t* option) const { TFormula::Print(option); }

// Streaming

void TF1::ReadV7(rootlite::RBuffer& b, const rootlite::VersionHeader&) {
  auto hf = b.ReadVersion("TFormula");
  if (hf.version != 8) rootlite::ThrowFormat("TF1 version 7 with TFormula version %d is not supported", hf.version);
  ReadFormulaV8(b, hf.version);
  b.CheckByteCount(hf, "TFormula");
  ReadAttLine(b);
  ReadAttFill(b);
  ReadAttMarker(b);
  fXmin = b.ReadF64();
  fXmax = b.ReadF64();
  fNpx = b.ReadI32();
  fType = b.ReadI32();
  fNpfits = b.ReadI32();
  fNDF = b.ReadI32();
  Int_t nsave = b.ReadI32();
  fChisquare = b.ReadF64();
  auto counted = [&b, this](std::vector<Double_t>& v, Int_t n, const char* what, bool zeros) {
    v.clear();
    if (!b.ReadU8()) {
      if (zeros) v.assign(n > 0 ? n : 0, 0.);
      return;
    }
    if (n < 0 || static_cast<size_t>(n) > b.remaining() / 8)
      rootlite::ThrowFormat("function %s: %s declares %d values, more than its record holds", GetName(), what, n);
    v.resize(n);
    b.ReadArray(v.data(), n);
  };
  counted(fParErrors, fNpar, "fParErrors", true);
  counted(fParMin, fNpar, "fParMin", true);
  counted(fParMax, fNpar, "fParMax", true);
  counted(fSave, nsave, "fSave", false);
  fMaximum = b.ReadF64();
  fMinimum = b.ReadF64();
}

void TF1::ReadRoot6(rootlite::RBuffer& b, const rootlite::VersionHeader&) {
  // TF1 v9 (ROOT 6.04) and, assumed alike at their start, later versions:
  // TNamed, attributes, fXmin, fXmax, fNpar, fNdim, fNpx, fType, fNpfits, fNDF,
  // fChisquare, fMinimum, fMaximum, fParErrors, fParMin, fParMax, fSave (vector<double>),
  // fNormalized, fNormIntegral, fFormula (TFormula*), fParams (TF1Parameters*), ...
  ReadAttLine(b);
  ReadAttFill(b);
  ReadAttMarker(b);
  fXmin = b.ReadF64();
  fXmax = b.ReadF64();
  Int_t npar = b.ReadI32();
  Int_t ndim = b.ReadI32();
  fNpx = b.ReadI32();
  fType = b.ReadI32();
  fNpfits = b.ReadI32();
  fNDF = b.ReadI32();
  fChisquare = b.ReadF64();
  fMinimum = b.ReadF64();
  fMaximum = b.ReadF64();
  ReadDoubleVector(b, fParErrors, "TF1::fParErrors");
  ReadDoubleVector(b, fParMin, "TF1::fParMin");
  ReadDoubleVector(b, fParMax, "TF1::fParMax");
  ReadDoubleVector(b, fSave, "TF1::fSave");
  b.ReadBool();   // fNormalized
  b.ReadF64();    // fNormIntegral
  if (npar < 0 || static_cast<size_t>(npar) > b.size()) rootlite::ThrowFormat("function %s has %d parameters", GetName(), npar);
  // fFormula: only its expression (its title) is taken
  auto hf = rootlite::ReadPointerHead(b);
  if (hf.kind == rootlite::PointerHead::kObject) {
    b.ObjectMap()[hf.mapKey()] = nullptr;
    b.SetPos(hf.end);
  }
  // fParams: parameter values and names
  std::vector<Double_t> params;
  std::vector<std::string> names;
  auto hp = rootlite::ReadPointerHead(b);
  if (hp.kind == rootlite::PointerHead::kObject) {
    b.ObjectMap()[hp.mapKey()] = nullptr;
    if (hp.className == "TF1Parameters") {
      auto h = b.ReadVersion("TF1Parameters");
      ReadDoubleVector(b, params, "TF1Parameters::fParameters");
      auto hn = b.ReadVersion("TF1Parameters::fParNames");
      Int_t n = b.ReadI32();
      if (n < 0 || static_cast<size_t>(n) > b.remaining())
        rootlite::ThrowFormat("function %s declares %d parameter names", GetName(), n);
      for (Int_t i = 0; i < n; ++i) names.push_back(b.ReadTString());
      b.CheckByteCount(hn, "TF1Parameters::fParNames");
      b.CheckByteCount(h, "TF1Parameters");
    }
    b.SetPos(hp.end);
  }
  // Rebuild the ROOT 5 form from the title (the formula) where it is the Gaussian.
  std::vector<Double_t> errors = fParErrors, pmin = fParMin, pmax = fParMax;
  if (DoCompile("", kFALSE) != 0) {
    fNpar = npar;
    fNdim = ndim;
  }
  fParams = params;
  fParams.resize(fNpar, 0.);
  if (!names.empty()) {
    fNames = names;
    fNames.resize(fNpar);
  }
  fParErrors = errors;
  fParMin = pmin;
  fParMax = pmax;
  fParErrors.resize(fNpar, 0.);
  fParMin.resize(fNpar, 0.);
  fParMax.resize(fNpar, 0.);
}

void TF1::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TF1");
  if (h.version == 7) {
    ReadV7(b, h);
    b.CheckByteCount(h, "TF1");
    return;
  }
  if (h.version >= 9) {
    TNamed::ReadStreamer(b);
    try {
      ReadRoot6(b, h);
    } catch (const rootlite::FormatError&) {
      // a layout not known here: keep name and title, leave the rest
      fValid = false;
      fGausOffset = -1;
      if (!h.hasByteCount) throw;
    }
    if (h.hasByteCount) b.SetPos(h.end());
    return;
  }
  // Older layouts: only what the TFormula base gives (name and title).
  if (!h.hasByteCount) rootlite::ThrowFormat("TF1 version %d without a byte count cannot be skipped", h.version);
  try {
    TFormula::ReadStreamer(b);
  } catch (const rootlite::FormatError&) {
  }
  fValid = false;
  fGausOffset = -1;
  b.SetPos(h.end());
}

void TF1::WriteStreamer(rootlite::WBuffer& b) const { WriteV7(b); }

void TF1::WriteV7(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(7);
  WriteFormulaV8(b);
  WriteAttLine(b);
  WriteAttFill(b);
  WriteAttMarker(b);
  b.WriteF64(fXmin);
  b.WriteF64(fXmax);
  b.WriteI32(fNpx);
  b.WriteI32(fType);
  b.WriteI32(fNpfits);
  b.WriteI32(fNDF);
  const Int_t nsave = static_cast<Int_t>(fSave.size());
  b.WriteI32(nsave);
  b.WriteF64(fChisquare);
  auto counted = [&b](const std::vector<Double_t>& v, Int_t n) {
    if (n <= 0 || static_cast<Int_t>(v.size()) < n) {
      b.WriteU8(0);
      return;
    }
    b.WriteU8(1);
    b.WriteArray(v.data(), n);
  };
  counted(fParErrors, fNpar);
  counted(fParMin, fNpar);
  counted(fParMax, fNpar);
  counted(fSave, nsave);
  b.WriteF64(fMaximum);
  b.WriteF64(fMinimum);
  b.SetByteCount(c);
}
