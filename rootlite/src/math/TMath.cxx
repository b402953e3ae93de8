#include "TMath.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_sf_gamma.h>

#include <cmath>
#include <memory>

namespace {

// GSL's special functions report domain and range problems through a handler that
// aborts by default; these functions check their domains and return ROOT's values
// instead, so the handler is switched off once, when the library loads.
[[maybe_unused]] const bool gGslHandlerOff = (gsl_set_error_handler_off(), true);

double FiniteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

namespace TMath {

Double_t Erf(Double_t x) { return std::erf(x); }
Double_t Erfc(Double_t x) { return std::erfc(x); }

Double_t ErfInverse(Double_t x) {
  if (x <= -1) return -Infinity();
  if (x >= 1) return Infinity();
  return gsl_cdf_ugaussian_Pinv(0.5 * (x + 1)) / Sqrt2();
}

Double_t ErfcInverse(Double_t x) {
  if (x <= 0) return Infinity();
  if (x >= 2) return -Infinity();
  return -gsl_cdf_ugaussian_Pinv(0.5 * x) / Sqrt2();
}

Double_t Freq(Double_t x) { return gsl_cdf_ugaussian_P(x); }

Double_t NormQuantile(Double_t p) {
  if (p <= 0 || p >= 1) return 0;  // as ROOT, which reports the bad argument with 0
  return gsl_cdf_ugaussian_Pinv(p);
}

Double_t Gamma(Double_t z) { return std::tgamma(z); }

Double_t Gamma(Double_t a, Double_t x) {
  if (a <= 0 || x <= 0) return 0;
  return FiniteOr(gsl_sf_gamma_inc_P(a, x), x > a ? 1 : 0);
}

Double_t LnGamma(Double_t z) {
  if (z <= 0) return 0;
  return std::lgamma(z);
}

Double_t Beta(Double_t p, Double_t q) { return std::exp(LnGamma(p) + LnGamma(q) - LnGamma(p + q)); }

Double_t BetaIncomplete(Double_t x, Double_t a, Double_t b) {
  if (a <= 0 || b <= 0) return QuietNaN();
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  return gsl_sf_beta_inc(a, b, x);
}

Double_t Binomial(Int_t n, Int_t k) {
  if (n < 0 || k < 0 || n < k) return SignalingNaN();
  if (k == 0 || n == k) return 1;
  Int_t k1 = std::min(k, n - k);
  Int_t k2 = n - k1;
  Double_t fact = k2 + 1;
  for (Double_t i = k1; i > 1.; --i) fact *= (k2 + i) / i;
  return fact;
}

Double_t BinomialI(Double_t p, Int_t n, Int_t k) {
  if (k <= 0) return 1.0;
  if (k > n) return 0.0;
  if (k == n) return std::pow(p, n);
  return BetaIncomplete(p, Double_t(k), Double_t(n - k + 1));
}

Double_t Factorial(Int_t n) {
  Double_t x = 1;
  for (Int_t b = 2; b <= n; ++b) x *= b;
  return x;
}

Double_t BesselI0(Double_t x) { return std::cyl_bessel_i(0.0, std::fabs(x)); }
Double_t BesselI1(Double_t x) { return x < 0 ? -std::cyl_bessel_i(1.0, -x) : std::cyl_bessel_i(1.0, x); }
Double_t BesselJ0(Double_t x) { return std::cyl_bessel_j(0.0, std::fabs(x)); }
Double_t BesselJ1(Double_t x) { return x < 0 ? -std::cyl_bessel_j(1.0, -x) : std::cyl_bessel_j(1.0, x); }
Double_t BesselK0(Double_t x) { return x <= 0 ? 0 : std::cyl_bessel_k(0.0, x); }
Double_t BesselK1(Double_t x) { return x <= 0 ? 0 : std::cyl_bessel_k(1.0, x); }
Double_t BesselY0(Double_t x) { return x <= 0 ? 0 : std::cyl_neumann(0.0, x); }
Double_t BesselY1(Double_t x) { return x <= 0 ? 0 : std::cyl_neumann(1.0, x); }

Double_t Gaus(Double_t x, Double_t mean, Double_t sigma, Bool_t norm) {
  if (sigma == 0) return 1.e30;
  Double_t arg = (x - mean) / sigma;
  if (arg < -39.0 || arg > 39.0) return 0.0;  // zero in double precision
  Double_t res = std::exp(-0.5 * arg * arg);
  if (!norm) return res;
  return res / (2.50662827463100024 * sigma);
}

Double_t Landau(Double_t x, Double_t mpv, Double_t sigma, Bool_t norm) {
  if (sigma <= 0) return 0;
  Double_t den = gsl_ran_landau_pdf((x - mpv) / sigma);
  return norm ? den / sigma : den;
}

Double_t LandauI(Double_t x) {
  // The density integrated from -infinity; its left tail vanishes like exp(-exp(-x)).
  std::unique_ptr<gsl_integration_workspace, decltype(&gsl_integration_workspace_free)> w(
      gsl_integration_workspace_alloc(200), gsl_integration_workspace_free);
  gsl_function f;
  f.function = [](double t, void*) { return gsl_ran_landau_pdf(t); };
  f.params = nullptr;
  double result = 0, error = 0;
  if (x < -8) return 0;
  gsl_integration_qags(&f, -12.0, x, 1e-13, 1e-11, 200, w.get(), &result, &error);
  return std::min(1.0, std::max(0.0, result));
}

Double_t BreitWigner(Double_t x, Double_t mean, Double_t gamma) {
  Double_t bw = gamma / ((x - mean) * (x - mean) + gamma * gamma / 4);
  return bw / (2 * Pi());
}

Double_t Voigt(Double_t x, Double_t sigma, Double_t lg, Int_t) {
  if (sigma < 0 || lg < 0 || (sigma == 0 && lg == 0)) return 0;
  if (sigma == 0) return BreitWigner(x, 0, lg);
  if (lg == 0) return Gaus(x, 0, sigma, kTRUE);
  // Re w(z), z = a + ib = (x + i lg/2) / (sigma sqrt 2): (b/pi) * integral of
  // exp(-t^2) / ((a-t)^2 + b^2) over the real line, split at its peak t = a.
  struct Args {
    double a, b;
  } args{std::fabs(x) / (sigma * Sqrt2()), 0.5 * lg / (sigma * Sqrt2())};
  gsl_function f;
  f.function = [](double t, void* p) {
    const auto* q = static_cast<const Args*>(p);
    return std::exp(-t * t) / ((q->a - t) * (q->a - t) + q->b * q->b);
  };
  f.params = &args;
  std::unique_ptr<gsl_integration_workspace, decltype(&gsl_integration_workspace_free)> w(
      gsl_integration_workspace_alloc(1000), gsl_integration_workspace_free);
  double lo = 0, hi = 0, err = 0;
  gsl_integration_qagil(&f, args.a, 0, 1e-11, 1000, w.get(), &lo, &err);
  gsl_integration_qagiu(&f, args.a, 0, 1e-11, 1000, w.get(), &hi, &err);
  const double rew = args.b / Pi() * (lo + hi);
  return rew / (sigma * Sqrt2() * Sqrt(Pi()));
}

Double_t CauchyDist(Double_t x, Double_t t, Double_t s) {
  Double_t temp = (x - t) * (x - t) / (s * s);
  return 1 / (s * Pi() * (1 + temp));
}

Double_t Poisson(Double_t x, Double_t par) {
  if (x < 0) return 0;
  if (x == 0.0) return 1. / std::exp(par);
  return std::exp(x * std::log(par) - par - LnGamma(x + 1.));
}

Double_t PoissonI(Double_t x, Double_t par) { return Poisson(Int_t(x), par); }

Double_t Prob(Double_t chi2, Int_t ndf) {
  if (ndf <= 0) return 0;
  if (chi2 <= 0) return chi2 < 0 ? 0 : 1;
  return FiniteOr(gsl_sf_gamma_inc_Q(0.5 * ndf, 0.5 * chi2), 0);
}

Double_t ChisquareQuantile(Double_t p, Double_t ndf) {
  if (ndf <= 0 || p <= 0) return 0;
  if (p >= 1) return Infinity();
  return gsl_cdf_chisq_Pinv(p, ndf);
}

Double_t KolmogorovProb(Double_t z) {
  // Below 0.755 the small-distance series in exp(-pi^2 (2k-1)^2 / (8 z^2)), above it the
  // alternating series 2 sum (-1)^(k-1) exp(-2 k^2 z^2) to a few terms (ROOT's choice).
  const Double_t w = 2.50662827;
  const Double_t c1 = -1.2337005501361697;  // -pi^2/8
  const Double_t c2 = 9 * c1, c3 = 25 * c1;
  Double_t u = std::fabs(z);
  if (u < 0.2) return 1;
  if (u < 0.755) {
    Double_t v = 1. / (u * u);
    return 1 - w * (std::exp(c1 * v) + std::exp(c2 * v) + std::exp(c3 * v)) / u;
  }
  if (u < 6.8116) {
    const Double_t fj[4] = {-2, -8, -18, -32};
    Double_t r[4] = {0, 0, 0, 0};
    Double_t v = u * u;
    Int_t maxj = std::max(1, Nint(3. / u));
    for (Int_t j = 0; j < maxj && j < 4; ++j) r[j] = std::exp(fj[j] * v);
    return 2 * (r[0] - r[1] + r[2] - r[3]);
  }
  return 0;
}

Double_t Student(Double_t T, Double_t ndf) {
  if (ndf < 1) return 0;
  return gsl_ran_tdist_pdf(T, ndf);
}

Double_t StudentI(Double_t T, Double_t ndf) {
  if (ndf < 1) return 0;
  return gsl_cdf_tdist_P(T, ndf);
}

Double_t StudentQuantile(Double_t p, Double_t ndf, Bool_t lower_tail) {
  if (ndf < 1 || p <= 0 || p >= 1) return 0;
  return lower_tail ? gsl_cdf_tdist_Pinv(p, ndf) : gsl_cdf_tdist_Qinv(p, ndf);
}

Double_t LogNormal(Double_t x, Double_t sigma, Double_t theta, Double_t m) {
  if (x < theta || sigma <= 0 || m <= 0) return 0;
  Double_t d = x - theta;
  if (d <= 0) return 0;
  Double_t t = (std::log(d) - std::log(m)) / sigma;
  return std::exp(-0.5 * t * t) / (d * sigma * std::sqrt(2 * Pi()));
}

}  // namespace TMath
