#!/usr/bin/python3
"""Reference values for test_tmath.cxx from scipy and numpy (Debian's python3-scipy);
prints the C++ table rows. The Landau density is integrated from its definition,
p(x) = 1/pi int_0^inf exp(-pi t/2) cos(x t + t ln t) dt."""
import math

import numpy as np
from scipy import integrate, special, stats


def landau_pdf(x):
    f = lambda t: math.exp(-math.pi * t / 2) * math.cos(x * t + t * math.log(t)) if t > 0 else 1.0
    v, _ = integrate.quad(f, 0, 60, limit=2000, epsabs=1e-15)
    return v / math.pi


rows = []
def row(expr, value, tol=1e-12):
    rows.append('    {"%s", %s, %.17g, %g},' % (expr.replace('"', '\\"'), expr, value, tol))

for x in (-2.5, -0.3, 0.0, 0.7, 1.9, 4.0):
    row("TMath::Erf(%r)" % x, special.erf(x), 1e-14)
    row("TMath::Erfc(%r)" % x, special.erfc(x), 1e-13)
    row("TMath::Freq(%r)" % x, stats.norm.cdf(x), 1e-13)
for x in (-0.99, -0.5, 0.1, 0.8):
    row("TMath::ErfInverse(%r)" % x, special.erfinv(x), 1e-12)
for x in (0.05, 0.7, 1.5):
    row("TMath::ErfcInverse(%r)" % x, special.erfcinv(x), 1e-12)
for p in (0.001, 0.3, 0.5, 0.975):
    row("TMath::NormQuantile(%r)" % p, stats.norm.ppf(p), 1e-12)
for z in (0.5, 3.0, 7.25):
    row("TMath::Gamma(%r)" % z, special.gamma(z), 1e-13)
    row("TMath::LnGamma(%r)" % z, special.gammaln(z), 1e-13)
for a, x in ((0.5, 0.3), (3.0, 2.5), (10.0, 14.0)):
    row("TMath::Gamma(%r, %r)" % (a, x), special.gammainc(a, x), 1e-12)
for p, q in ((0.5, 0.5), (2.0, 3.5)):
    row("TMath::Beta(%r, %r)" % (p, q), special.beta(p, q), 1e-12)
for x, a, b in ((0.2, 2.0, 3.0), (0.75, 0.5, 4.5)):
    row("TMath::BetaIncomplete(%r, %r, %r)" % (x, a, b), special.betainc(a, b, x), 1e-12)
for c, n in ((0.5, 1), (3.84, 1), (10.0, 10), (25.0, 12), (150.0, 100)):
    row("TMath::Prob(%r, %d)" % (c, n), stats.chi2.sf(c, n), 1e-11)
for p, n in ((0.5, 3.0), (0.95, 10.0)):
    row("TMath::ChisquareQuantile(%r, %r)" % (p, n), stats.chi2.ppf(p, n), 1e-10)
for z in (0.3, 0.6, 1.0, 1.36, 2.0):
    row("TMath::KolmogorovProb(%r)" % z, special.kolmogorov(z), 2e-7)
for t, n in ((-1.2, 3.0), (0.4, 8.0), (2.5, 20.0)):
    row("TMath::Student(%r, %r)" % (t, n), stats.t.pdf(t, n), 1e-12)
    row("TMath::StudentI(%r, %r)" % (t, n), stats.t.cdf(t, n), 1e-12)
row("TMath::StudentQuantile(0.975, 5.0)", stats.t.ppf(0.975, 5.0), 1e-9)
for x, m, s in ((0.0, 0.0, 1.0), (1.3, 0.5, 2.0), (-3.0, 1.0, 0.5)):
    row("TMath::Gaus(%r, %r, %r)" % (x, m, s), math.exp(-0.5 * ((x - m) / s) ** 2), 1e-15)
    row("TMath::Gaus(%r, %r, %r, kTRUE)" % (x, m, s), stats.norm.pdf(x, m, s), 1e-14)
for x, m, s in ((0.0, 0.0, 1.0), (-0.22278, 0.0, 1.0), (2.5, 1.0, 0.5), (-2.0, 0.0, 1.0), (12.0, 0.0, 1.0)):
    row("TMath::Landau(%r, %r, %r)" % (x, m, s), landau_pdf((x - m) / s), 2e-6)
    row("TMath::Landau(%r, %r, %r, kTRUE)" % (x, m, s), landau_pdf((x - m) / s) / s, 2e-6)
for x in (-1.0, 0.5, 3.0):
    cdf, _ = integrate.quad(landau_pdf, -8, x, epsabs=1e-12, limit=200)
    row("TMath::LandauI(%r)" % x, cdf, 2e-6)
for x, m, g in ((0.0, 0.0, 1.0), (91.0, 91.19, 2.5), (3.0, 1.0, 0.3)):
    row("TMath::BreitWigner(%r, %r, %r)" % (x, m, g), stats.cauchy.pdf(x, m, g / 2), 1e-14)
row("TMath::CauchyDist(0.7, 0.2, 1.5)", stats.cauchy.pdf(0.7, 0.2, 1.5), 1e-14)
for k, mu in ((0, 2.5), (3, 2.5), (12, 7.3), (2.5, 1.7)):
    row("TMath::Poisson(%r, %r)" % (k, mu), math.exp(k * math.log(mu) - mu - special.gammaln(k + 1)), 1e-13)
row("TMath::PoissonI(3.7, 2.5)", stats.poisson.pmf(3, 2.5), 1e-13)
for n, k in ((10, 3), (30, 15), (5, 0)):
    row("TMath::Binomial(%d, %d)" % (n, k), special.comb(n, k, exact=True), 1e-14)
for p, n, k in ((0.3, 10, 4), (0.5, 20, 10)):
    row("TMath::BinomialI(%r, %d, %d)" % (p, n, k), stats.binom.sf(k - 1, n, p), 1e-12)
row("TMath::Factorial(10)", math.factorial(10), 0)
for fn, sp in (("BesselI0", special.i0), ("BesselI1", special.i1), ("BesselJ0", special.j0), ("BesselJ1", special.j1),
               ("BesselK0", special.k0), ("BesselK1", special.k1), ("BesselY0", special.y0), ("BesselY1", special.y1)):
    row("TMath::%s(1.7)" % fn, sp(1.7), 1e-12)
row("TMath::LogNormal(2.0, 0.5, 0.0, 1.5)", stats.lognorm.pdf(2.0, 0.5, 0.0, 1.5), 1e-13)

data = np.array([3.1, -0.4, 7.25, 2.0, 2.0, 9.5, -1.75, 4.0, 0.5])
w = np.array([1.0, 2.0, 0.5, 3.0, 1.0, 0.25, 1.5, 2.0, 1.0])
row("TMath::Mean(9, kData)", data.mean(), 1e-14)
row("TMath::Mean(9, kData, kWeights)", np.average(data, weights=w), 1e-14)
row("TMath::RMS(9, kData)", data.std(ddof=1), 1e-14)
row("TMath::StdDev(9, kData)", data.std(ddof=1), 1e-14)
row("TMath::Median(9, kData)", np.median(data), 0)
row("TMath::Median(8, kData)", np.median(data[:8]), 0)
row("TMath::GeomMean(4, kPositive)", stats.gmean([1.5, 2.0, 8.0, 0.25]), 1e-14)
row("TMath::KOrdStat(9, kData, 2)", np.sort(data)[2], 0)
row("(double)TMath::LocMin(9, kData)", int(np.argmin(data)), 0)
row("(double)TMath::LocMax(9, kData)", int(np.argmax(data)), 0)
row("TMath::MinElement(9, kData)", data.min(), 0)
row("TMath::MaxElement(9, kData)", data.max(), 0)
sortedv = np.sort(data)
for v in (-5.0, -1.75, 2.0, 2.5, 100.0):
    # ROOT: the first element equal to value, else the last one below it.
    hit = v in sortedv
    pos = np.searchsorted(sortedv, v, side="left") if hit else np.searchsorted(sortedv, v, side="right") - 1
    row("(double)TMath::BinarySearch(9, kSorted, %r)" % v, int(pos), 0)
row("TMath::Hypot(3.0, 4.0)", 5.0, 1e-15)
row("(double)TMath::Nint(2.5)", 2, 0)
row("(double)TMath::Nint(3.5)", 4, 0)
row("(double)TMath::Nint(-2.5)", -2, 0)
row("(double)TMath::Nint(-2.6)", -3, 0)
print("\n".join(rows))
print("// kSorted = ", ", ".join("%r" % v for v in sortedv))
