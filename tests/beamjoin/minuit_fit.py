#!/usr/bin/python3
"""Reference Gaussian fits of noise projections with Minuit2 (iminuit).

Input (a JSON file named on the command line): a list of projections,
  {"name", "nbins", "xmin", "xmax", "first", "last",
   "contents": [bins 0..nbins+1], "sumw2": [bins 0..nbins+1] or null}
For each, as the noise fit does it: over the bins first..last (the axis range) the
largest content, the mean and the standard deviation of the bin centres weighted by
the contents; the fit range mean - 3 rms .. mean + 3 rms; the points are the bins of
the axis range whose centres lie in the fit range, with error sqrt(sumw2) (or
sqrt(|content|) without sumw2), bins of zero error left out. Chi-square fit of
p0 exp(-0.5 ((x - p1) / p2)^2), all parameters free, from the seeds that ROOT's
TH1::Fit gives its built-in "gaus" (ROOT::Fit::InitGaus over the points, which replaces
the caller's seeds): MIGRAD with a tight tolerance, repeated while chi2 still drops,
then HESSE, error definition 1.
Output (stdout): a JSON list with name, seeds, range, npoints, params, errors, fval,
ndf, valid, accurate.
With "--check" it only reports whether iminuit can be imported (exit status 0 or 1).
"""
import json
import math
import os
import sys
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fit"))
from minuit_reference import MODELS, answer_check, make_chi2, migrad_hesse, np  # noqa: E402


def init_gaus(pts):
    """ROOT's seeds for "gaus": moments of the points, the smallest spacing as bin width."""
    xs = [q[0] for q in pts]
    binwidth = xs[-1] - xs[0] if xs[-1] > xs[0] else 1.0
    sumx = sumx2 = allcha = valmax = 0.0
    for i, (x, y, _) in enumerate(pts):
        sumx += y * x
        sumx2 += y * x * x
        allcha += y
        valmax = max(valmax, y)
        if i > 0 and x - xs[i - 1] < binwidth:
            binwidth = x - xs[i - 1]
    mean = sumx / allcha
    var = sumx2 / allcha - mean * mean
    rms = math.sqrt(var) if var > 0 else binwidth * len(pts) / 4
    constant = 0.5 * (valmax + binwidth * allcha / (math.sqrt(2 * math.pi) * rms))
    return [constant, mean, rms]


def reference(p):
    n, lo, hi = p["nbins"], p["xmin"], p["xmax"]
    width = (hi - lo) / n
    contents = p["contents"]
    sumw2 = p["sumw2"]
    bins = range(p["first"], p["last"] + 1)
    centre = {b: lo + (b - 0.5) * width for b in bins}
    sw = sum(contents[b] for b in bins)
    swx = sum(contents[b] * centre[b] for b in bins)
    swx2 = sum(contents[b] * centre[b] ** 2 for b in bins)
    vmax = max(contents[b] for b in bins)
    mean = swx / sw if sw else 0.0
    var = swx2 / sw - mean * mean if sw else 0.0
    rms = math.sqrt(var) if var > 0 else 0.0
    rlo, rhi = mean - 3 * rms, mean + 3 * rms
    pts = []
    for b in bins:
        if not rlo <= centre[b] <= rhi:
            continue
        err = math.sqrt(sumw2[b]) if sumw2 is not None else math.sqrt(abs(contents[b]))
        if err > 0:
            pts.append((centre[b], contents[b], err))
    out = {"name": p["name"], "seeds": [vmax, mean, rms], "range": [rlo, rhi], "npoints": len(pts)}
    if len(pts) < 3 or rms <= 0:
        out["valid"] = False
        return out
    init = init_gaus(pts)
    out["init"] = init
    model, names = MODELS["gaus"]
    m = migrad_hesse(make_chi2(model, np.array(pts, dtype=float)), np.array(init), names, 1e-9, 5)
    out.update({
        "params": [float(v) for v in m.values],
        "errors": [float(v) for v in m.errors],
        "fval": float(m.fval),
        "ndf": len(pts) - 3,
        "valid": bool(m.fmin.is_valid),
        "accurate": bool(m.fmin.has_accurate_covar),
    })
    return out


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    data = json.load(open(args[0]))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        json.dump([reference(p) for p in data], sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    answer_check()
    main()
