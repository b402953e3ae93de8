// Least-squares fits of a model to binned points, matching what ROOT's TH1::Fit
// obtains with Minuit2 (MIGRAD then HESSE, error definition 1).
//
// Objective: chi2(p) = sum_k ((y_k - f(x_k; p)) / ey_k)^2, f evaluated at the bin centre x_k.
// Minimum: GSL's trust-region Levenberg-Marquardt (gsl_multifit_nlinear), then Newton steps on the analytic full Hessian until the step
//   is at rounding level.
// Covariance: as Minuit2's HESSE gives it with error definition 1, V = 2 H^-1 with
//   H = d2chi2/dp_i dp_j at the minimum. H is the full Hessian (not only J^T J), obtained as
//   HESSE does: chi2 differences with central differences on the diagonal, forward
//   differences off it, and MIGRAD's gradient steps d_i = sqrt(8 eps2 (chi2 + 1) / H_ii),
//   eps2 = 2 sqrt(4 DBL_EPSILON). The forward differences shift the errors by O(d) from the
//   exact inverse of 1/2 of the analytic Hessian: below 1e-4 relative on well-filled
//   histograms, up to ~1% on sparse ones; this reproduces Minuit's values, not the exact ones.
//   If H is not positive definite (Minuit's test: a non-positive diagonal element, or the
//   unit-diagonal scaled H has its smallest eigenvalue <= 1e-6 * max(1, largest)), it is
//   forced positive definite as Minuit's MnPosDef does (diagonal shift, then diagonal
//   scaling) before inversion, and the status says so. errors[i] = sqrt(V_ii).
// edm: Minuit's estimated distance to minimum g^T H^-1 g / 2, g = dchi2/dp, from the
//   analytic gradient and Hessian (the chi2 decrease a Newton step would still give).
//
// Chi2Fit is reentrant: no global state (GSL's error handler is never reached by valid
// calls), so channels may be fitted from several threads.
#ifndef ROOTLITE_FIT_FIT_H
#define ROOTLITE_FIT_FIT_H

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace rootlite::fit {

// One bin: centre, content and error. The caller chooses the bins; ey must be > 0.
struct Point {
  double x, y, ey;
};

// A model f(x; p) with analytic first and second derivatives in the parameters.
class Model {
 public:
  virtual ~Model() = default;
  virtual std::size_t NPar() const = 0;
  // ROOT's name of the formula ("gaus") and of each parameter ("Constant", ...).
  virtual std::string_view Name() const = 0;
  virtual std::string_view ParName(std::size_t i) const = 0;
  // Whether f and its derivatives are defined at p (all p[i] are finite here).
  virtual bool InDomain(const double* p) const = 0;
  // Returns f(x; p). When grad is not null it receives df/dp_i (NPar values); when hess
  // is not null it receives d2f/dp_i dp_j, row-major NPar x NPar, symmetric.
  // Outside the domain the value is not finite.
  virtual double Evaluate(double x, const double* p, double* grad, double* hess) const = 0;
};

// ROOT's built-in "gaus": p0 * exp(-0.5 * ((x - p1) / p2)^2).
// Domain: p2 != 0. The sign of p2 is kept as fitted (the function is even in p2).
// Points without a peak (e.g. flat) have no minimum: the width runs off to a value far
// beyond the fit range, possibly with status kOk (Minuit stops at another such width).
class Gaussian final : public Model {
 public:
  std::size_t NPar() const override { return 3; }
  std::string_view Name() const override { return "gaus"; }
  std::string_view ParName(std::size_t i) const override;
  bool InDomain(const double* p) const override { return p[2] != 0; }
  double Evaluate(double x, const double* p, double* grad, double* hess) const override;
};

// A shared instance; Gaussian has no state.
extern const Gaussian kGaus;

// f(x; p), for sampling the fitted function.
double Eval(const Model& model, double x, const double* p);

// chi2(p) over the points (not finite when p is outside the model's domain).
double Chi2(const Model& model, std::span<const Point> points, const double* p);

// What a fit minimises, in units where one standard deviation raises it by 1.
enum class Objective {
  kChi2,     // sum ((y - f) / ey)^2 (ey > 0)
  kPoisson,  // Baker and Cousins' likelihood ratio 2 sum (f - y + y ln(y / f)) (y >= 0 counts;
             // ey is not used): twice ROOT's binned negative log-likelihood
  kWeightedPoisson,  // the same with each term times the point's weight, held in ey (ROOT's
                     // "WL": e^2/y per bin); Fit then corrects the covariance as ROOT does,
                     // V = C A2 C (A2 half the Hessian with the weights squared), and runs no MINOS
};

// The objective at p over the points (not finite outside the model's domain).
double ObjectiveValue(const Model& model, std::span<const Point> points, const double* p, Objective objective);

// A parameter's limits, as Minuit applies them: the fit runs on an internal parameter q
// with p = lo + (hi - lo)(sin q + 1)/2 (both limits), lo - 1 + sqrt(q^2 + 1) (lower
// only) or hi + 1 - sqrt(q^2 + 1) (upper only); errors come back through the
// transformation as Minuit2's (the mean of the two displacements of q +/- its error;
// the covariance through the Jacobian).
struct Limits {
  bool lower = false, upper = false;
  double lo = 0, hi = 0;
};

struct Options {
  Objective objective = Objective::kChi2;
  std::vector<bool> fixed;      // per parameter (empty: none); fixed ones keep their init
  std::vector<Limits> limits;   // per parameter (empty: none)
  bool minos = false;           // asymmetric errors of the free parameters (below)
  bool improve = false;         // search for a lower minimum from displaced starts (below)
};

// Fit status. Values >= 0 mean a minimization ran and follow Minuit2Minimizer's codes
// (the last applicable one wins, in Minuit's order 1 < 2 < 3 < 4 < 5); negative values mean
// nothing was fitted.
enum Status : int {
  kOk = 0,             // converged (edm <= kEdmMax), covariance positive definite
  kMadePosDef = 1,     // converged, but H was not positive definite: forced, see above
  kHesseFailed = 2,    // a second derivative of chi2 is exactly zero (chi2 does not depend on
                       // a parameter); covariance from the analytic Hessian, forced positive definite
  kAboveMaxEdm = 3,    // the minimizer stopped (no further progress) with edm > kEdmMax
  kIterationLimit = 4, // the minimizer used all its iterations; end point not converged
  kFailed = 5,         // the minimizer could not start (the model's derivatives vanish at every
                       // point, e.g. a Gaussian seed width far below the bin spacing) or chi2 is
                       // not finite at its end point
  kEmpty = -1,         // no points (ROOT: "Fit data is empty")
  kBadInput = -2,      // NPar() == 0, init.size() != NPar(), a non-finite seed or point, or a
                       // point with ey <= 0
  kUnderdetermined = -3, // fewer distinct x than parameters (e.g. a single bin)
  kBadSeed = -4,       // seeds outside the model's domain (e.g. Gaussian width 0)
};

// Convergence criterion on edm (far tighter than ROOT's default 2e-5).
inline constexpr double kEdmMax = 1e-10;

struct Result {
  int status = kEmpty;
  bool valid = false;              // converged: kOk or kMadePosDef (Minuit's IsValid)
  std::vector<double> params;      // NPar values
  std::vector<double> errors;      // NPar values
  std::vector<double> covariance;  // row-major NPar x NPar
  double chi2 = 0;                 // at params
  int npoints = 0;                 // points given
  int ndf = 0;                     // npoints - NPar (all parameters free); may be negative
  double edm = 0;
  int iterations = 0;              // minimizer plus Newton iterations
  double fval = 0;                 // the objective at params (chi2 for kChi2)
  int nfree = 0;                   // parameters fitted
  // MINOS: for each parameter the distances to where the objective, minimised over the
  // others, exceeds its minimum by 1 (lower <= 0 <= upper); empty unless asked for.
  // A side stopped by a limit ends there; minosValid says whether each crossing was found.
  std::vector<double> lower, upper;
  std::vector<bool> minosValid;
  bool improved = false;           // improve found a lower minimum

  double Covariance(std::size_t i, std::size_t j) const { return covariance[i * params.size() + j]; }
};

// Fits model to points starting from init (NPar values).
//
// status >= 0: params are the minimizer's end point (for kOk/kMadePosDef the minimum; for
//   kFailed the seeds if it could not start), chi2 is evaluated there (NaN if not finite).
//   Errors and covariance as described at the top; for kIterationLimit and kAboveMaxEdm
//   they are computed at the end point too (forced positive definite if needed); for
//   kFailed they are zero and edm is NaN.
// status < 0: params = init (resized to NPar, missing entries 0), errors and covariance
//   zero, chi2 = 0, edm = 0, iterations = 0.
// npoints and ndf are always filled. The sign of a width parameter is never folded.
Result Chi2Fit(const Model& model, std::span<const Point> points, std::span<const double> init);

// Fits with options: the objective, fixed and limited parameters (the result holds all
// parameters; fixed ones keep their init with zero error and covariance; ndf counts the free
// ones), MINOS and IMPROVE.
// MINOS follows each free parameter out from the minimum (both sides) and solves
// F(v) = Fmin + 1 for v, F(v) being the objective minimised over the other parameters with
// that one fixed at v (each F(v) a fit from the last one's end point); the crossing is
// bracketed by steps of the HESSE error and found by regula falsi to 1e-7 of it.
// IMPROVE refits from the minimum displaced by +/- 3 errors along each free parameter and
// keeps a start that reaches a lower objective (Minuit's IMPROVE searches at random).
Result Fit(const Model& model, std::span<const Point> points, std::span<const double> init, const Options& options);

}  // namespace rootlite::fit

#endif
