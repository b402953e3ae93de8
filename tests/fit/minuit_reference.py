#!/usr/bin/python3
"""Reference chi-square fits with Minuit2 (iminuit), for comparison with rootlite::fit.

Input (a file named on the command line, or stdin): one case or a list of cases,
  {"name": "...", "model": "gaus", "points": [[x, y, ey], ...], "init": [p0, p1, p2]}
  (optionally "fixed": [indices of parameters fixed at their init values])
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


# The formulas of TF1 by ROOT's definitions; "npar" models take the parameter count from init.
MODELS = {
    "gaus": (gaus, ("Constant", "Mean", "Sigma")),
    "expo": (lambda x, p: np.exp(p[0] + p[1] * x), ("Constant", "Slope")),
    "pol": (pol, None),
    "gaus(0)+pol0(3)": (lambda x, p: gaus(x, p) + p[3], None),
    "gaus(0)+pol1(3)": (lambda x, p: gaus(x, p) + p[3] + p[4] * x, None),
    "[norm]*exp(-x/[tau])": (lambda x, p: p[0] * np.exp(-x / p[1]), ("norm", "tau")),
}


def make_chi2(model, pts):
    x, y, ey = pts[:, 0], pts[:, 1], pts[:, 2]

    def chi2(p):
        with np.errstate(all="ignore"):
            r = (y - model(x, p)) / ey
            v = float(np.sum(r * r))
        return v if np.isfinite(v) else 1e300

    return chi2


def migrad_hesse(chi2, init, names, tol, repeat, fixed=()):
    """MIGRAD (strategy 1, error definition 1) repeated from its own end point while
    chi2 still drops, at most `repeat` times, then HESSE. `fixed`: indices of fixed parameters."""
    m = Minuit(chi2, init, name=names)
    for i in fixed:
        m.fixed[i] = True
    m.errordef = Minuit.LEAST_SQUARES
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
    model, names = MODELS[case.get("model", "gaus")]
    pts = np.asarray(case["points"], dtype=float).reshape(-1, 3)
    init = np.asarray(case["init"], dtype=float)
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
