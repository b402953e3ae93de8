#!/usr/bin/python3
"""Reference tables for test_graph.cxx and test_efficiency.cxx (numpy, scipy: Debian's
python3-numpy and python3-scipy). Prints C++ arrays to paste into the tests.

Graph interpolation: numpy's interp between the neighbours in x, the straight line through
the two nearest points outside (ROOT's TGraph::Eval), scipy's not-a-knot cubic spline
(ROOT's TSpline3 without end conditions). Efficiency intervals: scipy's beta and normal
quantiles in the textbook formulas (Clopper-Pearson, Wilson score, normal approximation,
Agresti-Coull, Bayesian central intervals with Beta(1, 1) and Beta(0.5, 0.5) priors)."""
import numpy as np
from scipy import interpolate, stats


def emit(name, vals):
    print("constexpr double %s[] = {%s};" % (name, ", ".join("%.17g" % v for v in vals)))


# The unsorted graph of the interpolation tests.
gx = np.array([3.0, 0.5, 2.0, 5.5, 4.0, 1.0, 7.0])
gy = np.array([1.2, -0.4, 2.5, 0.3, 3.3, 0.9, -1.0])
at = np.array([-1.0, 0.5, 0.75, 1.7, 3.9, 5.5, 6.2, 9.0])
order = np.argsort(gx)
xs, ys = gx[order], gy[order]


def linear(x):
    if x < xs[0]:
        a, b = 0, 1
    elif x > xs[-1]:
        a, b = -2, -1
    else:
        return np.interp(x, xs, ys)
    return ys[a] + (x - xs[a]) * (ys[b] - ys[a]) / (xs[b] - xs[a])


emit("kEvalAt", at)
emit("kEvalLinear", [linear(x) for x in at])
emit("kEvalSpline", interpolate.CubicSpline(xs, ys, bc_type="not-a-knot", extrapolate=True)(at))
emit("kEvalSpline4", interpolate.CubicSpline(xs[:4], ys[:4], bc_type="not-a-knot", extrapolate=True)(at))
emit("kMeanRms", [gx.mean(), gx.std(), gy.mean(), gy.std(), np.cov(gx, gy, bias=True)[0, 1],
                  np.corrcoef(gx, gy)[0, 1]])

# Efficiency intervals: (total, passed) per row; columns low, up for each method.
cases = [(10, 0), (10, 3), (10, 10), (1, 1), (50, 17), (200, 199), (7, 2), (3, 0)]
emit("kEffTotal", [t for t, _ in cases])
emit("kEffPassed", [p for _, p in cases])


def cp(t, p, cl):
    a = (1 - cl) / 2
    lo = 0.0 if p == 0 else stats.beta.ppf(a, p, t - p + 1)
    up = 1.0 if p == t else stats.beta.ppf(1 - a, p + 1, t - p)
    return lo, up


def wilson(t, p, cl):
    z = stats.norm.ppf(1 - (1 - cl) / 2)
    centre = (p + z * z / 2) / (t + z * z)
    half = z / (t + z * z) * np.sqrt(p * (t - p) / t + z * z / 4)
    return max(centre - half, 0.0), min(centre + half, 1.0)


def normal(t, p, cl):
    z = stats.norm.ppf(1 - (1 - cl) / 2)
    e = p / t
    half = z * np.sqrt(e * (1 - e) / t)
    return max(e - half, 0.0), min(e + half, 1.0)


def agresti(t, p, cl):
    z = stats.norm.ppf(1 - (1 - cl) / 2)
    centre = (p + z * z / 2) / (t + z * z)
    half = z * np.sqrt(centre * (1 - centre) / (t + z * z))
    return max(centre - half, 0.0), min(centre + half, 1.0)


def bayes(t, p, cl, prior):
    a, b = p + prior, t - p + prior
    d = stats.beta(a, b)
    return d.ppf((1 - cl) / 2), d.ppf((1 + cl) / 2), a / (a + b)


CL = 0.682689492137
for name, fn in [("CP", cp), ("Wilson", wilson), ("Normal", normal), ("AC", agresti)]:
    rows = [fn(t, p, CL) for t, p in cases]
    emit("kEff%sLow" % name, [r[0] for r in rows])
    emit("kEff%sUp" % name, [r[1] for r in rows])
rows = [cp(t, p, 0.95) for t, p in cases]
emit("kEffCP95Low", [r[0] for r in rows])
emit("kEffCP95Up", [r[1] for r in rows])
for name, prior in [("Uniform", 1.0), ("Jeffrey", 0.5)]:
    rows = [bayes(t, p, CL, prior) for t, p in cases]
    emit("kEff%sLow" % name, [r[0] for r in rows])
    emit("kEff%sUp" % name, [r[1] for r in rows])
    emit("kEff%sMean" % name, [r[2] for r in rows])
