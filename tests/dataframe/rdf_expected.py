"""Expected RDataFrame results, computed with numpy from the same generated numbers
that test_dataframe.cxx writes into its trees (entry k of N).

usage: rdf_expected.py N > expected.json
"""
import json
import sys

import numpy as np

N = int(sys.argv[1])
k = np.arange(N)
x = 3 * np.sin(k * 1.3)
y = (2 * np.cos(k * 0.7)).astype(np.float32)
i = (k % 7 - 3).astype(np.int32)
n = (k % 5).astype(np.int32)
a = [np.array([0.5 * kk / 10 + j for j in range(kk % 5)], dtype=np.float32) for kk in k]
vd = [np.array([kk * 0.1 - j for j in range(kk % 4)]) for kk in k]
yd = y.astype(np.float64)


def hist1(v, nb, lo, hi, w=None):
    v = np.asarray(v, dtype=float)
    w = np.ones_like(v) if w is None else np.asarray(w, dtype=float)
    out = np.zeros(nb + 2)
    for vv, ww in zip(v, w):
        b = 0 if vv < lo else (nb + 1 if vv >= hi else 1 + int(nb * (vv - lo) / (hi - lo)))
        out[b] += ww
    return out.tolist()


def hist2(u, v, nb, lo, hi, nb2, lo2, hi2):
    out = np.zeros((nb2 + 2, nb + 2))
    for uu, vv in zip(u, v):
        bx = 0 if uu < lo else (nb + 1 if uu >= hi else 1 + int(nb * (uu - lo) / (hi - lo)))
        by = 0 if vv < lo2 else (nb2 + 1 if vv >= hi2 else 1 + int(nb2 * (vv - lo2) / (hi2 - lo2)))
        out[by, bx] += 1
    return out.ravel().tolist()  # ROOT's global bin order: x fastest


allflat_a = np.concatenate(a).astype(np.float64)
allflat_vd = np.concatenate(vd)
px = x > 0
pi = i > 0
r = np.sqrt(x * x + yd * yd)
e = {
    "count": N,
    "count_x_pos": int(px.sum()),
    "count_i_pos": int(pi.sum()),
    "sum_x": float(x.sum()),
    "sum_y": float(yd.sum()),
    "sum_i": int(i.sum()),
    "mean_x": float(x.mean()),
    "stddev_x": float(x.std(ddof=1)),
    "min_y": float(yd.min()),
    "max_i": int(i.max()),
    "sum_r": float(r.sum()),
    "mean_r_x_pos": float(r[px].mean()),
    "sum_xy": float((x * yd).sum()),
    "sum_a": float(allflat_a.sum()),
    "sum_suma": float(sum(float(np.sum(v.astype(np.float64))) for v in a)),
    "sum_a2": float((2 * allflat_a).sum()),
    "count_asize_gt2": int(sum(1 for v in a if len(v) > 2)),
    "sum_masked_a": float(sum(float(np.sum(v[v > 1], dtype=np.float32)) for v in a)),
    "mean_vd": float(allflat_vd.mean()),
    "max_vd": float(allflat_vd.max()),
    "h_x": hist1(x, 20, -3, 3),
    "h_x_w": hist1(x, 20, -3, 3, yd),
    "h_a": hist1(allflat_a, 10, 0, 60),
    "h2_xy": hist2(x, yd, 6, -3, 3, 4, -2, 2),
    "take_x_i_pos": x[pi].tolist(),
    "range_i": i[10:100:3].tolist(),
    "report": [["cx", int(px.sum()), N], ["ci", int((px & pi).sum()), int(px.sum())]],
    "h_x_mean": float(x[(x >= -3) & (x < 3)].mean()),
}
json.dump(e, sys.stdout)
