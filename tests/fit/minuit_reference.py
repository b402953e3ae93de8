#!/usr/bin/python3
"""Reference chi-square fits with Minuit2 (iminuit), for comparison with rootlite::fit.

Input (a file named on the command line, or stdin): one case or a list of cases,
  {"name": "...", "model": "gaus", "points": [[x, y, ey], ...], "init": [p0, p1, p2]}
  optionally with
    "fixed": [indices of parameters fixed at their init values],
    "limits": [null or [lo, hi] per parameter; lo or hi null for one side],
    "cost": "chi2" (default) or "poisson": Baker and Cousins' binned negative
        log-likelihood sum(f - y + y log(y/f)) with error definition 0.5 (ey unused),
        or "wpoisson": the same with each term weighted by ey^2/y (an empty bin by
        sum ey^2 / sum y), and ROOT's weight correction of the covariance C, C H2 C with H2
        the Hessian of the objective with the weights squared (from HESSE on it),
    "integral": true: points are [xlo, xhi, y, ey] and the model is its mean over the bin,
    "dim": 2: points are [x, y, value, error] (or [xlo, xhi, ylo, yhi, value, error] with
        "integral") and the model a function of x and y,
    "minos": true: also MINOS errors ("minos_lower", "minos_upper"; null where invalid).
Output (stdout): a JSON list, one entry per case:
  name, params, errors, covariance, fval, edm, valid, accurate, made_pos_def, nfcn:
      MIGRAD with a tight tolerance (1e-9), repeated from its own end point while chi2
      still drops, then HESSE, error definition 1 (Minuit.LEAST_SQUARES);
  root_default: the same fields for one MIGRAD with ROOT's default tolerance (0.01) and
      strategy 1, then HESSE.
With "--check" it only reports whether iminuit can be imported (exit status 0 or 1).
"""
import json
import sys
import warnings

try:
    import numpy as np
    from iminuit import Minuit
    IMPORT_ERROR = None
except ImportError as exc:  # reported by --check and by the caller's skip message
    np = Minuit = None
    IMPORT_ERROR = exc


def answer_check():
    """With --check: report whether iminuit can be imported and exit with 0 or 1.
    Otherwise fail as the import did, if it did."""
    if "--check" not in sys.argv:
        if IMPORT_ERROR:
            raise IMPORT_ERROR
        return
    if IMPORT_ERROR:
        print(f"iminuit unavailable: {IMPORT_ERROR}")
        sys.exit(1)
    import iminuit
    print(f"iminuit {iminuit.__version__}")
    sys.exit(0)


def gaus(x, p):
    return p[0] * np.exp(-0.5 * ((x - p[1]) / p[2]) ** 2)


def pol(x, p):
    return sum(c * x ** i for i, c in enumerate(p))


ERF = np.vectorize(__import__("math").erf) if np is not None else None


def gaus_mean(lo, hi, p):
    """The mean of gaus over [lo, hi] (closed form with erf)."""
    s = p[2] * np.sqrt(2.0)
    return p[0] * p[2] * np.sqrt(np.pi / 2) * (ERF((hi - p[1]) / s) - ERF((lo - p[1]) / s)) / (hi - lo)


def xygaus(x, y, p):
    return p[0] * np.exp(-0.5 * ((x - p[1]) / p[2]) ** 2 - 0.5 * ((y - p[3]) / p[4]) ** 2)


def bigaus(x, y, p):
    u, v, r = (x - p[1]) / p[2], (y - p[3]) / p[4], p[5]
    c = 1 - r * r
    return p[0] * np.exp(-(u * u - 2 * r * u * v + v * v) / (2 * c)) / (2 * np.pi * p[2] * p[4] * np.sqrt(c))


# The formulas of TF1 by ROOT's definitions; "npar" models take the parameter count from init.
MODELS = {
    "gaus": (gaus, ("Constant", "Mean", "Sigma")),
    "expo": (lambda x, p: np.exp(p[0] + p[1] * x), ("Constant", "Slope")),
    "pol": (pol, None),
    "gaus(0)+pol0(3)": (lambda x, p: gaus(x, p) + p[3], None),
    "gaus(0)+pol1(3)": (lambda x, p: gaus(x, p) + p[3] + p[4] * x, None),
    "[norm]*exp(-x/[tau])": (lambda x, p: p[0] * np.exp(-x / p[1]), ("norm", "tau")),
    "[0]*exp(-x/[1])+[2]": (lambda x, p: p[0] * np.exp(-x / p[1]) + p[2], None),
}
# Bin means (option I) and functions of x and y.
INTEGRAL_MODELS = {
    "gaus": (gaus_mean, ("Constant", "Mean", "Sigma")),
    "pol": (lambda lo, hi, p: sum(c * (hi ** (i + 1) - lo ** (i + 1)) / (i + 1) for i, c in enumerate(p)) / (hi - lo),
            None),
}
MODELS_2D = {
    "xygaus": (xygaus, ("Constant", "MeanX", "SigmaX", "MeanY", "SigmaY")),
    "bigaus": (bigaus, ("Constant", "MeanX", "SigmaX", "MeanY", "SigmaY", "Rho")),
}


def make_cost(case):
    """The objective of a case: (function of p, error definition, parameter names)."""
    cols = np.asarray(case["points"], dtype=float)
    integral, dim = case.get("integral", False), case.get("dim", 1)
    if dim == 2:
        model, names = MODELS_2D[case["model"]]
        x, y, v, e = cols[:, 0], cols[:, 1], cols[:, 2], cols[:, 3]
        f = lambda p: model(x, y, p)
    elif integral:
        model, names = INTEGRAL_MODELS[case["model"]]
        lo, hi, v, e = cols[:, 0], cols[:, 1], cols[:, 2], cols[:, 3]
        f = lambda p: model(lo, hi, p)
    else:
        model, names = MODELS[case["model"]]
        x, v, e = cols[:, 0], cols[:, 1], cols[:, 2]
        f = lambda p: model(x, p)
    if case.get("cost", "chi2") in ("poisson", "wpoisson"):
        w = np.ones_like(v)
        if case["cost"] == "wpoisson":
            full = v != 0
            w[full] = e[full] ** 2 / v[full]
            w[~full] = np.sum(e[full] ** 2) / np.sum(v[full])
        power = case.get("weight_power", 1)

        def nll(p):
            with np.errstate(all="ignore"):
                fv = f(p)
                if np.any(fv[v > 0] <= 0) or np.any(fv < 0):
                    return 1e300
                t = fv - v
                pos = v > 0
                t[pos] += v[pos] * np.log(v[pos] / fv[pos])
                s = float(np.sum(w ** power * t))
            return s if np.isfinite(s) else 1e300
        return nll, Minuit.LIKELIHOOD, names

    def chi2(p):
        with np.errstate(all="ignore"):
            r = (v - f(p)) / e
            s = float(np.sum(r * r))
        return s if np.isfinite(s) else 1e300
    return chi2, Minuit.LEAST_SQUARES, names


def make_chi2(model, pts):
    x, y, ey = pts[:, 0], pts[:, 1], pts[:, 2]

    def chi2(p):
        with np.errstate(all="ignore"):
            r = (y - model(x, p)) / ey
            v = float(np.sum(r * r))
        return v if np.isfinite(v) else 1e300

    return chi2


def migrad_hesse(chi2, init, names, tol, repeat, fixed=(), errordef=None, limits=None):
    """MIGRAD (strategy 1, error definition 1) repeated from its own end point while
    chi2 still drops, at most `repeat` times, then HESSE. `fixed`: indices of fixed parameters."""
    m = Minuit(chi2, init, name=names)
    for i in fixed:
        m.fixed[i] = True
    for i, lim in enumerate(limits or []):
        if lim is not None:
            m.limits[i] = (-np.inf if lim[0] is None else lim[0], np.inf if lim[1] is None else lim[1])
    m.errordef = Minuit.LEAST_SQUARES if errordef is None else errordef
    m.strategy = 1
    m.tol = tol
    m.migrad()
    for _ in range(repeat):
        before = m.fval
        m.migrad()
        if not m.fval < before:
            break
    m.hesse()
    return m


def summary(m):
    fmin = m.fmin
    cov = m.covariance
    return {
        "params": [float(v) for v in m.values],
        "errors": [float(v) for v in m.errors],
        "covariance": [[float(v) for v in row] for row in np.asarray(cov)] if cov is not None else None,
        "fval": float(fmin.fval),
        "edm": float(fmin.edm),
        "valid": bool(fmin.is_valid),
        "accurate": bool(fmin.has_accurate_covar),
        "made_pos_def": bool(fmin.has_made_posdef_covar),
        "nfcn": int(fmin.nfcn),
    }


def fit(case):
    init = np.asarray(case["init"], dtype=float)
    if "cost" in case or "limits" in case or "integral" in case or "dim" in case or "minos" in case:
        cost, errordef, names = make_cost(case)
        if names is None:
            names = tuple(f"p{i}" for i in range(len(init)))
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            m = migrad_hesse(cost, init, names, 1e-9, 5, case.get("fixed", []), errordef, case.get("limits"))
            out = summary(m)
            if case.get("cost") == "wpoisson":
                squared, _, _ = make_cost(dict(case, weight_power=2))
                m2 = Minuit(squared, list(m.values), name=names)
                m2.errordef = Minuit.LIKELIHOOD
                for i in case.get("fixed", []):
                    m2.fixed[i] = True
                m2.hesse()
                c = np.asarray(m.covariance)
                v = c @ np.linalg.inv(np.asarray(m2.covariance)) @ c
                out["covariance"] = v.tolist()
                out["errors"] = [float(np.sqrt(v[i, i])) for i in range(len(names))]
            if case.get("minos"):
                m.minos()
                lower, upper = [], []
                for i, n in enumerate(names):
                    me = m.merrors[n] if n in m.merrors else None
                    ok = me is not None and me.is_valid
                    lower.append(float(me.lower) if ok else None)
                    upper.append(float(me.upper) if ok else None)
                out["minos_lower"], out["minos_upper"] = lower, upper
        out["name"] = case.get("name", "")
        return out
    model, names = MODELS[case.get("model", "gaus")]
    pts = np.asarray(case["points"], dtype=float).reshape(-1, 3)
    if names is None:
        names = tuple(f"p{i}" for i in range(len(init)))
    chi2 = make_chi2(model, pts)

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        fixed = case.get("fixed", [])
        out = summary(migrad_hesse(chi2, init, names, 1e-9, 5, fixed))
        out["root_default"] = summary(migrad_hesse(chi2, init, names, 0.01, 0, fixed))
    out["name"] = case.get("name", "")
    return out


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    text = open(args[0]).read() if args else sys.stdin.read()
    data = json.loads(text)
    cases = data if isinstance(data, list) else [data]
    json.dump([fit(c) for c in cases], sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    answer_check()
    main()
