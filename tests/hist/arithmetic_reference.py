#!/usr/bin/python3
"""Reference values for test_hist_arithmetic.cxx (numpy and scipy, Debian's python3-scipy).
The samples are the same formulas as in the test; bins are [low, up) as ROOT's."""
import math

import numpy as np
from scipy import special, stats


def sample(n, mul, off, scale):
    return np.array([((i * mul + off) % 1000) / 1000.0 * scale for i in range(n)])


def counts(x, nb, lo, hi, w=None):
    edges = np.linspace(lo, hi, nb + 1)
    idx = np.floor((x - lo) / (hi - lo) * nb).astype(int)
    c = np.zeros(nb)
    s2 = np.zeros(nb)
    ww = np.ones_like(x) if w is None else w
    for i, v in zip(idx, ww):
        if 0 <= i < nb:
            c[i] += v
            s2[i] += v * v
    return c, s2


def emit(name, vals):
    print("const double %s[] = {%s};" % (name, ", ".join("%.17g" % v for v in vals)))


# Two 20-bin histograms on [0, 10): a (500 entries) and b (300 entries, a subset rule).
xa = sample(500, 7919, 13, 10.0)
xb = xa[:300] * 0.9 + 0.5
ca, _ = counts(xa, 20, 0, 10)
cb, _ = counts(xb, 20, 0, 10)
emit("kAddContent", ca - 0.5 * cb)
emit("kAddError", np.sqrt(ca + 0.25 * cb))
emit("kMulContent", ca * cb)
emit("kMulError", np.sqrt(ca * cb * cb + cb * ca * ca))
ratio = np.where(cb > 0, ca / np.where(cb > 0, cb, 1), 0)
emit("kDivContent", ratio)
emit("kDivError", np.where(cb > 0, np.sqrt((ca * cb * cb + cb * ca * ca) / np.where(cb > 0, cb, 1) ** 4), 0))
# Efficiency: pass = the entries of b whose index is not a multiple of 3, total = b.
cp, _ = counts(xb[np.arange(300) % 3 != 0], 20, 0, 10)
eff = np.where(cb > 0, cp / np.where(cb > 0, cb, 1), 0)
emit("kEffContent", eff)
emit("kEffError", np.where(cb > 0, np.sqrt(np.abs(eff * (1 - eff) / np.where(cb > 0, cb, 1))), 0))
# Rebin(3): 6 bins of 1.5 on [0, 9), the last 2 bins into the overflow.
emit("kRebinContent", [ca[3 * k:3 * k + 3].sum() for k in range(6)] + [ca[18:].sum()])
# Quantiles of a: linear inside the bins of the cumulative distribution.
cum = np.concatenate([[0], np.cumsum(ca)]) / ca.sum()
edges = np.linspace(0, 10, 21)
probs = [0.1, 0.25, 0.5, 0.9, 1.0]
emit("kQuantiles", [np.interp(p, cum, edges) for p in probs])
# Kolmogorov: the largest distance of the cumulative sums, and its probability.
d = np.max(np.abs(np.cumsum(ca) / ca.sum() - np.cumsum(cb) / cb.sum()))
z = d * math.sqrt(ca.sum() * cb.sum() / (ca.sum() + cb.sum()))
emit("kKolmogorov", [d, special.kolmogorov(z)])
# Chi-square of two unweighted histograms: the 2 x n contingency table.
keep = (ca + cb) > 0
chi2, p, dof, _ = stats.chi2_contingency(np.vstack([ca[keep], cb[keep]]), correction=False)
emit("kChi2UU", [chi2, dof, p])
# FillRandom("gaus") over [-3, 3), 30 bins, 2000 draws of TRandom3(1234): the inverse of the
# cumulative of the bin integrals (scipy's normal cdf), numpy's Mersenne Twister.
e = np.linspace(-3, 3, 31)
integ = np.concatenate([[0], np.cumsum(np.diff(stats.norm.cdf(e)))])
integ /= integ[-1]
rs = np.random.RandomState(1234)
fill = np.zeros(30)
for _ in range(2000):
    while True:
        r1 = int(rs.randint(0, 2**32, dtype=np.uint64)) * 2.3283064365386963e-10
        if r1:
            break
    ib = np.searchsorted(integ[:30], r1, side="right") - 1
    if ib < 30 and integ[ib] == r1 and ib > 0:
        pass
    x = e[ib] + (e[ib + 1] - e[ib]) * (r1 - integ[ib]) / (integ[ib + 1] - integ[ib])
    b = int(math.floor((x + 3) / 6 * 30))
    if 0 <= b < 30:
        fill[b] += 1
emit("kFillRandomGaus", fill)
# A 2-D sample for the covariance and correlation (weights 1 + i % 3).
x2 = sample(400, 7919, 5, 4.0) - 2
y2 = 0.6 * x2 + sample(400, 104729, 77, 2.0) - 1
w2 = np.array([1.0 + i % 3 for i in range(400)])
cov = np.cov(x2, y2, aweights=w2, bias=True)
emit("kCov", [cov[0, 1], cov[0, 0], cov[1, 1], cov[0, 1] / math.sqrt(cov[0, 0] * cov[1, 1])])
