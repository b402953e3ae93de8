#!/usr/bin/python3
"""Reference least-squares fits of graphs with Minuit2 (iminuit), for test_graph.cxx.

Input (a file named on the command line): a list of cases
  {"name": ..., "model": "pol1" | "pol2" | "gaus" | "expo", "mode": ..., "init": [...],
   "points": [[x, y, ex, eyl, eyh], ...]}
mode "ones": errors of 1, parameter errors scaled by sqrt(chi2/ndf) (a graph without errors);
     "plain": chi2 with ey (= eyl);
     "effective": e^2 = ey^2 + (ex f'(x))^2, f' the model's analytic derivative in x;
     "asym": as effective, ey = eyh where the function lies above the point, else eyl.
Output (stdout): a JSON list: name, params, errors, fval, valid, after MIGRAD with a tight
tolerance repeated while chi2 drops, then HESSE (error definition 1).
With "--check" it only reports whether iminuit can be imported (exit status 0 or 1)."""
import json
import sys
import warnings

try:
    import numpy as np
    from iminuit import Minuit
    IMPORT_ERROR = None
except ImportError as exc:
    np = Minuit = None
    IMPORT_ERROR = exc

# f(x; p) and df/dx(x; p) by ROOT's definitions
MODELS = {
    "pol1": (lambda x, p: p[0] + p[1] * x, lambda x, p: p[1] + 0 * x),
    "pol2": (lambda x, p: p[0] + p[1] * x + p[2] * x * x, lambda x, p: p[1] + 2 * p[2] * x),
    "gaus": (lambda x, p: p[0] * np.exp(-0.5 * ((x - p[1]) / p[2]) ** 2),
             lambda x, p: -p[0] * (x - p[1]) / p[2] ** 2 * np.exp(-0.5 * ((x - p[1]) / p[2]) ** 2)),
    "expo": (lambda x, p: np.exp(p[0] + p[1] * x), lambda x, p: p[1] * np.exp(p[0] + p[1] * x)),
}


def fit(case):
    f, df = MODELS[case["model"]]
    pts = np.asarray(case["points"], dtype=float).reshape(-1, 5)
    x, y, ex, eyl, eyh = pts.T
    mode = case["mode"]

    def chi2(p):
        with np.errstate(all="ignore"):
            fv = f(x, p)
            if mode == "ones":
                e2 = np.ones_like(x)
            elif mode == "plain":
                e2 = eyl * eyl
            else:
                ey = np.where((y - fv < 0) & (mode == "asym"), eyh, eyl)
                e2 = ey * ey + (ex * df(x, p)) ** 2
            v = float(np.sum((y - fv) ** 2 / e2))
        return v if np.isfinite(v) else 1e300

    init = np.asarray(case["init"], dtype=float)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        m = Minuit(chi2, init, name=[f"p{i}" for i in range(len(init))])
        m.errordef = Minuit.LEAST_SQUARES
        m.strategy = 1
        m.tol = 1e-9
        m.migrad()
        for _ in range(5):
            before = m.fval
            m.migrad()
            if not m.fval < before:
                break
        m.hesse()
    errors = [float(v) for v in m.errors]
    if mode == "ones":
        ndf = len(x) - len(init)
        errors = [e * np.sqrt(m.fval / ndf) for e in errors]
    return {"name": case["name"], "params": [float(v) for v in m.values], "errors": errors,
            "fval": float(m.fval), "valid": bool(m.fmin.is_valid)}


def main():
    if "--check" in sys.argv:
        if IMPORT_ERROR:
            print(f"iminuit unavailable: {IMPORT_ERROR}")
            sys.exit(1)
        sys.exit(0)
    if IMPORT_ERROR:
        raise IMPORT_ERROR
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    cases = json.load(open(args[0]))
    json.dump([fit(c) for c in cases], sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
