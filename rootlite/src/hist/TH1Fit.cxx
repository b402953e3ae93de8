// TH1::Fit: ROOT's fit of a histogram (HFitImpl.cxx, HFitInterface.cxx, DataRange.cxx):
// chi-square or Poisson likelihood, TH1 with a TF1 or TH2 with a TF2, with the
// minimisation done by rootlite::fit; and the same fit of a graph's points (FitGraphPoints).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gsl/gsl_integration.h>

#include "TF1.h"
#include "TF2.h"
#include "TFitResult.h"
#include "TFitResultPtr.h"
#include "TError.h"
#include "TH1.h"
#include "TList.h"
#include "TVirtualPad.h"
#include "fit/Fit.h"
#include "hist/HFit.h"

namespace {
namespace fit = rootlite::fit;

struct FitOptions {
  int quiet = 0, verbose = 0, w1 = 0, like = 0, errors = 0, more = 0, range = 0, nostore = 0, nograph = 0, plus = 0,
      integral = 0, bound = 0;
};

// TH1::FitOptionsMake, strictly: every letter must be one this fit knows. Returns false
// (with the reason in why) for an unknown letter or one not supported here.
bool ParseOptions(const char* option, FitOptions& o, std::string& why) {
  std::string opt = option ? option : "";
  for (auto& c : opt) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (size_t i = 0; i < opt.size(); ++i) {
    const char c = opt[i];
    switch (c) {
      case ' ': break;
      case 'Q': o.quiet = 1; break;
      case 'V': o.verbose = 1; break;
      case 'W':
        if (i + 1 < opt.size() && opt[i + 1] == 'W') {
          o.w1 = 2;
          ++i;
        } else if (o.w1 == 0) {
          o.w1 = 1;
        }
        break;
      case 'L':
        if (i + 1 < opt.size() && opt[i + 1] == 'L') {
          why = "option LL (the likelihood for non-integer contents) is not supported";
          return false;
        }
        o.like = 1;
        break;
      case 'E': o.errors = 1; break;
      case 'M': o.more = 1; break;
      case 'R': o.range = 1; break;
      case 'N': o.nostore = 1; break;
      case '0': o.nograph = 1; break;
      case '+': o.plus = 1; break;
      case 'I': o.integral = 1; break;
      case 'B': o.bound = 1; break;
      case 'S':  // the result is always returned
      case 'G':  // derivatives: the fit always has them (numerically for formulas)
      case 'C':  // the chi-square is always computed
      case 'F':  // polynomials are always fitted by the minimiser
        break;
      case 'U':
        why = "option U needs a user objective set with TVirtualFitter::SetFCN, which this library does not have";
        return false;
      default:
        why = std::string("unknown fit option '") + c + "'";
        return false;
    }
  }
  if (o.verbose) o.quiet = 0;
  if (o.like && o.w1) {
    // "WL": the likelihood of a weighted histogram
    o.like = 2;
    o.w1 = 0;
  }
  return true;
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

// The bins fitted: centre and edges in each dimension, content and error.
struct Bin {
  double x[2], lo[2], hi[2];
  double value, error;
};

// ROOT::Fit::InitGaus: seeds (and the width limits) of the built-in "gaus" (and "landau").
void InitGaus(const std::vector<Bin>& data, TF1* f1) {
  const double sqrtpi = 2.506628;
  const size_t n = data.size();
  if (n == 0) return;
  double sumx = 0, sumx2 = 0, allcha = 0, valmax = 0;
  double rangex = data[n - 1].x[0] - data[0].x[0];
  double binwidth = rangex > 0 ? rangex : 1;
  double x0 = 0;
  for (size_t i = 0; i < n; ++i) {
    double x = data[i].x[0], val = data[i].value;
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

// ROOT::Fit::Init2DGaus: seeds and width limits of "xygaus", "bigaus" and "xylandau".
void Init2DGaus(const std::vector<Bin>& data, TF1* f1) {
  const double sqrtpi = 2.506628;
  const size_t n = data.size();
  if (n == 0) return;
  double sumx = 0, sumy = 0, sumx2 = 0, sumy2 = 0, allcha = 0, valmax = 0;
  double rangex = data[n - 1].x[0] - data[0].x[0], rangey = data[n - 1].x[1] - data[0].x[1];
  double bwx = rangex > 0 ? rangex : 1, bwy = rangey > 0 ? rangey : 1;
  double x0 = 0, y0 = 0;
  for (size_t i = 0; i < n; ++i) {
    const double x = data[i].x[0], y = data[i].x[1], val = data[i].value;
    sumx += val * x;
    sumy += val * y;
    sumx2 += val * x * x;
    sumy2 += val * y * y;
    allcha += val;
    if (val > valmax) valmax = val;
    if (i > 0) {
      if (x - x0 < bwx) bwx = x - x0;
      if (y - y0 < bwy) bwy = y - y0;
    }
    x0 = x;
    y0 = y;
  }
  if (allcha <= 0) return;
  const double meanx = sumx / allcha, meany = sumy / allcha;
  double rmsx = sumx2 / allcha - meanx * meanx, rmsy = sumy2 / allcha - meany * meany;
  rmsx = rmsx > 0 ? std::sqrt(rmsx) : bwx * n / 4;
  rmsy = rmsy > 0 ? std::sqrt(rmsy) : bwy * n / 4;
  const double constant = 0.5 * (valmax + bwx * allcha / (sqrtpi * rmsx)) * (valmax + bwy * allcha / (sqrtpi * rmsy));
  f1->SetParameter(0, constant);
  f1->SetParameter(1, meanx);
  f1->SetParameter(2, rmsx);
  f1->SetParLimits(2, 0, 10 * rmsx);
  f1->SetParameter(3, meany);
  f1->SetParameter(4, rmsy);
  f1->SetParLimits(4, 0, 10 * rmsy);
}

// ROOT::Fit::InitExpo: the exponential through the first and the last point.
void InitExpo(const std::vector<Bin>& data, TF1* f1) {
  if (data.empty()) return;
  double xmin = data.front().x[0], vmin = data.front().value, xmax = xmin, vmax = vmin;
  for (const auto& pt : data) {
    if (pt.x[0] < xmin) {
      xmin = pt.x[0];
      vmin = pt.value;
    } else if (pt.x[0] > xmax) {
      xmax = pt.x[0];
      vmax = pt.value;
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

// The 32-point Gauss-Legendre rule on [-1, 1] (for option I: bins are smooth pieces).
const gsl_integration_glfixed_table* Legendre(size_t n) {
  static const gsl_integration_glfixed_table* t32 = gsl_integration_glfixed_table_alloc(32);
  static const gsl_integration_glfixed_table* t12 = gsl_integration_glfixed_table_alloc(12);
  return n == 32 ? t32 : t12;
}

// A compiled formula or callable as a fit model: derivatives in the parameters by
// finite differences (five-point first derivatives, central second derivatives) with
// steps h_i = 1e-4 (|p_i| + 1e-4). The minimum is where the gradient vanishes, so its
// accuracy is that of the first derivatives (O(h^4)); the Hessian only steers the
// Newton steps (the covariance comes from objective differences, as HESSE's).
// With bins, the model's x is the index of a bin: its value is the function at the bin
// centre, or with option I its mean over the bin (Gauss-Legendre, 32 points in x, 12 x 12
// in x and y).
class FunctionModel final : public fit::Model {
 public:
  FunctionModel(const TF1& f, const std::vector<Bin>* bins, int ndim, bool integral)
      : fF(f), fNpar(f.GetNpar()), fWork(fNpar), fName(f.GetTitle()), fBins(bins), fNdim(ndim),
        fIntegral(integral) {
    for (size_t i = 0; i < fNpar; ++i) fNames.push_back(f.GetParName(static_cast<Int_t>(i)));
  }
  // The model whose value at x = k is residual(k, p) (a graph's effective chi-square).
  FunctionModel(const TF1& f, std::function<double(size_t, const double*)> residual)
      : FunctionModel(f, nullptr, 1, false) {
    fResidual = std::move(residual);
  }
  std::size_t NPar() const override { return fNpar; }
  std::string_view Name() const override { return fName; }
  std::string_view ParName(std::size_t i) const override { return fNames[i]; }
  bool InDomain(const double*) const override { return true; }
  double Evaluate(double x, const double* p, double* grad, double* hess) const override {
    double* q = fWork.data();
    std::copy(p, p + fNpar, q);
    const Bin* bin = fBins ? &(*fBins)[static_cast<size_t>(x)] : nullptr;
    auto f = [&]() {
      return fResidual ? fResidual(static_cast<size_t>(x), q) : bin ? Value(*bin, q) : Value1(x, q);
    };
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
  double Value1(double x, const double* q) const {
    const double xx[4] = {x, 0, 0, 0};
    return fF.EvalPar(xx, q);
  }
  double Value(const Bin& b, const double* q) const {
    double xx[4] = {b.x[0], b.x[1], 0, 0};
    if (!fIntegral) return fF.EvalPar(xx, q);
    const gsl_integration_glfixed_table* t = Legendre(fNdim == 1 ? 32 : 12);
    double sum = 0;
    const size_t n = t->n;
    for (size_t i = 0; i < n; ++i) {
      double xi, wi;
      gsl_integration_glfixed_point(b.lo[0], b.hi[0], i, &xi, &wi, t);
      xx[0] = xi;
      if (fNdim == 1) {
        sum += wi * fF.EvalPar(xx, q);
        continue;
      }
      for (size_t j = 0; j < n; ++j) {
        double yj, wj;
        gsl_integration_glfixed_point(b.lo[1], b.hi[1], j, &yj, &wj, t);
        xx[1] = yj;
        sum += wi * wj * fF.EvalPar(xx, q);
      }
    }
    double volume = b.hi[0] - b.lo[0];
    if (fNdim == 2) volume *= b.hi[1] - b.lo[1];
    return sum / volume;
  }

  const TF1& fF;
  size_t fNpar;
  mutable std::vector<double> fWork;
  std::string fName;
  std::vector<std::string> fNames;
  const std::vector<Bin>* fBins;
  int fNdim;
  bool fIntegral;
  std::function<double(size_t, const double*)> fResidual;
};

// HFit::CheckFitFunction, and what this fit supports. Returns 0, or the (negative) result of Fit.
int CheckFitFunction(TF1* f1, int dimension) {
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
  if (dimension > 2) {
    ::Error("Fit", "fits of %d-dimensional histograms are not supported", dimension);
    return -4;
  }
  if (dimension == 2 && (f1->GetNdim() != 2 || !dynamic_cast<TF2*>(f1))) {
    ::Error("Fit", "function %s: a 2-dimensional histogram is fitted with a TF2 of x and y", f1->GetName());
    return -4;
  }
  if (!f1->IsValid() || (f1->IsGaus() && f1->GetNpar() != 3)) {
    ::Error("Fit", "function %s (%s) cannot be evaluated", f1->GetName(), f1->GetTitle());
    return -2;
  }
  if (f1->GetNumberFreeParameters() == 0) {
    ::Error("Fit", "function %s: all parameters are fixed", f1->GetName());
    return -1;
  }
  return 0;
}

struct FitRange {
  bool set[2] = {false, false};
  double min[2] = {0, 0}, max[2] = {0, 0};
};

// The fit range: explicit (x only), else the function's with option R. An empty range
// (min >= max) is no range at all (ROOT's DataRange::AddRange ignores it).
FitRange GetFitRange(TF1* f1, const FitOptions& fo, double xxmin, double xxmax) {
  FitRange r;
  if (xxmin < xxmax) {
    r.set[0] = true;
    r.min[0] = xxmin;
    r.max[0] = xxmax;
  }
  if (fo.range) {
    Double_t fxmin, fxmax;
    f1->GetRange(fxmin, fxmax);
    if (!r.set[0] && fxmin < fxmax) {
      r.set[0] = true;
      r.min[0] = fxmin;
      r.max[0] = fxmax;
    }
    if (auto* f2 = dynamic_cast<TF2*>(f1); f2 && f2->GetYmin() < f2->GetYmax()) {
      r.set[1] = true;
      r.min[1] = f2->GetYmin();
      r.max[1] = f2->GetYmax();
    }
  }
  return r;
}

// ROOT::Fit::FillData: the bins of the axis ranges, restricted to the fit range; bins
// with zero error are left out of chi-square fits (option W sets errors to 1, WW keeps
// empty bins), kept with error 1 in likelihood fits.
std::vector<Bin> FillData(const TH1& h, int ndim, const FitRange& range, const FitOptions& fo) {
  const TAxis* axes[2] = {h.GetXaxis(), h.GetYaxis()};
  int first[2] = {1, 1}, last[2] = {1, 1};
  for (int d = 0; d < ndim; ++d) {
    first[d] = axes[d]->GetFirst();
    last[d] = axes[d]->GetLast();
    if (range.set[d]) ExamineRange(axes[d], range.min[d], range.max[d], first[d], last[d]);
  }
  std::vector<Bin> bins;
  for (int bx = first[0]; bx <= last[0]; ++bx)
    for (int by = first[1]; by <= last[1]; ++by) {
      Bin b{};
      const int ib[2] = {bx, by};
      for (int d = 0; d < ndim; ++d) {
        b.x[d] = axes[d]->GetBinCenter(ib[d]);
        b.lo[d] = axes[d]->GetBinLowEdge(ib[d]);
        b.hi[d] = axes[d]->GetBinUpEdge(ib[d]);
      }
      const int bin = ndim == 1 ? bx : h.GetBin(bx, by);
      b.value = h.GetBinContent(bin);
      b.error = h.GetBinError(bin);
      if (b.error <= 0) {
        if (fo.like || fo.w1 > 1 || (fo.w1 && std::fabs(b.value) > 0))
          b.error = 1;
        else
          continue;
      } else if (fo.w1) {
        b.error = 1;
      }
      bins.push_back(b);
    }
  return bins;
}

// The fixed and limited parameters of f1, as ROOT's fit configuration takes them.
fit::Options MakeOptions(const TF1& f1, const FitOptions& fo) {
  fit::Options o;
  o.objective = fo.like == 2 ? fit::Objective::kWeightedPoisson
                : fo.like ? fit::Objective::kPoisson
                          : fit::Objective::kChi2;
  o.minos = fo.errors;
  o.improve = fo.more;
  const Int_t n = f1.GetNpar();
  o.fixed.assign(n, false);
  o.limits.assign(n, fit::Limits{});
  for (Int_t i = 0; i < n; ++i) {
    Double_t lo, hi;
    f1.GetParLimits(i, lo, hi);
    if ((lo != 0 || hi != 0) && lo >= hi) {
      o.fixed[i] = true;
    } else if (lo < hi) {
      fit::Limits& l = o.limits[i];
      l.lower = std::isfinite(lo);
      l.upper = std::isfinite(hi);
      l.lo = lo;
      l.hi = hi;
    }
  }
  return o;
}

// Seeds the parameters (ROOT's built-ins are seeded from the data unless option B) and
// minimises; sets the function's parameters, errors and fit statistics.
fit::Result MinimizeAndSetFunction(TF1* f1, const std::vector<Bin>& bins, int ndim, const FitOptions& fo,
                                   double& chi2) {
  if (!fo.bound) {
    switch (f1->GetNumber()) {
      case 100:
      case 400: InitGaus(bins, f1); break;
      case 110:
      case 112:
      case 410: Init2DGaus(bins, f1); break;
      case 200: InitExpo(bins, f1); break;
      default: break;
    }
  }
  const fit::Options opts = MakeOptions(*f1, fo);
  const Double_t* seeds = f1->GetParameters();
  const std::vector<double> init(seeds, seeds + f1->GetNpar());
  // The analytic Gaussian takes the bin centres; other models the bin's index.
  const bool analytic = f1->IsGaus() && ndim == 1 && !fo.integral;
  std::vector<fit::Point> points;
  points.reserve(bins.size());
  for (size_t k = 0; k < bins.size(); ++k)
    points.push_back({analytic ? bins[k].x[0] : static_cast<double>(k), bins[k].value, bins[k].error});
  if (fo.like == 2) {
    // each bin's effective weight e^2/y; an empty bin takes the data's, sum e^2 / sum y
    double sumw2 = 0, sumw = 0;
    for (const Bin& b : bins)
      if (b.value != 0) {
        sumw2 += b.error * b.error;
        sumw += b.value;
      }
    const double global = sumw > 0 ? sumw2 / sumw : 1;
    for (fit::Point& pt : points) pt.ey = pt.y != 0 ? pt.ey * pt.ey / pt.y : global;
  }
  fit::Result r;
  if (analytic) {
    r = fit::Fit(fit::kGaus, points, init, opts);
  } else {
    const FunctionModel model(*f1, &bins, ndim, fo.integral);
    r = fit::Fit(model, points, init, opts);
  }

  // Errors normalised with sqrt(chi2/ndf) when the data errors were set to 1.
  if (fo.w1 && r.ndf > 0 && r.status >= 0 && std::isfinite(r.chi2)) {
    const double scale = r.chi2 / r.ndf;
    for (auto& e : r.errors) e *= std::sqrt(scale);
    for (auto& c : r.covariance) c *= scale;
    for (auto& e : r.lower) e *= std::sqrt(scale);
    for (auto& e : r.upper) e *= std::sqrt(scale);
  }
  // The chi-square (for a likelihood fit Baker and Cousins' 2 NLL, as ROOT reports it) at
  // the parameters the function gets.
  chi2 = r.chi2;
  if (r.status < 0 || !std::isfinite(chi2)) {
    const FunctionModel model(*f1, &bins, ndim, fo.integral);
    std::vector<fit::Point> indexed;
    for (size_t k = 0; k < bins.size(); ++k) indexed.push_back({static_cast<double>(k), bins[k].value, bins[k].error});
    if (fo.like == 2)
      for (size_t k = 0; k < indexed.size(); ++k) indexed[k].ey = points[k].ey;
    chi2 = fit::ObjectiveValue(model, indexed, r.params.data(), opts.objective);
  }

  f1->SetChisquare(chi2);
  f1->SetNDF(r.ndf);
  f1->SetNumberFitPoints(r.npoints);
  f1->SetParameters(r.params.data());
  f1->SetParErrors(r.errors.data());
  return r;
}

std::shared_ptr<TFitResult> MakeResult(const fit::Result& r, double chi2, TF1* f1, const FitOptions& fo) {
  auto result = std::make_shared<TFitResult>();
  result->fStatus = r.status;
  result->fValid = r.valid;
  result->fChi2 = chi2;
  result->fMinFcn = fo.like ? chi2 / 2 : chi2;
  result->fNdf = r.ndf;
  result->fNpoints = r.npoints;
  result->fEdm = r.edm;
  result->fParams = r.params;
  result->fErrors = r.errors;
  result->fCovariance = r.covariance;
  result->fLower = r.lower;
  result->fUpper = r.upper;
  result->fMinosValid = r.minosValid;
  for (Int_t i = 0; i < f1->GetNpar(); ++i) result->fNames.push_back(f1->GetParName(i));
  result->fNfree = f1->GetNumberFreeParameters();
  return result;
}

// HFit::StoreAndDrawFitFunction: a copy of the function over the fit range (or the
// axis range) replaces the functions stored before (the TF1s only, as ROOT does;
// other objects in the list stay), unless option "+".
void StoreFunctionIn(TList* functions, TObject* parent, TF1* f1, const double lo[2], const double hi[2],
                     const FitOptions& fo) {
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
  TF1* fnew = nullptr;
  if (auto* f2 = dynamic_cast<TF2*>(f1)) {
    auto* c = new TF2(*f2);
    c->SetRange(lo[0], lo[1], hi[0], hi[1]);
    fnew = c;
  } else {
    fnew = new TF1(*f1);
    fnew->SetRange(lo[0], hi[0]);
  }
  functions->Add(fnew);
  fnew->SetParent(parent);
  fnew->Save(lo[0], hi[0], lo[1], hi[1], 0, 0);
  if (fo.nograph) fnew->SetBit(TF1::kNotDraw);
  fnew->SetBit(TFormula::kNotGlobal);
}

// A histogram's: over the fit range, or the axis range.
void StoreFunction(TH1& h, TF1* f1, int ndim, const FitRange& range, const FitOptions& fo) {
  const TAxis* axes[2] = {h.GetXaxis(), h.GetYaxis()};
  double lo[2] = {0, 0}, hi[2] = {0, 0};
  for (int d = 0; d < ndim; ++d) {
    if (range.set[d]) {
      lo[d] = range.min[d];
      hi[d] = range.max[d];
    } else {
      lo[d] = axes[d]->GetBinLowEdge(axes[d]->GetFirst());
      hi[d] = axes[d]->GetBinUpEdge(axes[d]->GetLast());
    }
  }
  StoreFunctionIn(h.GetListOfFunctions(), &h, f1, lo, hi, fo);
}

// The end of HFit::StoreAndDrawFitFunction: the histogram fitted is drawn (with its
// function) unless "0", into the current pad unless it is there already. A program that
// has no pad and never loaded the graphics library (beamjoin, fitting 512 channels) gets
// no default canvas from its fits, where ROOT would load its graphics and make one.
void DrawFitted(TH1& h, const FitOptions& fo, Option_t* goption) {
  if (h.TestBit(TObject::kCanDelete) || (!gPad && !TVirtualPad::HasGraphics())) return;
  if (!fo.nograph && h.GetDimension() < 3 && (!gPad || !gPad->GetListOfPrimitives()->FindObject(&h)))
    h.Draw(goption);
  if (gPad) gPad->Modified();
}

}  // namespace

namespace rootlite::hist {

TF1* ResolveFitFunction(const char* fname, int ndim, const double lo[2], const double hi[2], const char* where) {
  if (!fname) {
    ::Error("Fit", "function may not be null pointer");
    return nullptr;
  }
  if (std::strstr(fname, "++")) {
    ::Error("Fit", "linear fits (%s) are not supported", fname);
    return nullptr;
  }
  TF1* f1 = TF1::GetFunction(fname);
  if (!f1 && ndim == 2) {
    // a formula of x and y ("xygaus", "bigaus"): a TF2 of that name over the axes
    TF2* f;
    {
      rootlite::ScopedDiagnostics quiet;
      f = new TF2(fname, fname, lo[0], hi[0], lo[1], hi[1]);
    }
    if (f->IsValid())
      f1 = f;
    else
      delete f;
  }
  if (!f1 && std::strcmp(fname, "gaus") == 0) {
    // ROOT's standard function, created on first use over [-1, 1]
    f1 = new TF1("gaus", "gaus", -1, 1);
    f1->SetParameters(1, 0, 1);
  }
  if (!f1) {
    // a formula ("pol1", "expo", "gaus(0)+pol0(3)"): a function of that name over the data
    TF1* f;
    {
      rootlite::ScopedDiagnostics quiet;  // not a formula: "Unknown function" below
      f = new TF1(fname, fname, lo[0], hi[0]);
    }
    if (f->IsValid())
      f1 = f;
    else
      delete f;
  }
  if (!f1) ::Error(where, "Unknown function: %s", fname);
  return f1;
}

}  // namespace rootlite::hist

TFitResultPtr TH1::Fit(const char* fname, Option_t* option, Option_t* goption, Double_t xxmin, Double_t xxmax) {
  {
    FitOptions fo;
    std::string why;
    if (!ParseOptions(option, fo, why)) {
      ::Error("Fit", "option \"%s\": %s", option ? option : "", why.c_str());
      return -1;
    }
  }
  const double lo[2] = {GetXaxis()->GetXmin(), GetYaxis()->GetXmin()};
  const double hi[2] = {GetXaxis()->GetXmax(), GetYaxis()->GetXmax()};
  TF1* f1 = rootlite::hist::ResolveFitFunction(fname, fDimension, lo, hi, "TH1::Fit");
  if (!f1) return -1;
  return Fit(f1, option, goption, xxmin, xxmax);
}

TFitResultPtr TH1::Fit(TF1* f1, Option_t* option, Option_t* goption, Double_t xxmin, Double_t xxmax) {
  FitOptions fo;
  std::string why;
  if (!ParseOptions(option, fo, why)) {
    ::Error("Fit", "option \"%s\": %s", option ? option : "", why.c_str());
    return -1;
  }
  if (int bad = CheckFitFunction(f1, fDimension)) return bad;
  const int ndim = fDimension;
  const FitRange range = GetFitRange(f1, fo, xxmin, xxmax);
  const std::vector<Bin> bins = FillData(*this, ndim, range, fo);
  if (bins.empty()) {
    ::Warning("Fit", "Fit data is empty ");
    return -1;
  }
  double chi2 = 0;
  const fit::Result r = MinimizeAndSetFunction(f1, bins, ndim, fo, chi2);
  std::shared_ptr<TFitResult> result = MakeResult(r, chi2, f1, fo);
  if (!fo.nostore) {
    StoreFunction(*this, f1, ndim, range, fo);
    DrawFitted(*this, fo, goption);
  }
  if (!fo.quiet) {
    if (!r.valid) ::Warning("Fit", "Abnormal termination of minimization.");
    result->Print(fo.verbose ? "V" : "");
  }
  return TFitResultPtr(result);
}

namespace rootlite::hist {
namespace {

// "EX0" out of a graph's options (it is no E, X or 0).
std::string WithoutEX0(const char* option, bool& ex0) {
  std::string opt = option ? option : "";
  for (auto& c : opt) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ex0 = false;
  for (size_t at; (at = opt.find("EX0")) != std::string::npos;) {
    ex0 = true;
    opt.erase(at, 3);
  }
  return opt;
}

bool ParseGraphOptions(const char* option, FitOptions& fo, bool& ex0, std::string& why) {
  const std::string opt = WithoutEX0(option, ex0);
  if (!ParseOptions(opt.c_str(), fo, why)) return false;
  if (fo.like || fo.integral) {
    why = "options L and I (likelihood, bin integrals) are for histograms, not graphs";
    return false;
  }
  return true;
}

// d f / d x at x by Richardson's extrapolation of central differences, first step h.
double DerivativeX(const TF1& f, double x, const double* p, double h) {
  auto central = [&](double step) {
    const double xp[4] = {x + step, 0, 0, 0}, xm[4] = {x - step, 0, 0, 0};
    return (f.EvalPar(xp, p) - f.EvalPar(xm, p)) / (2 * step);
  };
  const double d1 = central(h), d2 = central(h / 2), d4 = central(h / 4);
  const double r1 = (4 * d2 - d1) / 3, r2 = (4 * d4 - d2) / 3;
  return (16 * r2 - r1) / 15;
}

}  // namespace

bool GraphFitDataOptions(const char* option, bool& errors1, bool& noXErrors, std::string& why) {
  FitOptions fo;
  if (!ParseGraphOptions(option, fo, noXErrors, why)) return false;
  errors1 = fo.w1 != 0;
  return true;
}

TFitResultPtr FitGraphPoints(TF1* f1, const std::vector<GraphPoint>& all, bool effective, bool asym,
                             bool normErrors, const char* option, double xmin, double xmax, TList* functions,
                             TObject* parent, double drawMin, double drawMax) {
  FitOptions fo;
  bool ex0 = false;
  std::string why;
  if (!ParseGraphOptions(option, fo, ex0, why)) {
    ::Error("Fit", "option \"%s\": %s", option ? option : "", why.c_str());
    return -1;
  }
  if (int bad = CheckFitFunction(f1, 1)) return bad;
  const FitRange range = GetFitRange(f1, fo, xmin, xmax);
  std::vector<GraphPoint> pts;
  for (const GraphPoint& g : all)
    if (!range.set[0] || (g.x >= range.min[0] && g.x <= range.max[0])) pts.push_back(g);
  if (pts.empty()) {
    ::Warning("Fit", "Fit data is empty ");
    return -1;
  }
  // the seeds of the built-ins from the points, as from bins
  std::vector<Bin> bins(pts.size());
  for (size_t k = 0; k < pts.size(); ++k) {
    bins[k] = Bin{};
    bins[k].x[0] = bins[k].lo[0] = bins[k].hi[0] = pts[k].x;
    bins[k].value = pts[k].y;
    bins[k].error = 0.5 * (pts[k].eyl + pts[k].eyh);
  }
  if (!fo.bound) {
    switch (f1->GetNumber()) {
      case 100:
      case 400: InitGaus(bins, f1); break;
      case 200: InitExpo(bins, f1); break;
      default: break;
    }
  }
  const fit::Options opts = MakeOptions(*f1, fo);
  const Double_t* seeds = f1->GetParameters();
  const std::vector<double> init(seeds, seeds + f1->GetNpar());
  std::vector<fit::Point> points;
  points.reserve(pts.size());
  fit::Result r;
  if (!effective) {
    const bool analytic = f1->IsGaus();
    for (size_t k = 0; k < pts.size(); ++k)
      points.push_back({analytic ? pts[k].x : static_cast<double>(k), pts[k].y, bins[k].error});
    if (analytic) {
      r = fit::Fit(fit::kGaus, points, init, opts);
    } else {
      const FunctionModel model(*f1, &bins, 1, false);
      r = fit::Fit(model, points, init, opts);
    }
  } else {
    // The effective chi-square sum_k ((y_k - f(x_k)) / e_k)^2, e_k^2 = ey^2 + (f'(x_k) ex_k)^2,
    // as a model of each point's residual at x = k, fitted to zeros with unit errors.
    const TF1& f = *f1;
    auto residual = [&f, &pts, asym](size_t k, const double* p) {
      const GraphPoint& g = pts[k];
      const double xx[4] = {g.x, 0, 0, 0};
      const double fv = f.EvalPar(xx, p);
      const double ey = asym ? (g.y - fv < 0 ? g.eyh : g.eyl) : g.eyl;
      double e2 = ey * ey;
      if (g.ex > 0) {
        const double d = DerivativeX(f, g.x, p, 0.01 * g.ex);  // ROOT's step: 1% of ex
        e2 += g.ex * g.ex * d * d;
      }
      return e2 > 0 ? (fv - g.y) / std::sqrt(e2) : 0.;
    };
    for (size_t k = 0; k < pts.size(); ++k) points.push_back({static_cast<double>(k), 0, 1});
    const FunctionModel model(f, residual);
    r = fit::Fit(model, points, init, opts);
  }
  if ((fo.w1 || normErrors) && r.ndf > 0 && r.status >= 0 && std::isfinite(r.chi2)) {
    const double scale = r.chi2 / r.ndf;
    for (auto& e : r.errors) e *= std::sqrt(scale);
    for (auto& c : r.covariance) c *= scale;
    for (auto& e : r.lower) e *= std::sqrt(scale);
    for (auto& e : r.upper) e *= std::sqrt(scale);
  }
  const double chi2 = std::isfinite(r.chi2) ? r.chi2 : 0;
  f1->SetChisquare(chi2);
  f1->SetNDF(r.ndf);
  f1->SetNumberFitPoints(r.npoints);
  f1->SetParameters(r.params.data());
  f1->SetParErrors(r.errors.data());
  std::shared_ptr<TFitResult> result = MakeResult(r, chi2, f1, fo);
  if (!fo.nostore && functions) {
    const double lo[2] = {range.set[0] ? range.min[0] : drawMin, 0};
    const double hi[2] = {range.set[0] ? range.max[0] : drawMax, 0};
    StoreFunctionIn(functions, parent, f1, lo, hi, fo);
  }
  if (!fo.quiet) {
    if (!r.valid) ::Warning("Fit", "Abnormal termination of minimization.");
    result->Print(fo.verbose ? "V" : "");
  }
  return TFitResultPtr(result);
}

}  // namespace rootlite::hist
