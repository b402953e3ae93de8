"""Expected 3-D histograms and profiles of TTree::Draw, computed with numpy over the
tree as JSROOT reads it (rootdump). Bins as ROOT's fixed bins: 1 + int(n*(v-lo)/(hi-lo)),
0 below and n+1 at or above the top.

usage: hist3_draw_expected.py ROOTDUMP MAIN.root > expected.json
"""
import json
import math
import subprocess
import sys

import numpy as np


def tree_data(rootdump, path, name):
    doc = json.loads(subprocess.run([rootdump, path, "--path", name], check=True,
                                    capture_output=True, text=True).stdout)
    data = doc["objects"][0]["data"]
    cols = {k: np.asarray(data[k], dtype=float) for k in ("x", "y", "i", "n")}
    cols["fix0"] = np.asarray([r[0] for r in data["fix"]], dtype=float)
    return cols


def bins(v, n, lo, hi):
    b = np.array([1 + int(math.floor(n * (x - lo) / (hi - lo))) if lo <= x < hi else (0 if x < lo else n + 1)
                  for x in v])
    return b


def hist3(x, y, z, w, ax):
    (nx, xl, xh), (ny, yl, yh), (nz, zl, zh) = ax
    c = np.zeros((nz + 2, ny + 2, nx + 2))
    bx, by, bz = bins(x, nx, xl, xh), bins(y, ny, yl, yh), bins(z, nz, zl, zh)
    for i in range(len(x)):
        c[bz[i], by[i], bx[i]] += w[i]
    return list(c.ravel())


def profile(cells, v, w, ncells, mode, vrange=None):
    """Mean and error per cell of the values v (weights w) that land in cells."""
    sw = np.zeros(ncells)
    sw2 = np.zeros(ncells)
    swv = np.zeros(ncells)
    swv2 = np.zeros(ncells)
    for i in range(len(v)):
        if vrange and not (vrange[0] <= v[i] <= vrange[1]):
            continue
        c = cells[i]
        sw[c] += w[i]
        sw2[c] += w[i] ** 2
        swv[c] += w[i] * v[i]
        swv2[c] += w[i] * v[i] ** 2
    mean, err = [], []
    for c in range(ncells):
        if sw[c] == 0:
            mean.append(0.0)
            err.append(0.0)
            continue
        m = swv[c] / sw[c]
        s = math.sqrt(abs(swv2[c] / sw[c] - m * m))
        neff = sw[c] ** 2 / sw2[c]
        mean.append(m)
        err.append(s if mode == "s" else s / math.sqrt(neff))
    return {"mean": mean, "error": err, "entries": list(sw)}


def main():
    rootdump, main_file = sys.argv[1:3]
    d = tree_data(rootdump, main_file, "T")
    x, y, i, n, k = d["x"], d["y"], d["i"], d["n"], d["fix0"]
    ones = np.ones_like(x)
    out = {}
    # "x:y:i>>h3(7,-3.5,3.5,4,-2,2,6,-3,3)" weighted by n: i on X, y on Y, x on Z
    out["h3"] = hist3(i, y, x, n, [(7, -3.5, 3.5), (4, -2, 2), (6, -3, 3)])
    # "y:x>>p(6,-3,3)" with "n>0", option "prof"
    sel = n > 0
    out["p"] = profile(bins(x[sel], 6, -3, 3), y[sel], ones[sel], 8, "")
    # "y:x>>ps(6,-3,3,1,-1,1)" weighted by n, option "profs": y in [-1, 1] only
    out["ps"] = profile(bins(x, 6, -3, 3), y, n, 8, "s", (-1, 1))
    # "fix[0]:y:x>>p2(3,-3,3,2,-2,2)", option "prof": cells of (x, y), x fastest
    cells = bins(y, 2, -2, 2) * 5 + bins(x, 3, -3, 3)
    out["p2"] = profile(cells, k, ones, 20, "")
    json.dump(out, sys.stdout)


main()
