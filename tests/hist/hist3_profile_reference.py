#!/usr/bin/python3
"""Reference values for test_hist3_profile.cxx (numpy): 3-D histograms and profiles filled
with the same samples as the test. Bins are [low, up) as ROOT's, 0 the underflow and
n+1 the overflow."""
import numpy as np


def sample(n, mul, off, scale, shift=0.0):
    return np.array([((i * mul + off) % 1000) / 1000.0 * scale + shift for i in range(n)])


def bin_index(x, edges):
    """ROOT's bin numbers for values x on an axis with these edges."""
    n = len(edges) - 1
    idx = np.searchsorted(edges, x, side="right")  # 0 below, n+1 at or above the top
    return np.clip(idx, 0, n + 1)


def emit(name, vals):
    vals = np.asarray(vals, dtype=float).ravel()
    print("constexpr double %s[] = {%s};" % (name, ", ".join("%.17g" % v for v in vals)))


N = 400
x = sample(N, 7919, 13, 12.0, -1.0)   # [-1, 11): under- and overflow of [0, 10)
y = sample(N, 6007, 101, 9.0, -2.5)   # [-2.5, 6.5) on [-2, 6)
z = sample(N, 3571, 7, 5.0)           # [0, 5) on [0, 5)
w = 0.5 + (np.arange(N) % 4) * 0.25

# TH3D("h3", "", 5, 0, 10, 4, -2, 6, 3, 0, 5), weighted
ex, ey, ez = np.linspace(0, 10, 6), np.linspace(-2, 6, 5), np.linspace(0, 5, 4)
bx, by, bz = bin_index(x, ex), bin_index(y, ey), bin_index(z, ez)
nx, ny, nz = 7, 6, 5
cont = np.zeros((nz, ny, nx))
sw2 = np.zeros((nz, ny, nx))
for i in range(N):
    cont[bz[i], by[i], bx[i]] += w[i]
    sw2[bz[i], by[i], bx[i]] += w[i] ** 2
emit("kH3Content", cont)   # global bin order: x fastest
emit("kH3Sumw2", sw2)
inside = (bx >= 1) & (bx <= 5) & (by >= 1) & (by <= 4) & (bz >= 1) & (bz <= 3)
wi = w[inside]
xi, yi, zi = x[inside], y[inside], z[inside]
sumw = wi.sum()
mean = [np.sum(wi * v) / sumw for v in (xi, yi, zi)]
rms = [np.sqrt(np.sum(wi * v * v) / sumw - m * m) for v, m in zip((xi, yi, zi), mean)]
cov_xz = np.sum(wi * xi * zi) / sumw - mean[0] * mean[2]
emit("kH3Mean", mean)
emit("kH3Rms", rms)
emit("kH3CovXZ", [cov_xz, cov_xz / rms[0] / rms[2]])
# Integral() over bins 1..n of each axis; Integral(2, 4, 1, 2, 0, 4) and with "width"
vol = np.einsum("k,j,i->kji", np.diff(ez), np.diff(ey), np.diff(ex))
emit("kH3Integral", [cont[1:4, 1:5, 1:6].sum(), cont[0:5, 1:3, 2:5].sum(),
                     (cont[1:4, 1:5, 1:6] * vol).sum()])
# ProjectionZ over all x and y bins (under/overflow included), with errors
emit("kH3ProjZ", cont.sum(axis=(1, 2)))
emit("kH3ProjZErr", np.sqrt(sw2.sum(axis=(1, 2))))
# Project3D("xy"): X axis of the result = y, Y axis = x, summed over every z bin
pxy = cont.sum(axis=0)  # [by, bx]
emit("kH3ProjXY", pxy.T)  # the TH2D's global bins: its X (the y of h3) fastest

# TProfile("p", "", 5, 0, 10): y against x, weighted, options "", "s", "i", "g"
bpx = bin_index(x, ex)
sumwy = np.zeros(7)
sumwy2 = np.zeros(7)
sumw_ = np.zeros(7)
sumw2_ = np.zeros(7)
for i in range(N):
    sumw_[bpx[i]] += w[i]
    sumw2_[bpx[i]] += w[i] ** 2
    sumwy[bpx[i]] += w[i] * y[i]
    sumwy2[bpx[i]] += w[i] * y[i] ** 2
pmean = np.where(sumw_ > 0, sumwy / np.where(sumw_ > 0, sumw_, 1), 0)
spread = np.sqrt(np.abs(np.where(sumw_ > 0, sumwy2 / np.where(sumw_ > 0, sumw_, 1), 0) - pmean ** 2))
neff = np.where(sumw2_ > 0, sumw_ ** 2 / np.where(sumw2_ > 0, sumw2_, 1), 0)
err_mean = np.where(neff > 0, spread / np.sqrt(np.where(neff > 0, neff, 1)), 0)
err_g = np.where(sumw_ > 0, 1 / np.sqrt(np.where(sumw_ > 0, sumw_, 1)), 0)
emit("kProfMean", pmean)
emit("kProfErr", err_mean)
emit("kProfErrS", spread)
emit("kProfErrG", err_g)
emit("kProfEntries", sumw_)
emit("kProfNeff", neff)
# TProfile2D("p2", "", 5, 0, 10, 4, -2, 6): z against (x, y), unit weights
sum2 = np.zeros((6, 7))
sum2z = np.zeros((6, 7))
sum2z2 = np.zeros((6, 7))
for i in range(N):
    sum2[by[i], bx[i]] += 1
    sum2z[by[i], bx[i]] += z[i]
    sum2z2[by[i], bx[i]] += z[i] ** 2
m2 = np.where(sum2 > 0, sum2z / np.where(sum2 > 0, sum2, 1), 0)
s2 = np.sqrt(np.abs(np.where(sum2 > 0, sum2z2 / np.where(sum2 > 0, sum2, 1), 0) - m2 ** 2))
e2 = np.where(sum2 > 0, s2 / np.sqrt(np.where(sum2 > 0, sum2, 1)), 0)
emit("kProf2Mean", m2)
emit("kProf2Err", e2)
emit("kProf2Entries", sum2)
# TH2D("h2", "", 5, 0, 10, 4, -2, 6) of (x, y) weighted; ProfileX: mean of y per x bin
# (bin centres of y, y bins 1..4), ProfileY: mean of x per y bin (x bins 1..5)
c2 = np.zeros((6, 7))
for i in range(N):
    c2[by[i], bx[i]] += w[i]
cy = 0.5 * (ey[:-1] + ey[1:])
cx = 0.5 * (ex[:-1] + ex[1:])
inner = c2[1:5, :]  # y bins 1..4, every x bin
px_sw = inner.sum(axis=0)
px_mean = np.where(px_sw > 0, (inner * cy[:, None]).sum(axis=0) / np.where(px_sw > 0, px_sw, 1), 0)
emit("kProfileXMean", px_mean)
innery = c2[:, 1:6]
py_sw = innery.sum(axis=1)
py_mean = np.where(py_sw > 0, (innery * cx[None, :]).sum(axis=1) / np.where(py_sw > 0, py_sw, 1), 0)
emit("kProfileYMean", py_mean)
