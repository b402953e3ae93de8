// TH1::Fit: ROOT 5.34's default chi-square fit of a histogram (HFitImpl.cxx,
// HFitInterface.cxx, DataRange.cxx), with the minimisation done by rootlite::fit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TF1.h"
#include "TFitResult.h"
#include "TFitResultPtr.h"
#include "TError.h"
#include "TH1.h"
#include "fit/Fit.h"

namespace {

struct FitOptions {
  int quiet = 0, verbose = 0, w1 = 0, like = 0, errors = 0, more = 0, range = 0, nostore = 0, nograph = 0, plus = 0,
      integral = 0, bound = 0, user = 0, gradient = 0;
};

// TH1::FitOptionsMake
FitOptions ParseOptions(const char* option) {
  FitOptions o;
  std::string opt = option ? option : "";
  for (auto& c : opt) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto has = [&opt](const char* s) { return opt.find(s) != std::string::npos; };
  if (has("Q")) o.quiet = 1;
  if (has("V")) {
    o.verbose = 1;
    o.quiet = 0;
  }
  if (has("W")) o.w1 = 1;
  if (has("WW")) o.w1 = 2;
  if (has("L")) {
    o.like = 1;
    if (has("W")) {
      o.like = 2;
      o.w1 = 0;
    }
  }
  if (has("E")) o.errors = 1;
  if (has("M")) o.more = 1;
  if (has("R")) o.range = 1;
  if (has("G")) o.gradient = 1;
  if (has("N")) o.nostore = 1;
  if (has("0")) o.nograph = 1;
  if (has("+")) o.plus = 1;
  if (has("I")) o.integral = 1;
  if (has("B")) o.bound = 1;
  if (has("U")) {
    o.user = 1;
    o.like = 0;
  }
  return o;
}

// HFitInterface::ExamineRange: the bins whose centres lie inside [xlow, xhigh],
// never the underflow or overflow.
void ExamineRange(const TAxis* axis, double xlow, double xhigh, int& first, int& last) {
  int ilow = axis->FindBin(xlow);
  int ihigh = axis->FindBin(xhigh);
  if (ilow > last || ihigh < first)
    ::Warning("ROOT::Fit::FillData", "fit range is outside histogram range, no fit data for %s", axis->GetName());
  first = std::min(std::max(ilow, first), last + 1);
  last = std::max(std::min(ihigh, last), first - 1);
  if (first < last) {
    if (axis->GetBinCenter(first) < xlow) first++;
    if (axis->GetBinCenter(last) > xhigh) last--;
  }
}

// ROOT::Fit::InitGaus: seeds (and the width limits) of the built-in "gaus".
void InitGaus(const std::vector<rootlite::fit::Point>& data, TF1* f1) {
  const double sqrtpi = 2.506628;
  const size_t n = data.size();
  if (n == 0) return;
  double sumx = 0, sumx2 = 0, allcha = 0, valmax = 0;
  double rangex = data[n - 1].x - data[0].x;
  double binwidth = rangex > 0 ? rangex : 1;
  double x0 = 0;
  for (size_t i = 0; i < n; ++i) {
    double x = data[i].x, val = data[i].y;
    sumx += val * x;
    sumx2 += val * x * x;
    allcha += val;
    if (val > valmax) valmax = val;
    if (i > 0 && x - x0 < binwidth) binwidth = x - x0;
    x0 = x;
  }
  if (allcha <= 0) return;
  double mean = sumx / allcha;
  double rms = sumx2 / allcha - mean * mean;
  rms = rms > 0 ? std::sqrt(rms) : binwidth * n / 4;
  double constant = 0.5 * (valmax + binwidth * allcha / (sqrtpi * rms));
  f1->SetParameter(0, constant);
  f1->SetParameter(1, mean);
  f1->SetParameter(2, rms);
  f1->SetParLimits(2, 0, 10 * rms);
}

// ROOT::Fit::InitExpo: the exponential through the first and the last point.
void InitExpo(const std::vector<rootlite::fit::Point>& data, TF1* f1) {
  if (data.empty()) return;
  double xmin = data.front().x, vmin = data.front().y, xmax = xmin, vmax = vmin;
  for (const auto& pt : data) {
    if (pt.x < xmin) {
      xmin = pt.x;
      vmin = pt.y;
    } else if (pt.x > xmax) {
      xmax = pt.x;
      vmax = pt.y;
    }
  }
  if (vmin <= 0 && vmax > 0)
    vmin = vmax;
  else if (vmax <= 0 && vmin > 0)
    vmax = vmin;
  else if (vmin <= 0 && vmax <= 0)
    vmin = vmax = 1;
  double slope = xmax > xmin ? std::log(vmax / vmin) / (xmax - xmin) : 0;
  f1->SetParameters(std::log(vmin) - slope * xmin, slope);
}

// A compiled formula or callable as a fit model: derivatives in the parameters by
// finite differences (five-point first derivatives, central second derivatives) with
// steps h_i = 1e-4 (|p_i| + 1e-4). The minimum is where the gradient vanishes, so its
// accuracy is that of the first derivatives (O(h^4)); the Hessian only steers the
// Newton steps (the covariance comes from chi2 differences, as HESSE's).
class FunctionModel final : public rootlite::fit::Model {
 public:
  explicit FunctionModel(const TF1& f) : fF(f), fNpar(f.GetNpar()), fWork(fNpar), fName(f.GetTitle()) {
    for (size_t i = 0; i < fNpar; ++i) fNames.push_back(f.GetParName(static_cast<Int_t>(i)));
  }
  std::size_t NPar() const override { return fNpar; }
  std::string_view Name() const override { return fName; }
  std::string_view ParName(std::size_t i) const override { return fNames[i]; }
  bool InDomain(const double*) const override { return true; }
  double Evaluate(double x, const double* p, double* grad, double* hess) const override {
    double* q = fWork.data();
    std::copy(p, p + fNpar, q);
    const double xx[4] = {x, 0, 0, 0};
    auto f = [&]() { return fF.EvalPar(xx, q); };
    const double f0 = f();
    if (!grad && !hess) return f0;
    for (size_t i = 0; i < fNpar; ++i) {
      const double hi = 1e-4 * (std::fabs(p[i]) + 1e-4);
      q[i] = p[i] + hi;
      const double fp = f();
      q[i] = p[i] - hi;
      const double fm = f();
      if (grad) {
        q[i] = p[i] + 2 * hi;
        const double fp2 = f();
        q[i] = p[i] - 2 * hi;
        const double fm2 = f();
        grad[i] = (8 * (fp - fm) - (fp2 - fm2)) / (12 * hi);
      }
      if (hess) hess[i * fNpar + i] = (fp - 2 * f0 + fm) / (hi * hi);
      q[i] = p[i];
      if (!hess) continue;
      for (size_t j = 0; j < i; ++j) {
        const double hj = 1e-4 * (std::fabs(p[j]) + 1e-4);
        double v = 0;
        for (int si : {1, -1})
          for (int sj : {1, -1}) {
            q[i] = p[i] + si * hi;
            q[j] = p[j] + sj * hj;
            v += si * sj * f();
          }
        q[i] = p[i];
        q[j] = p[j];
        hess[i * fNpar + j] = hess[j * fNpar + i] = v / (4 * hi * hj);
      }
    }
    return f0;
  }

 private:
  const TF1& fF;
  size_t fNpar;
  mutable std::vector<double> fWork;
  std::string fName;
  std::vector<std::string> fNames;
};

// A model over the free parameters of another: the fixed ones keep their values.
class FreeParameters final : public rootlite::fit::Model {
 public:
  FreeParameters(const rootlite::fit::Model& inner, std::vector<double> full, std::vector<size_t> free)
      : fInner(inner), fFull(std::move(full)), fFree(std::move(free)), fGrad(fFull.size()),
        fHess(fFull.size() * fFull.size()) {}
  std::size_t NPar() const override { return fFree.size(); }
  std::string_view Name() const override { return fInner.Name(); }
  std::string_view ParName(std::size_t i) const override { return fInner.ParName(fFree[i]); }
  bool InDomain(const double* p) const override { return fInner.InDomain(Full(p)); }
  double Evaluate(double x, const double* p, double* grad, double* hess) const override {
    const size_t n = fFull.size(), m = fFree.size();
    double v = fInner.Evaluate(x, Full(p), grad ? fGrad.data() : nullptr, hess ? fHess.data() : nullptr);
    for (size_t i = 0; i < m; ++i) {
      if (grad) grad[i] = fGrad[fFree[i]];
      if (hess)
        for (size_t j = 0; j < m; ++j) hess[i * m + j] = fHess[fFree[i] * n + fFree[j]];
    }
    return v;
  }
  const double* Full(const double* p) const {
    for (size_t i = 0; i < fFree.size(); ++i) fFull[fFree[i]] = p[i];
    return fFull.data();
  }

 private:
  const rootlite::fit::Model& fInner;
  mutable std::vector<double> fFull;
  std::vector<size_t> fFree;
  mutable std::vector<double> fGrad, fHess;
};

// Fits the free parameters of model (those of f1 not fixed); the result holds all of
// them, the fixed ones with zero errors and covariance.
rootlite::fit::Result FitFree(const rootlite::fit::Model& model, const TF1& f1,
                              const std::vector<rootlite::fit::Point>& points, const std::vector<double>& init) {
  std::vector<size_t> free;
  for (Int_t i = 0; i < f1.GetNpar(); ++i) {
    Double_t lo, hi;
    f1.GetParLimits(i, lo, hi);
    if (!((lo != 0 || hi != 0) && lo >= hi)) free.push_back(i);
  }
  if (free.size() == init.size()) return rootlite::fit::Chi2Fit(model, points, init);
  std::vector<double> freeInit;
  for (size_t i : free) freeInit.push_back(init[i]);
  const FreeParameters reduced(model, init, free);
  rootlite::fit::Result r = rootlite::fit::Chi2Fit(reduced, points, freeInit);
  const size_t n = init.size(), m = free.size();
  std::vector<double> params = init, errors(n, 0.), cov(n * n, 0.);
  for (size_t i = 0; i < m && i < r.params.size(); ++i) {
    params[free[i]] = r.params[i];
    errors[free[i]] = r.errors.size() > i ? r.errors[i] : 0;
    for (size_t j = 0; j < m && r.covariance.size() == m * m; ++j) cov[free[i] * n + free[j]] = r.covariance[i * m + j];
  }
  r.params = params;
  r.errors = errors;
  r.covariance = cov;
  return r;
}

// HFit::CheckFitFunction, and what this fit supports. Returns 0, or the (negative) result of Fit.
int CheckFitFunction(TF1* f1, int dimension, const FitOptions& fo, Option_t* option) {
  if (!f1) {
    ::Error("Fit", "function may not be null pointer");
    return -1;
  }
  if (f1->IsZombie()) {
    ::Error("Fit", "function is zombie");
    return -2;
  }
  if (f1->GetNpar() <= 0) {
    ::Error("Fit", "function %s has illegal number of parameters = %d", f1->GetName(), f1->GetNpar());
    return -3;
  }
  if (f1->GetNdim() > dimension) {
    ::Error("Fit", "function %s dimension, %d, is greater than fit object dimension, %d", f1->GetName(),
          f1->GetNdim(), dimension);
    return -4;
  }
  if (dimension != 1) {
    ::Error("Fit", "fits of %d-dimensional histograms are not supported", dimension);
    return -4;
  }
  if (!f1->IsValid() || (f1->IsGaus() && f1->GetNpar() != 3)) {
    ::Error("Fit", "function %s (%s) cannot be evaluated", f1->GetName(), f1->GetTitle());
    return -2;
  }
  if (fo.like || fo.integral || fo.user) {
    ::Error("Fit", "option \"%s\": only the least-squares fit (no L, I or U) is supported", option);
    return -1;
  }
  if (f1->GetNumberFreeParameters() == 0) {
    ::Error("Fit", "function %s: all parameters are fixed", f1->GetName());
    return -1;
  }
  return 0;
}

struct FitRange {
  bool set = false;
  double min = 0, max = 0;
};

// The fit range: explicit, else the function's with option R. An empty range
// (xmin >= xmax) is no range at all (ROOT's DataRange::AddRange ignores it).
FitRange GetFitRange(TF1* f1, const FitOptions& fo, double xxmin, double xxmax) {
  FitRange r;
  if (xxmin < xxmax) r = {true, xxmin, xxmax};
  if (fo.range && !r.set) {
    Double_t fxmin, fxmax;
    f1->GetRange(fxmin, fxmax);
    if (fxmin < fxmax) r = {true, fxmin, fxmax};
  }
  return r;
}

// ROOT::Fit::FillData: the bins of the axis range, restricted to the fit range;
// bins with zero error are left out (option W sets errors to 1, WW keeps empty bins).
std::vector<rootlite::fit::Point> FillData(const TH1& h, const FitRange& range, const FitOptions& fo) {
  const TAxis& axis = *h.GetXaxis();
  int first = axis.GetFirst();
  int last = axis.GetLast();
  if (range.set) ExamineRange(&axis, range.min, range.max, first, last);
  std::vector<rootlite::fit::Point> points;
  points.reserve(last >= first ? last - first + 1 : 0);
  for (int bin = first; bin <= last; ++bin) {
    double x = axis.GetBinCenter(bin);
    double value = h.GetBinContent(bin);
    double error = h.GetBinError(bin);
    if (error <= 0) {
      if (fo.w1 > 1 || (fo.w1 && std::fabs(value) > 0))
        error = 1;
      else
        continue;
    } else if (fo.w1) {
      error = 1;
    }
    points.push_back({x, value, error});
  }
  return points;
}

// Seeds the parameters (ROOT's gaus is seeded from the data unless option B) and
// minimises; sets the function's parameters, errors and fit statistics.
rootlite::fit::Result MinimizeAndSetFunction(TF1* f1, const std::vector<rootlite::fit::Point>& points,
                                             const FitOptions& fo, double& chi2) {
  if (f1->GetNumber() == 100 && !fo.bound) InitGaus(points, f1);
  if (f1->GetNumber() == 200 && !fo.bound) InitExpo(points, f1);
  bool limited = false;
  for (Int_t i = 0; i < f1->GetNpar(); ++i) {
    Double_t plow, pup;
    f1->GetParLimits(i, plow, pup);
    if (plow < pup) limited = true;
  }
  if (limited && !fo.quiet)
    ::Warning("Fit", "function %s: parameter limits are not applied; all parameters are fitted freely", f1->GetName());

  const Double_t* seeds = f1->GetParameters();
  const std::vector<double> init(seeds, seeds + f1->GetNpar());
  rootlite::fit::Result r;
  if (f1->IsGaus()) {
    r = FitFree(rootlite::fit::kGaus, *f1, points, init);
  } else {
    const FunctionModel model(*f1);
    r = FitFree(model, *f1, points, init);
  }

  // Errors normalised with sqrt(chi2/ndf) when the data errors were set to 1.
  if (fo.w1 && r.ndf > 0 && r.status >= 0 && std::isfinite(r.chi2)) {
    const double scale = r.chi2 / r.ndf;
    for (auto& e : r.errors) e *= std::sqrt(scale);
    for (auto& c : r.covariance) c *= scale;
  }
  // The chi-square at the parameters the function gets, evaluated as the function does.
  chi2 = r.chi2;
  if (r.status < 0 || !std::isfinite(chi2)) {
    chi2 = 0;
    const double* p = r.params.data();
    for (const auto& pt : points) {
      double d = (pt.y - f1->EvalPar(&pt.x, p)) / pt.ey;
      chi2 += d * d;
    }
  }

  f1->SetChisquare(chi2);
  f1->SetNDF(r.ndf);
  f1->SetNumberFitPoints(r.npoints);
  f1->SetParameters(r.params.data());
  f1->SetParErrors(r.errors.data());
  return r;
}

std::shared_ptr<TFitResult> MakeResult(const rootlite::fit::Result& r, double chi2, TF1* f1) {
  auto result = std::make_shared<TFitResult>();
  result->fStatus = r.status;
  result->fValid = r.valid;
  result->fChi2 = chi2;
  result->fNdf = r.ndf;
  result->fNpoints = r.npoints;
  result->fEdm = r.edm;
  result->fParams = r.params;
  result->fErrors = r.errors;
  result->fCovariance = r.covariance;
  for (Int_t i = 0; i < f1->GetNpar(); ++i) result->fNames.push_back(f1->GetParName(i));
  result->fNfree = f1->GetNumberFreeParameters();
  return result;
}

// HFit::StoreAndDrawFitFunction: a copy of the function over the fit range (or the
// axis range) replaces the functions stored before (the TF1s only, as ROOT does;
// other objects in the list stay), unless option "+".
void StoreFunction(TH1& h, TF1* f1, const FitRange& range, const FitOptions& fo) {
  const TAxis& axis = *h.GetXaxis();
  double xmin, xmax;
  if (range.set) {
    xmin = range.min;
    xmax = range.max;
  } else {
    xmin = axis.GetBinLowEdge(axis.GetFirst());
    xmax = axis.GetBinLowEdge(axis.GetLast()) + axis.GetBinWidth(axis.GetLast());
  }
  TList* functions = h.GetListOfFunctions();
  if (!fo.plus) {
    std::vector<TObject*> old;
    for (TObject* o : *functions)
      if (dynamic_cast<TF1*>(o) && std::find(old.begin(), old.end(), o) == old.end()) old.push_back(o);
    for (TObject* o : old) {
      while (functions->Remove(o)) {
      }
      static_cast<TF1*>(o)->SetParent(nullptr);
      delete o;
    }
  }
  auto* fnew = new TF1(*f1);
  functions->Add(fnew);
  fnew->SetParent(&h);
  fnew->SetRange(xmin, xmax);
  fnew->Save(xmin, xmax, 0, 0, 0, 0);
  if (fo.nograph) fnew->SetBit(TF1::kNotDraw);
  fnew->SetBit(TFormula::kNotGlobal);
}

}  // namespace

TFitResultPtr TH1::Fit(const char* fname, Option_t* option, Option_t* goption, Double_t xxmin, Double_t xxmax) {
  if (!fname) {
    ::Error("Fit", "function may not be null pointer");
    return -1;
  }
  if (std::strstr(fname, "++")) {
    ::Error("Fit", "linear fits (%s) are not supported", fname);
    return -1;
  }
  TF1* f1 = TF1::GetFunction(fname);
  if (!f1 && std::strcmp(fname, "gaus") == 0) {
    // ROOT's standard function, created on first use over [-1, 1]
    f1 = new TF1("gaus", "gaus", -1, 1);
    f1->SetParameters(1, 0, 1);
  }
  if (!f1) {
    // a formula ("pol1", "expo", "gaus(0)+pol0(3)"): a function of that name over the axis
    const TAxis* axis = GetXaxis();
    TF1* f;
    {
      rootlite::ScopedDiagnostics quiet;  // not a formula: "Unknown function" below
      f = new TF1(fname, fname, axis->GetXmin(), axis->GetXmax());
    }
    if (f->IsValid())
      f1 = f;
    else
      delete f;
  }
  if (!f1) {
    ::Error("TH1::Fit", "Unknown function: %s", fname);
    return -1;
  }
  return Fit(f1, option, goption, xxmin, xxmax);
}

TFitResultPtr TH1::Fit(TF1* f1, Option_t* option, Option_t*, Double_t xxmin, Double_t xxmax) {
  const FitOptions fo = ParseOptions(option);
  if (int bad = CheckFitFunction(f1, fDimension, fo, option)) return bad;
  const FitRange range = GetFitRange(f1, fo, xxmin, xxmax);
  const std::vector<rootlite::fit::Point> points = FillData(*this, range, fo);
  if (points.empty()) {
    ::Warning("Fit", "Fit data is empty ");
    return -1;
  }
  double chi2 = 0;
  const rootlite::fit::Result r = MinimizeAndSetFunction(f1, points, fo, chi2);
  std::shared_ptr<TFitResult> result = MakeResult(r, chi2, f1);
  if (!fo.nostore) StoreFunction(*this, f1, range, fo);
  if (!fo.quiet) {
    if (!r.valid) ::Warning("Fit", "Abnormal termination of minimization.");
    result->Print(fo.verbose ? "V" : "");
  }
  return TFitResultPtr(result);
}
