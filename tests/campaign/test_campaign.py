#!/usr/bin/env python3
"""beamjoin-campaign end to end: on the local cores (Snakemake) or through a one-node
Slurm cluster started here.

    test_campaign.py local|slurm BIN_DIR ROOTDUMP WORK_DIR

Exit status 0 when every check holds, 77 (skipped) when the Slurm daemons cannot start.
"""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

MODE, BIN, ROOTDUMP, WORK = sys.argv[1:5]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def make_runs(base):
    """Three runs of a bias scan: two good ones, one whose clock offset lies outside the
    calibration window; and a CSV naming them with the scan variable."""
    runs = {"bias50": ("--seed 1 --offset 301", 50), "bias100": ("--seed 2 --offset 451", 100),
            "bias150": ("--seed 3 --offset 1234567", 150)}
    for name, (args, _) in runs.items():
        r = run([os.path.join(BIN, "beamjoin-mkrun"), "--dir", os.path.join(base, name), "--triggers", "4000",
                 "--dead-channels", "500", "--noise-entries", "100"] + args.split())
        assert r.returncode == 0, r.stderr
    with open(os.path.join(base, "runs.csv"), "w") as f:
        f.write("run,dut,tp3,noise,bias\n")
        for name, (_, bias) in runs.items():
            f.write(f"{name},{name}/dut.root,{name}/tp3.root,{name}/noise.root,{bias}\n")
    return runs


def truth(base, name):
    t = {}
    with open(os.path.join(base, name, "truth.txt")) as f:
        for line in f:
            k, _, v = line.strip().partition(" ")
            t[k] = v
    return t


def match_fraction_by_jsroot(path):
    """The fraction of triggers with a track, read by JSROOT (independent of our reader)."""
    r = run([ROOTDUMP, path, "--path", "Clusters"])
    assert r.returncode == 0, r.stderr
    doc = json.loads(r.stdout)
    tree = doc["objects"][0]
    n = tree["data"]["n_tp3_tracks"]
    return sum(1 for v in n if v > 0) / len(n)


def campaign(base, out, *extra):
    return run([os.path.join(BIN, "beamjoin-campaign"), "-o", out, "--runs", os.path.join(base, "runs.csv")] +
               list(extra), cwd=base)


def essentials(doc):
    """What two engines must agree on."""
    return [(r["run"], r["status"], r["scan"], r["offset"], r["match_fraction"], r["drift"], sorted(r["warnings"]))
            for r in doc["runs"]]


def local_checks(base):
    runs = make_runs(base)
    out = os.path.join(base, "out")
    r = campaign(base, out)
    check(r.returncode == 0, f"a campaign with warnings but no failure ends 0 (got {r.returncode}: {r.stderr})")
    doc = json.load(open(os.path.join(out, "campaign.json")))
    by = {x["run"]: x for x in doc["runs"]}
    check(list(by) == list(runs), f"campaign.json lists the runs in order: {list(by)}")
    check(doc["scan_variable"] == "bias", "the scan variable is named from the CSV header")
    for name, (_, bias) in runs.items():
        x = by[name]
        for key in ("run", "status", "offset", "match_fraction", "warnings"):
            check(key in x, f"{name} has {key}")
        check(x["scan"] == bias, f"{name} scan {x['scan']} == {bias}")
    for name in ("bias50", "bias100"):
        t = int(truth(base, name)["offset"])
        check(by[name]["status"] == "ok", f"{name} is ok: {by[name]}")
        check(by[name]["offset"] == 2 * (t // 2) + 1, f"{name} offset {by[name]['offset']} from true {t}")
        mf = match_fraction_by_jsroot(os.path.join(out, "runs", name, "joined.root"))
        check(abs(by[name]["match_fraction"] - mf) < 1e-12, f"{name} match fraction {by[name]['match_fraction']} == {mf}")
        check(len(by[name].get("noise_width") or []) == 512, f"{name} has the noise width of every channel")
    bad = by["bias150"]
    check(bad["status"] == "warnings", f"the failed-offset run is not ok: {bad['status']}")
    check(any("not a real coincidence peak" in w for w in bad["warnings"]), f"its calibration is flagged: {bad}")
    page = open(os.path.join(out, "index.html")).read()
    check(page.find("bias150") < page.find("bias50"), "the page lists the flagged run first")
    check(page.count("<svg") >= 5, "the page has the trend plots and the noise map")
    r = campaign(base, out, "--strict")
    check(r.returncode == 1, "--strict: a run with warnings gives status 1")
    check("0 to do" in r.stdout, f"a second campaign redoes nothing: {r.stdout}")

    # a run whose input is damaged fails; only it is redone once mended
    done = {n: os.path.getmtime(os.path.join(out, "runs", n, "done")) for n in runs}
    dut = os.path.join(base, "bias100", "dut.root")
    shutil.copy(dut, dut + ".good")
    with open(dut, "r+b") as f:
        f.truncate(300)
    r = campaign(base, out)
    check(r.returncode == 1, f"a failed run gives status 1 (got {r.returncode})")
    doc = json.load(open(os.path.join(out, "campaign.json")))
    check(doc["failed"] == ["bias100"], f"the damaged run is failed: {doc['failed']}")
    check("run bias100 failed" in r.stderr, f"and said so: {r.stderr}")
    page = open(os.path.join(out, "index.html")).read()
    check("1 of 3 runs failed" in page, "the page says a run failed")
    os.replace(dut + ".good", dut)
    os.utime(dut)
    r = campaign(base, out)
    check(r.returncode == 0 and "1 to do" in r.stdout, f"the mended run alone is redone: {r.stdout} {r.stderr}")
    for n in ("bias50", "bias150"):
        check(os.path.getmtime(os.path.join(out, "runs", n, "done")) == done[n], f"{n} was not redone")
    return essentials(json.load(open(os.path.join(out, "campaign.json"))))


class Slurm:
    """A one-node cluster: munged, slurmctld and slurmd on private sockets and ports."""

    def __init__(self, d):
        self.d = d
        self.pids = []
        for sub in ("spool", "state", "log", "munge"):
            os.makedirs(os.path.join(d, sub), exist_ok=True)
        os.chmod(os.path.join(d, "munge"), 0o700)
        key = os.path.join(d, "munge", "munge.key")
        with open(key, "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(key, 0o400)
        host = socket.gethostname().split(".")[0]
        ports = self.free_ports(2)
        self.conf = os.path.join(d, "slurm.conf")
        with open(self.conf, "w") as f:
            f.write(f"""ClusterName=test
SlurmctldHost={host}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket={d}/munge/sock
CredType=cred/munge
StateSaveLocation={d}/state
SlurmdSpoolDir={d}/spool
SlurmctldPidFile={d}/ctld.pid
SlurmdPidFile={d}/d.pid
SlurmctldLogFile={d}/log/ctld.log
SlurmdLogFile={d}/log/d.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
SlurmctldPort={ports[0]}
SlurmdPort={ports[1]}
ReturnToService=2
MpiDefault=none
NodeName={host} CPUs={os.cpu_count()} RealMemory=4000 State=UNKNOWN
PartitionName=debug Nodes={host} Default=YES MaxTime=INFINITE State=UP
""")
        self.env = dict(os.environ, SLURM_CONF=self.conf)

    @staticmethod
    def free_ports(n):
        socks = [socket.socket() for _ in range(n)]
        for s in socks:
            s.bind(("", 0))
        ports = [s.getsockname()[1] for s in socks]
        for s in socks:
            s.close()
        return ports

    def start(self):
        d = self.d
        for exe in ("/usr/sbin/munged", "/usr/sbin/slurmctld", "/usr/sbin/slurmd"):
            if not os.access(exe, os.X_OK):
                return f"{exe} is not installed"
        if os.geteuid() != 0:
            return "the daemons run as root here"
        r = run(["/usr/sbin/munged", f"--key-file={d}/munge/munge.key", f"--socket={d}/munge/sock",
                 f"--pid-file={d}/munge/pid", f"--log-file={d}/munge/log", f"--seed-file={d}/munge/seed", "-f"])
        if r.returncode != 0:
            return "munged: " + r.stderr
        self.pidfiles = [f"{d}/munge/pid"]
        for exe, pid in (("/usr/sbin/slurmctld", "ctld.pid"), ("/usr/sbin/slurmd", "d.pid")):
            r = run([exe], env=self.env)
            if r.returncode != 0:
                return f"{exe}: {r.stderr}"
            self.pidfiles.append(os.path.join(d, pid))
        for _ in range(60):
            r = run(["sinfo", "-h", "-o", "%T"], env=self.env)
            if r.returncode == 0 and r.stdout.strip() in ("idle", "mixed", "allocated"):
                return None
            time.sleep(0.5)
        return "the node did not come up: " + r.stdout + r.stderr

    def stop(self):
        for pf in reversed(getattr(self, "pidfiles", [])):
            for _ in range(20):
                if os.path.exists(pf):
                    break
                time.sleep(0.1)
            try:
                pid = int(open(pf).read().split()[0])
                os.kill(pid, 15)
                for _ in range(50):
                    os.kill(pid, 0)
                    time.sleep(0.1)
                os.kill(pid, 9)
            except (OSError, ValueError, IndexError):
                pass


def slurm_checks(base):
    make_runs(base)
    cluster = Slurm(os.path.join(base, "cluster"))
    try:
        why = cluster.start()
        if why:
            print("SKIP: Slurm could not start:", why, file=sys.stderr)
            return None
        out = os.path.join(base, "out-slurm")
        r = subprocess.run([os.path.join(BIN, "beamjoin-campaign"), "-o", out, "--runs",
                            os.path.join(base, "runs.csv"), "--slurm"], capture_output=True, text=True,
                           env=cluster.env, cwd=base, timeout=600)
        check(r.returncode == 0, f"the Slurm campaign ends 0: {r.stdout} {r.stderr}")
        check(os.path.exists(os.path.join(out, "slurm", "run-0.out")), "the runs ran as tasks of a job array")
        slurm_doc = json.load(open(os.path.join(out, "campaign.json")))
        local = os.path.join(base, "out-local")
        r = subprocess.run([os.path.join(BIN, "beamjoin-campaign"), "-o", local, "--runs",
                            os.path.join(base, "runs.csv")], capture_output=True, text=True, cwd=base)
        check(r.returncode == 0, f"the local campaign ends 0: {r.stderr}")
        local_doc = json.load(open(os.path.join(local, "campaign.json")))
        check(essentials(slurm_doc) == essentials(local_doc), "Slurm and local campaigns agree")
        r = subprocess.run([os.path.join(BIN, "beamjoin-campaign"), "-o", out, "--runs",
                            os.path.join(base, "runs.csv"), "--slurm"], capture_output=True, text=True,
                           env=cluster.env, cwd=base, timeout=120)
        check(r.returncode == 0 and "0 to do" in r.stdout, f"nothing is submitted again: {r.stdout}")
        return True
    finally:
        cluster.stop()


def main():
    os.makedirs(WORK, exist_ok=True)
    base = tempfile.mkdtemp(prefix=f"campaign-{MODE}-", dir=WORK)
    try:
        if MODE == "local":
            local_checks(base)
        else:
            if slurm_checks(base) is None:
                return 77
    finally:
        if not failures:
            shutil.rmtree(base, ignore_errors=True)
    print(f"{'ok' if not failures else 'FAILED'}: {len(failures)} failures", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
