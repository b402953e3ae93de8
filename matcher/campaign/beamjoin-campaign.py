#!/usr/bin/env python3
"""beamjoin-campaign: joins and reports every run of a campaign (a scan of many runs).

    beamjoin-campaign [-o DIR] [-j N] [--slurm] [--strict] RUN_DIR... | --runs RUNS.csv

Each run folder holds dut.root, tp3.root and noise.root (as beamjoin-mkrun writes them);
RUNS.csv names them instead, one run a line: run,dut,tp3,noise[,scan] (a header line
"run,dut,tp3,noise,<name of the scan variable>" is optional; the scan variable is a
number such as the bias voltage). For every run whose results are missing or older than
its inputs, beamjoin joins it into DIR/runs/RUN/joined.root (log: beamjoin.log) and
beamjoin-summary writes its report into DIR/runs/RUN/report; DIR/runs/RUN/status.json
keeps what the run gave. Runs are done by Snakemake on the local cores (-j, default all)
or, with --slurm, as one Slurm job array (sbatch --wait). DIR/campaign.json then lists
every run (run, status, offset, match_fraction, drift, warnings, ...) and DIR/index.html
shows them, failed runs first, with the trends against the scan variable.

A run that failed is done again by the next campaign; runs that succeeded are not.
Exit status: 0 when every run succeeded (with --strict: and none has warnings), 1
otherwise, 2 for a bad command line.
"""

import argparse
import csv
import html
import json
import math
import os
import re
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.realpath(__file__))
INPUTS = ("dut", "tp3", "noise")


def tool(name):
    """A program of the project: beside this script (build tree or installed bin)."""
    path = os.path.join(HERE, name)
    return path if os.path.exists(path) else name


def snakefile():
    for p in (os.path.join(HERE, "..", "share", "beamjoin", "Snakefile"), os.path.join(HERE, "Snakefile")):
        if os.path.exists(p):
            return os.path.realpath(p)
    sys.exit("beamjoin-campaign: cannot find the workflow (share/beamjoin/Snakefile)")


class UsageError(Exception):
    pass


def run_name(path):
    return re.sub(r"[^A-Za-z0-9._-]", "_", os.path.basename(os.path.normpath(path))) or "run"


def read_runs(args):
    """The runs: a list of {run, dut, tp3, noise, scan}; the scan variable's name."""
    runs, scan_name = [], "run"
    if args.runs:
        base = os.path.dirname(os.path.abspath(args.runs))
        try:
            with open(args.runs, newline="") as f:
                rows = list(csv.reader(f))
        except OSError as e:
            raise UsageError(f"{args.runs}: {e.strerror}")
        for number, row in enumerate(rows, 1):
            row = [c.strip() for c in row]
            if not row or not any(row) or row[0].startswith("#"):
                continue
            if number == 1 and row[:4] == ["run", "dut", "tp3", "noise"]:
                if len(row) > 4:
                    scan_name = row[4]
                continue
            if len(row) not in (4, 5):
                raise UsageError(f"{args.runs}:{number}: give run,dut,tp3,noise[,scan], not {len(row)} fields")
            r = {"run": run_name(row[0])}
            for key, value in zip(INPUTS, row[1:4]):
                r[key] = value if os.path.isabs(value) else os.path.join(base, value)
            if len(row) == 5 and row[4]:
                try:
                    r["scan"] = float(row[4])
                except ValueError:
                    raise UsageError(f"{args.runs}:{number}: the scan value {row[4]!r} is not a number")
            runs.append(r)
    for d in args.run_dirs:
        r = {"run": run_name(d)}
        for key in INPUTS:
            r[key] = os.path.join(os.path.abspath(d), key + ".root")
        runs.append(r)
    seen = set()
    for r in runs:
        if r["run"] in seen:
            raise UsageError(f"run {r['run']} is named twice")
        seen.add(r["run"])
        for key in INPUTS:
            if not os.path.isfile(r[key]):
                raise UsageError(f"run {r['run']}: {r[key]} is not a file")
    if not runs:
        raise UsageError("give run folders or --runs RUNS.csv")
    return runs, scan_name


def up_to_date(out, r):
    """Whether run r's results are complete and newer than its inputs."""
    status = os.path.join(out, "runs", r["run"], "status.json")
    done = os.path.join(out, "runs", r["run"], "done")
    if not os.path.exists(done) or not os.path.exists(status):
        return False
    t = os.path.getmtime(done)
    return all(os.path.getmtime(r[k]) <= t for k in INPUTS)


# One run: beamjoin, then its report. Called by the workflow and by the Slurm jobs.

OFFSET_LINE = re.compile(r"^Resetting time offset to (\S+)")


def run_one(out, r):
    rdir = os.path.join(out, "runs", r["run"])
    os.makedirs(rdir, exist_ok=True)
    for stale in ("done", "status.json"):
        try:
            os.remove(os.path.join(rdir, stale))
        except FileNotFoundError:
            pass
    joined = os.path.join(rdir, "joined.root")
    log = os.path.join(rdir, "beamjoin.log")
    status = {"run": r["run"], "scan": r.get("scan"), "status": "failed", "offset": None, "match_fraction": None,
              "drift": None, "drift_error": None, "median_noise_width": None, "warnings": [],
              "inputs": {k: r[k] for k in INPUTS}}
    with open(log, "w") as lf:
        rc = subprocess.call([tool("beamjoin"), "-i", r["dut"], "-t", r["tp3"], "-n", r["noise"], "-o", joined],
                             stdout=lf, stderr=subprocess.STDOUT)
    status["beamjoin_status"] = rc
    with open(log, errors="replace") as lf:
        text = lf.read()
    for line in text.splitlines():
        m = OFFSET_LINE.match(line)
        if m:
            try:
                status["offset"] = float(m.group(1))
            except ValueError:
                pass
    if rc != 0:
        status["warnings"].append(f"beamjoin ended with status {rc}: " +
                                  "; ".join(l for l in text.splitlines() if l.startswith("beamjoin:"))[-500:])
    else:
        report = os.path.join(rdir, "report")
        with open(os.path.join(rdir, "report.log"), "w") as lf:
            rrc = subprocess.call([tool("beamjoin-summary"), "--report", report, joined, "-i", r["dut"],
                                   "-t", r["tp3"]], stdout=lf, stderr=subprocess.STDOUT)
        status["report_status"] = rrc
        try:
            with open(os.path.join(report, "summary.json")) as f:
                summary = json.load(f)
        except (OSError, ValueError) as e:
            summary = None
            status["warnings"].append(f"the report could not be made (status {rrc}): {e}")
        if summary is not None:
            triggers = summary.get("triggers") or 0
            if triggers:
                status["match_fraction"] = summary.get("triggers_with_tracks", 0) / triggers
            status["drift"] = summary.get("drift_per_million_triggers")
            status["drift_error"] = summary.get("drift_error")
            status["median_noise_width"] = summary.get("median_noise_width")
            status["warnings"] += summary.get("warnings", [])
            status["report"] = os.path.relpath(os.path.join(report, "index.html"), out)
            status["status"] = "ok" if rrc == 0 else "failed"
            if rrc != 0:
                status["warnings"].append(f"beamjoin-summary ended with status {rrc}")
            try:
                with open(os.path.join(report, "channels.json")) as f:
                    status["noise_width"] = [c.get("width") for c in json.load(f)["channels"]]
            except (OSError, ValueError, KeyError, TypeError):
                pass
    if status["status"] == "ok" and status["warnings"]:
        status["status"] = "warnings"
    tmp = os.path.join(rdir, "status.json.tmp")
    with open(tmp, "w") as f:
        json.dump(status, f, indent=1)
    os.replace(tmp, os.path.join(rdir, "status.json"))
    if status["status"] == "failed":
        return 1
    open(os.path.join(rdir, "done"), "w").close()
    return 0


# The engines

def write_config(out, runs):
    path = os.path.join(out, "runs.json")
    with open(path + ".tmp", "w") as f:
        json.dump({"out": os.path.abspath(out), "runs": runs, "campaign": os.path.realpath(__file__),
                   "python": sys.executable}, f, indent=1)
    os.replace(path + ".tmp", path)
    return path


def local(out, runs, jobs):
    config = write_config(out, runs)
    cmd = ["snakemake", "--snakefile", snakefile(), "--directory", os.path.abspath(out), "--configfile", config,
           "--cores", str(jobs), "--keep-going", "--quiet", "--nocolor", "--rerun-triggers", "mtime"]
    with open(os.path.join(out, "snakemake.log"), "w") as log:
        return subprocess.call(cmd, stdout=log, stderr=subprocess.STDOUT)


def slurm(out, runs, args):
    todo = [r for r in runs if not up_to_date(out, r)]
    if not todo:
        return 0
    config = write_config(out, todo)
    logs = os.path.join(os.path.abspath(out), "slurm")
    os.makedirs(logs, exist_ok=True)
    script = os.path.join(logs, "job.sh")
    with open(script, "w") as f:
        f.write("#!/bin/sh\n# one run of the campaign per task of the array\n")
        f.write(f"exec {shlex.quote(sys.executable)} {shlex.quote(os.path.realpath(__file__))} "
                f"--run-one \"$SLURM_ARRAY_TASK_ID\" --config {shlex.quote(config)}\n")
    os.chmod(script, 0o755)
    cmd = ["sbatch", "--wait", "--parsable", f"--array=0-{len(todo) - 1}", "--job-name=beamjoin-campaign",
           f"--output={logs}/run-%a.out", f"--chdir={os.path.abspath(out)}"]
    if args.partition:
        cmd.append(f"--partition={args.partition}")
    cmd += shlex.split(args.sbatch_args or "")
    cmd.append(script)
    # sbatch --wait ends non-zero when a task failed; the runs' status files tell which
    return subprocess.call(cmd, stdout=sys.stderr)


# The campaign's results

def collect(out, runs, scan_name):
    results = []
    for r in runs:
        path = os.path.join(out, "runs", r["run"], "status.json")
        try:
            with open(path) as f:
                s = json.load(f)
        except (OSError, ValueError):
            s = {"run": r["run"], "scan": r.get("scan"), "status": "failed", "offset": None, "match_fraction": None,
                 "drift": None, "warnings": ["the run was not processed (no status.json): see the engine's log"]}
        s["scan"] = r.get("scan")
        results.append(s)
    campaign = {"scan_variable": scan_name, "runs": results,
                "failed": [s["run"] for s in results if s["status"] == "failed"],
                "with_warnings": [s["run"] for s in results if s["status"] == "warnings"]}
    tmp = os.path.join(out, "campaign.json.tmp")
    with open(tmp, "w") as f:
        json.dump(campaign, f, indent=1)
    os.replace(tmp, os.path.join(out, "campaign.json"))
    write_page(out, campaign)
    return campaign


def svg_plot(title, xlabel, ylabel, points, w=460, h=300):
    """A scatter plot of (x, y, label) points as inline SVG; None values are left out."""
    pts = [(x, y, l) for x, y, l in points if x is not None and y is not None and math.isfinite(y)]
    m = 50
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" role="img" aria-label="{html.escape(title)}">',
           f'<text x="{w / 2}" y="16" text-anchor="middle" font-size="14">{html.escape(title)}</text>',
           f'<rect x="{m}" y="{m / 2}" width="{w - 1.5 * m}" height="{h - 1.5 * m}" fill="none" stroke="#000"/>',
           f'<text x="{w / 2}" y="{h - 6}" text-anchor="middle" font-size="12">{html.escape(xlabel)}</text>',
           f'<text transform="translate(12,{h / 2}) rotate(-90)" text-anchor="middle" font-size="12">'
           f'{html.escape(ylabel)}</text>']
    if pts:
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        x0, x1 = min(xs), max(xs)
        y0, y1 = min(ys), max(ys)
        if x1 == x0:
            x0, x1 = x0 - 1, x1 + 1
        if y1 == y0:
            y0, y1 = y0 - abs(y0) * 0.1 - 1, y1 + abs(y1) * 0.1 + 1
        px = lambda x: m + (x - x0) / (x1 - x0) * (w - 1.5 * m) * 0.9 + (w - 1.5 * m) * 0.05
        py = lambda y: h - m - (y - y0) / (y1 - y0) * (h - 1.5 * m) * 0.9 - (h - 1.5 * m) * 0.05
        for v, pos in ((y0, py(y0)), (y1, py(y1))):
            out.append(f'<text x="{m - 4}" y="{pos + 4}" text-anchor="end" font-size="11">{v:.4g}</text>')
        for v, pos in ((x0, px(x0)), (x1, px(x1))):
            out.append(f'<text x="{pos}" y="{h - m + 14}" text-anchor="middle" font-size="11">{v:.4g}</text>')
        for x, y, label in pts:
            out.append(f'<circle cx="{px(x):.1f}" cy="{py(y):.1f}" r="4" fill="#1f77b4">'
                       f'<title>{html.escape(str(label))}: {y:.5g}</title></circle>')
    else:
        out.append(f'<text x="{w / 2}" y="{h / 2}" text-anchor="middle" font-size="12">no values</text>')
    out.append("</svg>")
    return "\n".join(out)


def write_page(out, campaign):
    runs = campaign["runs"]
    scan = campaign["scan_variable"]
    xs = [(s["scan"] if s.get("scan") is not None else i) for i, s in enumerate(runs)]
    xlabel = scan if any(s.get("scan") is not None for s in runs) else "run number in the campaign"
    order = {"failed": 0, "warnings": 1, "ok": 2}
    rows = []
    for s in sorted(runs, key=lambda s: order.get(s["status"], 0)):
        colour = {"failed": "#f8d0d0", "warnings": "#fdf0c0", "ok": "#d8f0d8"}.get(s["status"], "#f8d0d0")
        link = (f'<a href="{html.escape(s["report"])}">report</a>' if s.get("report") else "")
        fmt = lambda v, f: "" if v is None else f % v
        rows.append(f'<tr style="background:{colour}"><td>{html.escape(s["run"])}</td><td>{html.escape(s["status"])}</td>'
                    f'<td>{fmt(s.get("scan"), "%g")}</td><td>{fmt(s.get("offset"), "%g")}</td>'
                    f'<td>{fmt(s.get("match_fraction"), "%.4f")}</td><td>{fmt(s.get("drift"), "%.3g")}</td>'
                    f'<td>{fmt(s.get("median_noise_width"), "%.3f")}</td>'
                    f'<td>{"<br>".join(html.escape(w) for w in s.get("warnings", []))}</td><td>{link}</td></tr>')
    plots = [
        svg_plot("Clock offset", xlabel, "offset [counts]", [(x, s.get("offset"), s["run"]) for x, s in zip(xs, runs)]),
        svg_plot("Match fraction", xlabel, "triggers with tracks",
                 [(x, s.get("match_fraction"), s["run"]) for x, s in zip(xs, runs)]),
        svg_plot("Residual drift", xlabel, "counts per 10^6 triggers",
                 [(x, s.get("drift"), s["run"]) for x, s in zip(xs, runs)]),
        svg_plot("Median noise width", xlabel, "width [ADC]",
                 [(x, s.get("median_noise_width"), s["run"]) for x, s in zip(xs, runs)]),
    ]
    noise = noise_map(runs, xs, xlabel)
    failed = len(campaign["failed"])
    head = (f'<p class="bad">{failed} of {len(runs)} runs failed.</p>' if failed else
            f'<p>{len(runs)} runs, none failed; {len(campaign["with_warnings"])} with warnings.</p>')
    page = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Campaign</title>\n<style>"
            "body{font-family:sans-serif;margin:1em} table{border-collapse:collapse} td,th{border:1px solid #999;"
            "padding:3px 6px;font-size:13px;vertical-align:top} .bad{color:#a00;font-weight:bold} "
            "figure{display:inline-block;margin:6px}</style></head><body>\n<h1>Campaign</h1>\n" + head +
            "\n<table><tr><th>run</th><th>status</th><th>" + html.escape(scan) + "</th><th>offset</th>"
            "<th>match fraction</th><th>drift</th><th>median noise</th><th>warnings</th><th></th></tr>\n" +
            "\n".join(rows) + "\n</table>\n<h2>Trends</h2>\n" +
            "".join(f"<figure>{p}</figure>" for p in plots) + noise + "\n</body></html>\n")
    tmp = os.path.join(out, "index.html.tmp")
    with open(tmp, "w") as f:
        f.write(page)
    os.replace(tmp, os.path.join(out, "index.html"))


def noise_map(runs, xs, xlabel):
    """The noise width of every channel of every run, as a colour map (channel against run)."""
    rows = [(x, s["run"], s["noise_width"]) for x, s in zip(xs, runs) if s.get("noise_width")]
    if not rows:
        return ""
    rows.sort(key=lambda r: r[0])
    values = [v for _, _, ws in rows for v in ws if v is not None and v > 0]
    if not values:
        return ""
    lo, hi = min(values), max(values)
    cw, ch = 1, 14
    w = 60 + cw * max(len(ws) for _, _, ws in rows)
    h = 30 + ch * len(rows)
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h + 20}" role="img" '
             f'aria-label="Noise width per channel">']
    for i, (x, name, ws) in enumerate(rows):
        y = 20 + i * ch
        parts.append(f'<text x="55" y="{y + 11}" text-anchor="end" font-size="11">{x:.4g}</text>')
        for c, v in enumerate(ws):
            if v is None or v <= 0:
                colour = "#000"
            else:
                t = (v - lo) / (hi - lo) if hi > lo else 0.5
                colour = f"rgb({int(255 * t)},{int(80 + 100 * (1 - abs(2 * t - 1)))},{int(255 * (1 - t))})"
            parts.append(f'<rect x="{60 + c * cw}" y="{y}" width="{cw}" height="{ch}" fill="{colour}"/>')
    parts.append(f'<text x="60" y="14" font-size="12">noise width per channel (blue {lo:.3g} to red {hi:.3g}; '
                 f'black: not fitted), one row per {html.escape(xlabel)}</text></svg>')
    return "<h2>Noise per channel</h2>\n<figure>" + "".join(parts) + "</figure>"


def main(argv):
    p = argparse.ArgumentParser(prog="beamjoin-campaign", description=__doc__.split("\n\n")[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter,
                                epilog=__doc__.split("\n\n", 1)[1])
    p.add_argument("run_dirs", nargs="*", metavar="RUN_DIR", help="a folder with dut.root, tp3.root, noise.root")
    p.add_argument("--runs", metavar="RUNS.csv", help="the runs as run,dut,tp3,noise[,scan] lines")
    p.add_argument("-o", "--output", default="campaign", metavar="DIR", help="where results go (default: campaign)")
    p.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1, help="runs at a time (local engine)")
    p.add_argument("--slurm", action="store_true", help="run the runs as a Slurm job array (sbatch --wait)")
    p.add_argument("--partition", help="the Slurm partition (default: the cluster's)")
    p.add_argument("--sbatch-args", help="more options for sbatch, as one string")
    p.add_argument("--strict", action="store_true", help="a run with warnings also makes the status 1")
    p.add_argument("--run-one", help=argparse.SUPPRESS)
    p.add_argument("--config", help=argparse.SUPPRESS)
    args = p.parse_args(argv)
    if args.run_one is not None:
        with open(args.config) as f:
            cfg = json.load(f)
        runs = cfg["runs"]
        key = args.run_one
        r = runs[int(key)] if key.isdigit() and int(key) < len(runs) else next((r for r in runs if r["run"] == key), None)
        if r is None:
            print(f"beamjoin-campaign: no run {key} in {args.config}", file=sys.stderr)
            return 2
        return run_one(cfg["out"], r)
    if args.jobs < 1:
        p.error("-j needs at least 1")
    try:
        runs, scan_name = read_runs(args)
    except UsageError as e:
        print(f"beamjoin-campaign: {e}", file=sys.stderr)
        return 2
    os.makedirs(os.path.join(args.output, "runs"), exist_ok=True)
    todo = sum(not up_to_date(args.output, r) for r in runs)
    print(f"beamjoin-campaign: {len(runs)} runs, {todo} to do, {'on Slurm' if args.slurm else f'{args.jobs} at a time'}")
    sys.stdout.flush()
    engine = slurm(args.output, runs, args) if args.slurm else local(args.output, runs, args.jobs)
    campaign = collect(args.output, runs, scan_name)
    failed, warned = campaign["failed"], campaign["with_warnings"]
    for s in campaign["runs"]:
        if s["status"] != "ok":
            print(f"beamjoin-campaign: run {s['run']} {s['status']}: " + "; ".join(s.get("warnings", [])),
                  file=sys.stderr)
    if engine != 0 and not failed:
        log = "the job logs in " + os.path.join(args.output, "slurm") if args.slurm else \
            os.path.join(args.output, "snakemake.log")
        print(f"beamjoin-campaign: the engine ended with status {engine} (see {log})", file=sys.stderr)
    print(f"beamjoin-campaign: {len(runs) - len(failed)} of {len(runs)} runs done, {len(failed)} failed, "
          f"{len(warned)} with warnings; {os.path.join(args.output, 'campaign.json')}, "
          f"{os.path.join(args.output, 'index.html')}")
    if failed or (engine != 0) or (args.strict and warned):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
