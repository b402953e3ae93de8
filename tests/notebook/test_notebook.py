#!/usr/bin/env python3
"""The first notebook (docs/examples/first.ipynb) executed by Jupyter's nbconvert on the
rootlite kernel against a generated run, its values checked against independent
computations (JSROOT's reading, iminuit's fit), its HTML opened in headless Chromium
(the drawings must turn live, without console errors); then `rootlite --notebook`.

    test_notebook.py SOURCE_DIR BUILD_DIR ROOTDUMP WORK_DIR
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time
import urllib.request

SRC, BUILD, ROOTDUMP, WORK = (os.path.abspath(a) for a in sys.argv[1:5])
BIN = os.path.join(BUILD, "bin")
DATA = os.path.join(BUILD, "share", "jupyter")
env = dict(os.environ, JUPYTER_PATH=DATA)
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=600, **kw)


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
# a run as `make demo` makes it
r = run([os.path.join(BIN, "beamjoin-mkrun"), "--dir", WORK, "--seed", "7", "--triggers", "20000", "--track-rate",
         "1.1", "--noise-tracks", "0.4", "--offset", "301", "--jitter", "1"])
assert r.returncode == 0, r.stderr
r = run([os.path.join(BIN, "beamjoin"), "-i", "dut.root", "-t", "tp3.root", "-n", "noise.root", "-o", "joined.root"],
        cwd=WORK)
assert r.returncode == 0, r.stderr
shutil.copy(os.path.join(SRC, "docs", "examples", "first.ipynb"), WORK)

# the kernel is found as Jupyter finds kernels
r = run(["jupyter", "kernelspec", "list", "--json"])
specs = json.loads(r.stdout)["kernelspecs"] if r.returncode == 0 else {}
check("rootlite" in specs and specs["rootlite"]["spec"]["language"] == "c++", f"kernelspec list: {r.stdout[:300]}")

r = run(["jupyter", "nbconvert", "--to", "notebook", "--execute", "--ExecutePreprocessor.timeout=300",
         "first.ipynb", "--output", "executed.ipynb"], cwd=WORK)
check(r.returncode == 0, f"nbconvert --execute: {r.stderr[-2000:]}")
nb = json.load(open(os.path.join(WORK, "executed.ipynb")))
cells = [c for c in nb["cells"] if c["cell_type"] == "code"]
outputs = [c["outputs"] for c in cells]
check(not any(o["output_type"] == "error" for out in outputs for o in out), "a cell of the example failed")


def result(out):
    # nbformat may store a text as a list of its lines
    r = ["".join(o["data"]["text/plain"]) for o in out if o["output_type"] == "execute_result"]
    return r[0] if r else None


def drawings(out):
    return [o for o in out if o["output_type"] == "display_data"]


# entries of the tree, as JSROOT reads them
dump = json.loads(subprocess.run([ROOTDUMP, os.path.join(WORK, "joined.root"), "--path", "Clusters"],
                                 capture_output=True, text=True, check=True).stdout)
entries = dump["objects"][0]["entries"]
check(result(outputs[0]) == f"(Long64_t) {entries}", f"entries: {result(outputs[0])} against JSROOT's {entries}")
check(len(drawings(outputs[1])) == 1, "the dtime cell shows one drawing")

# the Gaussian fit of channel 100's noise, against iminuit on JSROOT's bin contents (chi2
# with the bins' Poisson errors, empty bins left out: ROOT's default fit)
noise = json.loads(subprocess.run([ROOTDUMP, os.path.join(WORK, "noise.root"), "--path", "Sarn/CMSData_vs_channel"],
                                  capture_output=True, text=True, check=True).stdout)["objects"][0]
nx, ny = noise["xaxis"]["nbins"], noise["yaxis"]["nbins"]
ylo, yhi = noise["yaxis"]["min"], noise["yaxis"]["max"]
column = [noise["contents"][101 + (nx + 2) * j] for j in range(1, ny + 1)]
fit = subprocess.run(["/usr/bin/python3", "-c", f"""
import numpy as np
from iminuit import Minuit
from iminuit.cost import LeastSquares
y = np.array({column}, dtype=float)
w = ({yhi} - {ylo}) / {ny}
x = {ylo} + w * (np.arange({ny}) + 0.5)
keep = y > 0
gaus = lambda x, c, m, s: c * np.exp(-0.5 * ((x - m) / s) ** 2)
mean = np.average(x, weights=y); sd = np.sqrt(np.average((x - mean) ** 2, weights=y))
m = Minuit(LeastSquares(x[keep], y[keep], np.sqrt(y[keep]), gaus), c=y.max(), m=mean, s=sd)
m.migrad()
print(abs(m.values['s']))
"""], capture_output=True, text=True)
check(fit.returncode == 0, f"iminuit: {fit.stderr[-500:]}")
if fit.returncode == 0 and result(outputs[2]):
    sigma = float(result(outputs[2]).split(")")[1])
    expected = float(fit.stdout)
    check(abs(sigma - expected) < 1e-3 * expected, f"noise sigma {sigma} against iminuit's {expected}")
check(len(drawings(outputs[2])) == 1, "the noise cell shows one drawing")
check(len(drawings(outputs[4])) == 1, "the CMS cell shows one drawing")

# the saved page: every drawing is replaced by JSROOT's live one, from the installed bundle
r = run(["jupyter", "nbconvert", "--to", "html", "executed.ipynb", "--output", "executed.html"], cwd=WORK)
check(r.returncode == 0, f"nbconvert --to html: {r.stderr[-1000:]}")
job = {
    "url": "file://" + os.path.join(os.path.abspath(WORK), "executed.html"), "timeout": 120,
    "check": "new Promise(ok => { const t0 = Date.now(); const tick = () => {"
             " const d = [...document.querySelectorAll('.rootlite-canvas')];"
             " if ((d.length && d.every(e => e.getAttribute('data-rootlite-live') === '1')) || Date.now() - t0 > 60000)"
             " ok(d.map(e => ({live: e.getAttribute('data-rootlite-live'), paths: e.querySelectorAll('svg path').length,"
             " texts: [...e.querySelectorAll('svg text')].map(t => t.textContent)})));"
             " else setTimeout(tick, 100); }; tick(); })"}
with open(os.path.join(WORK, "page.json"), "w") as f:
    json.dump(job, f)
r = subprocess.run(["node", os.path.join(SRC, "tests", "browser", "check_page.mjs"), os.path.join(WORK, "page.json")],
                   capture_output=True, text=True, timeout=300)
if r.returncode != 0 and "cannot start chromium" in r.stderr:
    print("SKIP: the page check needs chromium:", r.stderr.strip(), file=sys.stderr)
else:
    check(r.returncode == 0, f"check_page: {r.stderr[-1500:]}")
    page = json.loads(r.stdout) if r.returncode == 0 else {"result": [], "errors": ["no result"]}
    check(page["errors"] == [], f"console errors: {page['errors']}")
    shown = page["result"]
    check(len(shown) == 3 and all(d["live"] == "1" for d in shown), f"live drawings: {shown}")
    # JSROOT drew the histograms: their bins (paths) and their axis labels
    for d, label in zip(shown, ("dtime", "ch100", "cmsData[100]")):
        check(d["paths"] >= 5 and len(d["texts"]) >= 5, f"drawing {label}: {d['paths']} paths, texts {d['texts'][:5]}")
    check(any("cmsData[100]" in t for t in shown[2]["texts"]) if len(shown) == 3 else False,
          "the CMS drawing lacks its axis title")

# rootlite --notebook: Jupyter's server with the kernel, which serves JSROOT's bundle to the pages
with socket.socket() as s:
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
token = "rootlite-test-token"
server_env = dict(os.environ)
server_env.pop("JUPYTER_PATH", None)
server = subprocess.Popen([os.path.join(BIN, "rootlite"), "--notebook", "--no-browser", f"--port={port}",
                           "--ip=127.0.0.1", f"--NotebookApp.token={token}", f"--notebook-dir={WORK}"]
                          + (["--allow-root"] if os.geteuid() == 0 else []),
                          env=server_env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                          start_new_session=True)
try:
    base = f"http://127.0.0.1:{port}"
    specs = None
    for _ in range(600):
        try:
            with urllib.request.urlopen(f"{base}/api/kernelspecs?token={token}", timeout=5) as resp:
                specs = json.load(resp)
            break
        except OSError:
            if server.poll() is not None:
                break
            time.sleep(0.1)
    check(specs is not None and specs.get("default") == "rootlite" and "rootlite" in specs.get("kernelspecs", {}),
          f"rootlite --notebook: kernelspecs {str(specs)[:300]} "
          f"{server.stderr.read()[-1500:] if server.poll() is not None else ''}")
    if specs:
        with urllib.request.urlopen(f"{base}/kernelspecs/rootlite/jsroot.min.js?token={token}", timeout=30) as resp:
            body = resp.read()
        bundle = os.path.join(DATA, "kernels", "rootlite", "jsroot.min.js")
        check(body == open(bundle, "rb").read(), "the server does not serve JSROOT's bundle from the kernelspec")
finally:
    if server.poll() is None:
        os.killpg(server.pid, signal.SIGTERM)
    try:
        server.wait(timeout=30)
    except subprocess.TimeoutExpired:
        os.killpg(server.pid, signal.SIGKILL)
        server.wait()

if failures:
    print(f"{len(failures)} checks failed", file=sys.stderr)
    sys.exit(1)
print("all notebook checks passed")
