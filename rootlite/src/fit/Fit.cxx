#include "fit/Fit.h"

// Inline, unchecked gsl_vector/gsl_matrix element access (all indices are in range).
#define HAVE_INLINE 1
#define GSL_RANGE_CHECK_OFF 1
#include <gsl/gsl_eigen.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rootlite::fit {

const Gaussian kGaus;

std::string_view Gaussian::ParName(std::size_t i) const {
  static constexpr std::string_view kNames[] = {"Constant", "Mean", "Sigma"};
  return i < 3 ? kNames[i] : std::string_view{};
}

double Gaussian::Evaluate(double x, const double* p, double* grad, double* hess) const {
  if (p[2] == 0) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (grad) std::fill(grad, grad + 3, nan);
    if (hess) std::fill(hess, hess + 9, nan);
    return nan;
  }
  const double s = p[2];
  const double z = (x - p[1]) / s;
  const double e = std::exp(-0.5 * z * z);
  const double f = p[0] * e;
  if (!grad && !hess) return f;
  if (e == 0) {
    // Underflow (or z infinite): every derivative carries the factor e.
    if (grad) std::fill(grad, grad + 3, 0.0);
    if (hess) std::fill(hess, hess + 9, 0.0);
    return f;
  }
  const double z2 = z * z;
  if (grad) {
    grad[0] = e;
    grad[1] = f * z / s;
    grad[2] = f * z2 / s;
  }
  if (hess) {
    const double s2 = s * s;
    const double h01 = e * z / s, h02 = e * z2 / s;
    const double h11 = f * (z2 - 1) / s2;
    const double h12 = f * z * (z2 - 2) / s2;
    const double h22 = f * z2 * (z2 - 3) / s2;
    hess[0] = 0;   hess[1] = h01; hess[2] = h02;
    hess[3] = h01; hess[4] = h11; hess[5] = h12;
    hess[6] = h02; hess[7] = h12; hess[8] = h22;
  }
  return f;
}

double Eval(const Model& model, double x, const double* p) { return model.Evaluate(x, p, nullptr, nullptr); }

double Chi2(const Model& model, std::span<const Point> points, const double* p) {
  double sum = 0;
  for (const Point& pt : points) {
    const double r = (pt.y - model.Evaluate(pt.x, p, nullptr, nullptr)) / pt.ey;
    sum += r * r;
  }
  return sum;
}

namespace {

// One point's share of the Poisson objective, 2 (f - y + y ln(y/f)), written with log1p so
// that it stays accurate where f is close to y; NaN outside the domain (f <= 0 with y > 0).
double PoissonTerm(double y, double f) {
  if (y > 0) {
    if (!(f > 0)) return std::numeric_limits<double>::quiet_NaN();
    const double u = (f - y) / y;
    return 2 * y * (u - std::log1p(u));
  }
  return f >= 0 ? 2 * f : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

namespace {
// A point's weight in the Poisson objectives.
double Weight(Objective obj, const Point& pt) { return obj == Objective::kWeightedPoisson ? pt.ey : 1.0; }
}  // namespace

double ObjectiveValue(const Model& model, std::span<const Point> points, const double* p, Objective objective) {
  if (objective == Objective::kChi2) return Chi2(model, points, p);
  double sum = 0;
  for (const Point& pt : points)
    sum += Weight(objective, pt) * PoissonTerm(pt.y, model.Evaluate(pt.x, p, nullptr, nullptr));
  return sum;
}

namespace {

// A point's residual r (the objective is the sum of r^2) and dr/df.
double Residual(Objective obj, const Point& pt, double f) {
  if (obj == Objective::kChi2) return (f - pt.y) / pt.ey;
  const double d = Weight(obj, pt) * PoissonTerm(pt.y, f);
  return f >= pt.y ? std::sqrt(d) : -std::sqrt(d);
}
double ResidualSlope(Objective obj, const Point& pt, double f, double r) {
  if (obj == Objective::kChi2) return 1 / pt.ey;
  // r = sqrt(w) r0: dr0/df = (1 - y/f) / r0, which tends to sqrt(y)/f where f meets y
  const double sw = std::sqrt(Weight(obj, pt)), r0 = r / sw;
  if (pt.y > 0 && std::fabs(f - pt.y) < 1e-6 * pt.y) return sw * std::sqrt(pt.y) / f;
  return r0 != 0 ? sw * (1 - pt.y / f) / r0 : 0;
}

// Stands in for a residual that is not finite, so that the trust region rejects the step.
constexpr double kHugeResidual = 1e150;
constexpr std::size_t kMaxIterations = 1000;
constexpr int kMaxNewtonSteps = 20;
// Minuit's positive-definiteness threshold on the unit-diagonal scaled Hessian.
constexpr double kEpsPosDef = 1e-6;
// Minuit2's machine precision eps = 8 * 2^-53 = 4 * DBL_EPSILON (the value of the Minuit2
// in Debian's iminuit 2.11; the newest Minuit2 sources use 8 * DBL_EPSILON), and its
// eps2 = 2 sqrt(eps), which sets the numerical-derivative steps.
const double kMinuitEps = 4 * std::numeric_limits<double>::epsilon();
const double kMinuitEps2 = 2 * std::sqrt(kMinuitEps);

struct Problem {
  const Model& model;
  std::span<const Point> points;
  std::size_t npar;
  Objective obj;
  std::vector<double> p, grad;  // scratch

  // Copies x into p; false when p is not finite or outside the model's domain.
  bool Load(const gsl_vector* x) {
    for (std::size_t i = 0; i < npar; ++i) p[i] = gsl_vector_get(x, i);
    for (double v : p)
      if (!std::isfinite(v)) return false;
    return model.InDomain(p.data());
  }
};

int ResidualF(const gsl_vector* x, void* data, gsl_vector* f) {
  auto& pr = *static_cast<Problem*>(data);
  const bool ok = pr.Load(x);
  for (std::size_t k = 0; k < pr.points.size(); ++k) {
    const Point& pt = pr.points[k];
    double r = ok ? Residual(pr.obj, pt, pr.model.Evaluate(pt.x, pr.p.data(), nullptr, nullptr)) : kHugeResidual;
    if (!std::isfinite(r) || std::fabs(r) > kHugeResidual) r = kHugeResidual;
    gsl_vector_set(f, k, r);
  }
  return GSL_SUCCESS;
}

// An all-zero Jacobian (the model underflows at every point) is refused: GSL's QR solver
// would raise an error through its handler, which aborts by default.
int ResidualDf(const gsl_vector* x, void* data, gsl_matrix* J) {
  auto& pr = *static_cast<Problem*>(data);
  const bool ok = pr.Load(x);
  bool nonzero = false;
  for (std::size_t k = 0; k < pr.points.size(); ++k) {
    const Point& pt = pr.points[k];
    double slope = 0;
    if (ok) {
      const double f = pr.model.Evaluate(pt.x, pr.p.data(), pr.grad.data(), nullptr);
      slope = pr.obj == Objective::kChi2 ? 0 : ResidualSlope(pr.obj, pt, f, Residual(pr.obj, pt, f));
    }
    for (std::size_t j = 0; j < pr.npar; ++j) {
      double v = ok ? (pr.obj == Objective::kChi2 ? pr.grad[j] / pt.ey : slope * pr.grad[j]) : 0.0;
      if (!std::isfinite(v)) v = 0.0;
      nonzero = nonzero || v != 0.0;
      gsl_matrix_set(J, k, j, v);
    }
  }
  return nonzero ? GSL_SUCCESS : GSL_EBADFUNC;
}

// chi2, b = 1/2 dchi2/dp and the full A = 1/2 d2chi2/dp dp at p.
struct Local {
  double chi2 = 0;
  std::vector<double> b, A;
  bool finite = false;
};

Local Evaluate(const Model& model, std::span<const Point> points, const std::vector<double>& p, Objective obj) {
  const std::size_t n = p.size();
  Local L;
  L.b.assign(n, 0.0);
  L.A.assign(n * n, 0.0);
  std::vector<double> g(n), h(n * n);
  for (const Point& pt : points) {
    const double f = model.Evaluate(pt.x, p.data(), g.data(), h.data());
    if (obj == Objective::kChi2) {
      const double w = 1.0 / (pt.ey * pt.ey);
      const double d = f - pt.y;
      L.chi2 += d * d * w;
      for (std::size_t i = 0; i < n; ++i) {
        L.b[i] += d * w * g[i];
        for (std::size_t j = 0; j <= i; ++j) L.A[i * n + j] += w * (g[i] * g[j] + d * h[i * n + j]);
      }
      continue;
    }
    // half the first and second derivatives of the Poisson term in f
    const double w = Weight(obj, pt);
    L.chi2 += w * PoissonTerm(pt.y, f);
    const double d1 = w * (1 - pt.y / f), d2 = w * pt.y / (f * f);
    for (std::size_t i = 0; i < n; ++i) {
      L.b[i] += d1 * g[i];
      for (std::size_t j = 0; j <= i; ++j) L.A[i * n + j] += d2 * g[i] * g[j] + d1 * h[i * n + j];
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < i; ++j) L.A[j * n + i] = L.A[i * n + j];
  L.finite = std::isfinite(L.chi2);
  for (double v : L.b) L.finite = L.finite && std::isfinite(v);
  for (double v : L.A) L.finite = L.finite && std::isfinite(v);
  return L;
}

// Eigen-decomposition of a symmetric matrix (row-major n x n): ascending eigenvalues and
// eigenvectors as columns of vec (row-major).
void SymmetricEigen(const std::vector<double>& m, std::size_t n, std::vector<double>& val, std::vector<double>& vec) {
  std::vector<double> a = m;
  val.assign(n, 0.0);
  vec.assign(n * n, 0.0);
  gsl_matrix_view av = gsl_matrix_view_array(a.data(), n, n);
  gsl_vector_view ev = gsl_vector_view_array(val.data(), n);
  gsl_matrix_view vv = gsl_matrix_view_array(vec.data(), n, n);
  gsl_eigen_symmv_workspace* w = gsl_eigen_symmv_alloc(n);
  gsl_eigen_symmv(&av.matrix, &ev.vector, &vv.matrix, w);
  gsl_eigen_symmv_free(w);
  gsl_eigen_symmv_sort(&ev.vector, &vv.matrix, GSL_EIGEN_SORT_VAL_ASC);
}

// The covariance 2 H^-1 (error definition 1) from H = d2chi2/dp dp, after testing H and,
// if needed, forcing it positive definite with Minuit's MnPosDef rules. Returns false
// when it had to be forced.
bool CovarianceFromHessian(std::vector<double> H, std::size_t n, std::vector<double>& cov) {
  bool posdef = true;
  double dgmin = H[0];
  for (std::size_t i = 0; i < n; ++i) dgmin = std::min(dgmin, H[i * n + i]);
  if (dgmin <= 0) {
    posdef = false;
    const double dg = 0.5 + kEpsPosDef - dgmin;
    for (std::size_t i = 0; i < n; ++i) H[i * n + i] += dg;
  }
  // Unit-diagonal scaling P = S H S, S = diag(1/sqrt(H_ii)).
  std::vector<double> s(n), P(n * n);
  for (std::size_t i = 0; i < n; ++i) s[i] = 1.0 / std::sqrt(H[i * n + i]);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) P[i * n + j] = H[i * n + j] * s[i] * s[j];
  std::vector<double> val, vec;
  SymmetricEigen(P, n, val, vec);
  const double pmin = val.front();
  const double pmax = std::max(std::fabs(val.back()), 1.0);
  if (!(pmin > kEpsPosDef * pmax)) {
    posdef = false;
    // Scaling the diagonal of H by (1 + padd) adds padd to the diagonal of P.
    const double padd = 0.001 * pmax - pmin;
    for (double& v : val) v += padd;
  }
  // cov = 2 H^-1 = 2 S P^-1 S.
  cov.assign(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      double sum = 0;
      for (std::size_t k = 0; k < n; ++k) sum += vec[i * n + k] * vec[j * n + k] / val[k];
      cov[i * n + j] = 2 * s[i] * s[j] * sum;
    }
  return posdef;
}

// Covariance from the analytic A = H/2.
bool CovarianceFromA(const std::vector<double>& A, std::size_t n, std::vector<double>& cov) {
  std::vector<double> H(A.size());
  for (std::size_t i = 0; i < A.size(); ++i) H[i] = 2 * A[i];
  return CovarianceFromHessian(std::move(H), n, cov);
}

// H as Minuit2's HESSE computes it at a converged MIGRAD minimum: central differences on
// the diagonal and forward differences off it, with MIGRAD's numerical-gradient steps
// d_i = sqrt(dfmin / (|H_ii| + eps2)), dfmin = 8 eps2 (|chi2| + 1) (HESSE keeps them
// because its first second derivatives agree with MIGRAD's). Returns false when a second
// derivative stays exactly zero (Minuit: "2nd derivative zero", HESSE fails).
bool HesseMatrix(const Model& model, std::span<const Point> points, const std::vector<double>& p,
                 const std::vector<double>& A, std::vector<double>& H, Objective obj) {
  const std::size_t n = p.size();
  const double eps2 = kMinuitEps2;
  auto Chi2 = [obj](const Model& m, std::span<const Point> pts, const double* q) {
    return ObjectiveValue(m, pts, q, obj);
  };
  const double f0 = Chi2(model, points, p.data());
  const double dfmin = 8 * eps2 * (std::fabs(f0) + 1);
  const double vrysml = 8 * kMinuitEps * kMinuitEps;
  std::vector<double> d(n), yy(n), x = p;
  H.assign(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    double step = std::sqrt(dfmin / (std::fabs(2 * A[i * n + i]) + eps2));
    step = std::max(step, std::max(vrysml, 8 * std::fabs(eps2 * p[i])));
    step = std::max(step, 8 * eps2 * (std::fabs(p[i]) + eps2));
    double sag = 0, fs1 = 0;
    for (int tries = 0; tries < 5 && sag == 0; ++tries) {
      if (tries > 0) step *= 10;
      x[i] = p[i] + step;
      fs1 = Chi2(model, points, x.data());
      x[i] = p[i] - step;
      const double fs2 = Chi2(model, points, x.data());
      x[i] = p[i];
      sag = 0.5 * (fs1 + fs2 - 2 * f0);
    }
    if (sag == 0 || !std::isfinite(sag)) return false;
    H[i * n + i] = 2 * sag / (step * step);
    d[i] = step;
    yy[i] = fs1;
  }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      x[i] = p[i] + d[i];
      x[j] = p[j] + d[j];
      const double fs = Chi2(model, points, x.data());
      x[i] = p[i];
      x[j] = p[j];
      H[i * n + j] = H[j * n + i] = (fs + f0 - yy[i] - yy[j]) / (d[i] * d[j]);
    }
  return std::all_of(H.begin(), H.end(), [](double v) { return std::isfinite(v); });
}

double Edm(const std::vector<double>& b, const std::vector<double>& cov) {
  // g = 2b; edm = g^T cov g / 4 = b^T cov b.
  const std::size_t n = b.size();
  double e = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) e += b[i] * cov[i * n + j] * b[j];
  return e;
}

bool AllFinite(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// Newton steps with the analytic full Hessian, each halved until chi2 does not increase.
int Polish(const Model& model, std::span<const Point> points, std::vector<double>& p, Objective obj) {
  const std::size_t n = p.size();
  int steps = 0;
  std::vector<double> cov, trial(n), dp(n);
  for (int it = 0; it < kMaxNewtonSteps; ++it) {
    const Local L = Evaluate(model, points, p, obj);
    if (!L.finite || !CovarianceFromA(L.A, n, cov)) break;
    // cov = A^-1, so the Newton step is -cov b; it predicts a decrease of b^T cov b.
    bool negligible = true;
    double predicted = 0;
    for (std::size_t i = 0; i < n; ++i) {
      double d = 0;
      for (std::size_t j = 0; j < n; ++j) d -= cov[i * n + j] * L.b[j];
      dp[i] = d;
      predicted -= L.b[i] * d;
      const double scale = std::max(std::fabs(p[i]), std::sqrt(cov[i * n + i]));
      if (std::fabs(d) > 1e-13 * scale) negligible = false;
    }
    if (negligible) break;
    // Below chi2's rounding level the comparison of chi2 values is noise: the step is
    // taken unless it visibly increases chi2.
    const double noise = 64 * std::numeric_limits<double>::epsilon() * std::fabs(L.chi2);
    const double allowed = predicted <= noise ? L.chi2 + noise : L.chi2;
    // Near the minimum the full step is taken; halving guards against a poor start.
    bool accepted = false;
    for (double t = 1; t > 1.0 / 512; t *= 0.5) {
      for (std::size_t i = 0; i < n; ++i) trial[i] = p[i] + t * dp[i];
      if (!AllFinite(trial) || !model.InDomain(trial.data())) continue;
      const double c = ObjectiveValue(model, points, trial.data(), obj);
      if (std::isfinite(c) && c <= allowed) {
        accepted = true;
        break;
      }
    }
    if (!accepted) break;
    p = trial;
    ++steps;
  }
  return steps;
}

// The fit of all the model's parameters (Chi2Fit's description, for either objective).
Result Core(const Model& model, std::span<const Point> points, std::span<const double> init, Objective obj) {
  const std::size_t npar = model.NPar();
  Result r;
  r.params.assign(npar, 0.0);
  std::copy_n(init.begin(), std::min(npar, init.size()), r.params.begin());
  r.errors.assign(npar, 0.0);
  r.covariance.assign(npar * npar, 0.0);
  r.npoints = static_cast<int>(points.size());
  r.ndf = r.npoints - static_cast<int>(npar);

  if (points.empty()) {
    r.status = kEmpty;
    return r;
  }
  bool good = npar > 0 && init.size() == npar && AllFinite(init);
  for (const Point& pt : points)
    good = good && std::isfinite(pt.x) && std::isfinite(pt.y) &&
           (obj != Objective::kPoisson ? std::isfinite(pt.ey) && pt.ey > 0 : true) &&
           (obj == Objective::kChi2 || pt.y >= 0);
  if (!good) {
    r.status = kBadInput;
    return r;
  }
  {
    std::vector<double> xs;
    xs.reserve(points.size());
    for (const Point& pt : points) xs.push_back(pt.x);
    std::sort(xs.begin(), xs.end());
    if (static_cast<std::size_t>(std::unique(xs.begin(), xs.end()) - xs.begin()) < npar) {
      r.status = kUnderdetermined;
      return r;
    }
  }
  if (!model.InDomain(r.params.data())) {
    r.status = kBadSeed;
    return r;
  }

  // Trust-region Levenberg-Marquardt with More's scaling and a QR solver (geodesic
  // acceleration costs more per iteration than it saves on these fits; the Newton polish
  // below finishes the convergence).
  Problem pr{model, points, npar, obj, std::vector<double>(npar), std::vector<double>(npar)};
  gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
  params.trs = gsl_multifit_nlinear_trs_lm;
  params.scale = gsl_multifit_nlinear_scale_more;
  params.solver = gsl_multifit_nlinear_solver_qr;
  gsl_multifit_nlinear_fdf fdf{};
  fdf.f = ResidualF;
  fdf.df = ResidualDf;
  fdf.n = points.size();
  fdf.p = npar;
  fdf.params = &pr;

  std::vector<double> p = r.params;
  std::size_t gslIterations = 0;
  bool started = false;
  {
    gsl_multifit_nlinear_workspace* w =
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, points.size(), npar);
    gsl_vector_view x0 = gsl_vector_view_array(p.data(), npar);
    if (gsl_multifit_nlinear_init(&x0.vector, &fdf, w) == GSL_SUCCESS) {
      started = true;
      // Stops on convergence, on no progress (GSL_ENOPROG, usual at the minimum) or when a
      // Jacobian is refused; convergence itself is judged below from edm.
      int info = 0;
      while (gslIterations < kMaxIterations) {
        const int st = gsl_multifit_nlinear_iterate(w);
        if (st != GSL_SUCCESS) break;
        ++gslIterations;
        if (gsl_multifit_nlinear_test(1e-10, 1e-12, 0.0, &info, w) == GSL_SUCCESS) break;
      }
      const gsl_vector* x = gsl_multifit_nlinear_position(w);
      for (std::size_t i = 0; i < npar; ++i) p[i] = gsl_vector_get(x, i);
    }
    gsl_multifit_nlinear_free(w);
  }
  const bool hitLimit = gslIterations >= kMaxIterations;

  const bool usable = started && AllFinite(p) && model.InDomain(p.data());
  const int newton = usable ? Polish(model, points, p, obj) : 0;
  r.params = p;
  r.iterations = static_cast<int>(gslIterations) + newton;
  const Local L = usable ? Evaluate(model, points, p, obj) : Local{};
  if (!usable || !L.finite) {
    // Not started: the model's derivatives vanish at every point (Minuit: "all derivatives
    // are zero"); or chi2 is not finite at the end point.
    r.chi2 = AllFinite(p) && model.InDomain(p.data()) ? ObjectiveValue(model, points, p.data(), obj)
                                                      : std::numeric_limits<double>::quiet_NaN();
    r.edm = std::numeric_limits<double>::quiet_NaN();
    r.status = kFailed;
    return r;
  }
  r.chi2 = L.chi2;
  // edm from the analytic Hessian; errors as HESSE obtains them.
  std::vector<double> exact;
  const bool exactPosdef = CovarianceFromA(L.A, npar, exact);
  r.edm = Edm(L.b, exact);
  std::vector<double> H;
  bool posdef = exactPosdef;
  r.status = kOk;
  if (HesseMatrix(model, points, p, L.A, H, obj)) {
    posdef = CovarianceFromHessian(std::move(H), npar, r.covariance);
  } else {
    r.covariance = exact;
    r.status = kHesseFailed;
  }
  for (std::size_t i = 0; i < npar; ++i) r.errors[i] = std::sqrt(r.covariance[i * npar + i]);

  if (!posdef && r.status == kOk) r.status = kMadePosDef;
  if (!(r.edm <= kEdmMax)) r.status = hitLimit ? kIterationLimit : kAboveMaxEdm;
  r.valid = r.status == kOk || r.status == kMadePosDef;
  return r;
}

// Minuit's transformations between a limited parameter p and its internal q.
double ToExternal(const Limits& l, double q) {
  if (l.lower && l.upper) return l.lo + 0.5 * (l.hi - l.lo) * (std::sin(q) + 1);
  if (l.lower) return l.lo - 1 + std::sqrt(q * q + 1);
  if (l.upper) return l.hi + 1 - std::sqrt(q * q + 1);
  return q;
}
double Slope(const Limits& l, double q) {
  if (l.lower && l.upper) return 0.5 * (l.hi - l.lo) * std::cos(q);
  if (l.lower) return q / std::sqrt(q * q + 1);
  if (l.upper) return -q / std::sqrt(q * q + 1);
  return 1;
}
double Curvature(const Limits& l, double q) {
  if (l.lower && l.upper) return -0.5 * (l.hi - l.lo) * std::sin(q);
  if (l.lower) return 1 / std::pow(q * q + 1, 1.5);
  if (l.upper) return -1 / std::pow(q * q + 1, 1.5);
  return 0;
}
double ToInternal(const Limits& l, double p) {
  if (l.lower && l.upper) {
    // inside by Minuit's margin where p sits on (or beyond) a limit
    const double piby2 = 2 * std::atan(1.0), distnn = 8 * std::sqrt(kMinuitEps2);
    const double yy = 2 * (p - l.lo) / (l.hi - l.lo) - 1;
    if (yy * yy > 1 - kMinuitEps2) return yy < 0 ? -piby2 + distnn : piby2 - distnn;
    return std::asin(yy);
  }
  if (l.lower || l.upper) {
    const double yy = l.lower ? p - l.lo + 1 : l.hi - p + 1;
    return yy * yy < 1 ? 0 : std::sqrt(yy * yy - 1);
  }
  return p;
}

// The model over the free parameters, in Minuit's internal coordinates of the limited ones.
class Internal final : public Model {
 public:
  Internal(const Model& inner, std::vector<double> full, std::vector<std::size_t> free, std::vector<Limits> limits)
      : fInner(inner), fFull(std::move(full)), fFree(std::move(free)), fLimits(std::move(limits)),
        fGrad(fFull.size()), fHess(fFull.size() * fFull.size()) {}
  std::size_t NPar() const override { return fFree.size(); }
  std::string_view Name() const override { return fInner.Name(); }
  std::string_view ParName(std::size_t i) const override { return fInner.ParName(fFree[i]); }
  bool InDomain(const double* q) const override { return fInner.InDomain(External(q)); }
  double Evaluate(double x, const double* q, double* grad, double* hess) const override {
    const std::size_t n = fFull.size(), m = fFree.size();
    const double v = fInner.Evaluate(x, External(q), grad || hess ? fGrad.data() : nullptr, hess ? fHess.data() : nullptr);
    for (std::size_t i = 0; i < m; ++i) {
      const double di = Slope(fLimits[i], q[i]);
      if (grad) grad[i] = fGrad[fFree[i]] * di;
      if (!hess) continue;
      for (std::size_t j = 0; j < m; ++j)
        hess[i * m + j] = fHess[fFree[i] * n + fFree[j]] * di * Slope(fLimits[j], q[j]);
      hess[i * m + i] += fGrad[fFree[i]] * Curvature(fLimits[i], q[i]);
    }
    return v;
  }
  const double* External(const double* q) const {
    for (std::size_t i = 0; i < fFree.size(); ++i) fFull[fFree[i]] = ToExternal(fLimits[i], q[i]);
    return fFull.data();
  }

 private:
  const Model& fInner;
  mutable std::vector<double> fFull;
  std::vector<std::size_t> fFree;
  std::vector<Limits> fLimits;
  mutable std::vector<double> fGrad, fHess;
};

// The fit of the free parameters, mapped back to all of them (no MINOS or IMPROVE).
Result FitFree(const Model& model, std::span<const Point> points, std::span<const double> init,
               const Options& o) {
  const std::size_t n = model.NPar();
  std::vector<std::size_t> free;
  std::vector<Limits> limits;
  bool plain = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (i < o.fixed.size() && o.fixed[i]) {
      plain = false;
      continue;
    }
    free.push_back(i);
    Limits l = i < o.limits.size() ? o.limits[i] : Limits{};
    if (l.lower && l.upper && !(l.lo < l.hi)) l = Limits{};
    if (l.lower || l.upper) plain = false;
    limits.push_back(l);
  }
  if (plain || init.size() != n) {
    Result r = Core(model, points, init, o.objective);
    r.fval = r.chi2;
    r.nfree = static_cast<int>(n);
    return r;
  }
  std::vector<double> full(init.begin(), init.end()), q;
  for (std::size_t k = 0; k < free.size(); ++k) q.push_back(ToInternal(limits[k], init[free[k]]));
  const Internal inner(model, full, free, limits);
  Result ri = Core(inner, points, q, o.objective);
  const std::size_t m = free.size();
  Result r = ri;
  r.params = full;
  r.errors.assign(n, 0.0);
  r.covariance.assign(n * n, 0.0);
  r.nfree = static_cast<int>(m);
  r.ndf = r.npoints - static_cast<int>(m);
  r.fval = r.chi2;
  if (ri.params.size() != m) return r;
  for (std::size_t k = 0; k < m; ++k) r.params[free[k]] = ToExternal(limits[k], ri.params[k]);
  if (ri.covariance.size() != m * m) return r;
  for (std::size_t k = 0; k < m; ++k) {
    const Limits& l = limits[k];
    const double qk = ri.params[k], ek = ri.errors[k];
    double e = ek;
    if (l.lower || l.upper) {
      // Minuit2's Int2extError: the mean of the two displacements
      const double u = ToExternal(l, qk);
      double du1 = ToExternal(l, qk + ek) - u;
      const double du2 = ToExternal(l, qk - ek) - u;
      if (l.lower && l.upper && ek > 1) du1 = l.hi - l.lo;
      e = 0.5 * (std::fabs(du1) + std::fabs(du2));
    }
    r.errors[free[k]] = e;
    for (std::size_t j = 0; j < m; ++j)
      r.covariance[free[k] * n + free[j]] =
          Slope(l, qk) * ri.covariance[k * m + j] * Slope(limits[j], ri.params[j]);
  }
  return r;
}

// The objective minimised over the other free parameters with parameter i fixed at v,
// starting from (and updating) start.
double Profile(const Model& model, std::span<const Point> points, const Options& o, std::size_t i, double v,
               std::vector<double>& start) {
  Options p = o;
  p.minos = p.improve = false;
  p.fixed.resize(model.NPar(), false);
  p.fixed[i] = true;
  start[i] = v;
  const Result r = FitFree(model, points, start, p);
  if (r.status < 0 || !std::isfinite(r.fval)) return std::numeric_limits<double>::quiet_NaN();
  start = r.params;
  return r.fval;
}

// One side of MINOS for parameter i: the distance (signed by dir) to the crossing of
// Fmin + 1, or to the limit that stops it; false when no crossing was found.
bool MinosSide(const Model& model, std::span<const Point> points, const Options& o, const Result& best, std::size_t i,
               int dir, double& distance) {
  const double p0 = best.params[i], s = best.errors[i], target = best.fval + 1;
  distance = 0;
  if (!(s > 0)) return false;
  const Limits l = i < o.limits.size() ? o.limits[i] : Limits{};
  const bool limited = dir > 0 ? l.upper : l.lower;
  const double bound = dir > 0 ? l.hi : l.lo;
  std::vector<double> start = best.params;
  // bracket: a below the target (the minimum), b above it
  double a = 0, ga = -1, b = s, gb = 0;
  for (int k = 0;; ++k) {
    if (limited && dir * (p0 + dir * b - bound) >= 0) {
      b = dir * (bound - p0);
      gb = Profile(model, points, o, i, bound, start) - target;
      if (!(gb >= 0)) {
        distance = dir * b;
        return std::isfinite(gb);
      }
      break;
    }
    gb = Profile(model, points, o, i, p0 + dir * b, start) - target;
    if (!std::isfinite(gb)) return false;
    if (gb >= 0) break;
    if (k == 30) return false;
    a = b;
    ga = gb;
    b *= 2;
  }
  // regula falsi (Illinois) between a and b, warm-started from the last profile
  int side = 0;
  for (int it = 0; it < 60 && std::fabs(b - a) > 1e-7 * s; ++it) {
    const double c = (a * gb - b * ga) / (gb - ga);
    const double gc = Profile(model, points, o, i, p0 + dir * c, start) - target;
    if (!std::isfinite(gc)) return false;
    if (std::fabs(gc) < 1e-9) {
      a = b = c;
      break;
    }
    if (gc < 0) {
      a = c;
      ga = gc;
      if (side == -1) gb *= 0.5;
      side = -1;
    } else {
      b = c;
      gb = gc;
      if (side == 1) ga *= 0.5;
      side = 1;
    }
  }
  distance = dir * 0.5 * (a + b);
  return true;
}

}  // namespace

Result Chi2Fit(const Model& model, std::span<const Point> points, std::span<const double> init) {
  return Core(model, points, init, Objective::kChi2);
}

Result Fit(const Model& model, std::span<const Point> points, std::span<const double> init, const Options& options) {
  Result r = FitFree(model, points, init, options);
  if (r.status < 0) return r;
  const std::size_t n = model.NPar();
  auto isFree = [&](std::size_t i) { return !(i < options.fixed.size() && options.fixed[i]); };
  if (options.improve && r.valid) {
    Options o = options;
    o.minos = o.improve = false;
    const Result base = r;
    for (std::size_t i = 0; i < n; ++i) {
      if (!isFree(i) || !(base.errors[i] > 0)) continue;
      for (int dir : {-1, 1}) {
        std::vector<double> start = base.params;
        start[i] += dir * 3 * base.errors[i];
        if (i < o.limits.size()) {
          const Limits& l = o.limits[i];
          if (l.lower) start[i] = std::max(start[i], l.lo);
          if (l.upper) start[i] = std::min(start[i], l.hi);
        }
        Result t = FitFree(model, points, start, o);
        if (t.valid && t.fval < r.fval - 1e-6 * std::max(1.0, std::fabs(r.fval))) {
          r = t;
          r.improved = true;
        }
      }
    }
  }
  if (options.objective == Objective::kWeightedPoisson && r.status >= 0 && r.covariance.size() == n * n) {
    // ROOT's weight correction: V = C A2 C, A2 half the Hessian of the objective with the
    // weights squared, C the covariance of the weighted fit
    std::vector<Point> squared(points.begin(), points.end());
    for (Point& pt : squared) pt.ey *= pt.ey;
    const Local L2 = Evaluate(model, squared, r.params, Objective::kWeightedPoisson);
    if (L2.finite) {
      std::vector<double> ca(n * n, 0.0), v(n * n, 0.0);
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
          for (std::size_t k = 0; k < n; ++k) ca[i * n + j] += r.covariance[i * n + k] * L2.A[k * n + j];
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
          for (std::size_t k = 0; k < n; ++k) v[i * n + j] += ca[i * n + k] * r.covariance[k * n + j];
      r.covariance = v;
      for (std::size_t i = 0; i < n; ++i) r.errors[i] = std::sqrt(std::max(0.0, v[i * n + i]));
    }
  }
  if (options.minos && options.objective != Objective::kWeightedPoisson && r.status >= 0 && std::isfinite(r.fval)) {
    r.lower.assign(n, 0.0);
    r.upper.assign(n, 0.0);
    r.minosValid.assign(n, false);
    for (std::size_t i = 0; i < n; ++i) {
      if (!isFree(i)) continue;
      double lo = 0, up = 0;
      const bool okLow = MinosSide(model, points, options, r, i, -1, lo);
      const bool okUp = MinosSide(model, points, options, r, i, 1, up);
      r.lower[i] = lo;
      r.upper[i] = up;
      r.minosValid[i] = okLow && okUp;
    }
  }
  return r;
}

}  // namespace rootlite::fit
