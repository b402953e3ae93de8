"""Expected values of tree expressions, computed with numpy over the trees as
JSROOT reads them (rootdump): for each case, the values of each column and the
weights of the rows TTree::Draw selects, in entry order.

usage: draw_expected.py ROOTDUMP MAIN.root FRIEND.root > expected.json
"""
import json
import subprocess
import sys

import numpy as np


def tree_data(rootdump, path, name):
    doc = json.loads(subprocess.run([rootdump, path, "--path", name], check=True,
                                    capture_output=True, text=True).stdout)
    obj = doc["objects"][0]
    n = obj["entries"]
    return [{k: v[e] for k, v in obj["data"].items()} for e in range(n)]


def flat(v):
    return list(np.ravel(np.asarray(v, dtype=float)))


# Each case: (varexp columns, selection, rows) where rows(entry, k) gives the
# instances of entry k as a list of (values..., weight) tuples.
def S(*fns, sel=None):
    def rows(e, k):
        out = []
        vals = [f(e, k) for f in fns]
        w = 1.0 if sel is None else float(sel(e, k))
        if w != 0:
            out.append(tuple(vals) + (w,))
        return out
    rows.ncols = len(fns)
    return rows


def loop(n_of, *fns, sel=None):
    """Implicit loop over n_of(e) instances; fns and sel take (e, k, i)."""
    def rows(e, k):
        out = []
        for i in range(n_of(e)):
            w = 1.0 if sel is None else float(sel(e, k, i))
            if w != 0:
                out.append(tuple(f(e, k, i) for f in fns) + (w,))
        return out
    rows.ncols = len(fns)
    return rows


def cases(friend):
    c = []
    add = lambda v, s, r: c.append((v, s, r))
    add("x", "", S(lambda e, k: e["x"]))
    add("x*y+2", "i>0", S(lambda e, k: e["x"] * e["y"] + 2, sel=lambda e, k: e["i"] > 0))
    add("i/2", "", S(lambda e, k: e["i"] / 2))
    add("i%3", "", S(lambda e, k: float(np.fmod(e["i"], 3))))
    add("sqrt(abs(x))+TMath::Power(y,2)", "", S(lambda e, k: np.sqrt(abs(e["x"])) + e["y"] ** 2))
    add("x>0 ? y : -y", "n==2", S(lambda e, k: e["y"] if e["x"] > 0 else -e["y"], sel=lambda e, k: e["n"] == 2))
    add("(int)(x*10)", "", S(lambda e, k: float(int(e["x"] * 10))))
    add("x", "y", S(lambda e, k: e["x"], sel=lambda e, k: e["y"]))  # the selection as a weight
    add("a", "", loop(lambda e: len(e["a"]), lambda e, k, i: e["a"][i]))
    add("a[1]", "", loop(lambda e: 1 if len(e["a"]) > 1 else 0, lambda e, k, i: e["a"][1]))
    add("a*x", "a>1.5", loop(lambda e: len(e["a"]), lambda e, k, i: e["a"][i] * e["x"],
                             sel=lambda e, k, i: e["a"][i] > 1.5))
    add("a-Iteration$", "n>1", loop(lambda e: len(e["a"]), lambda e, k, i: e["a"][i] - i,
                                    sel=lambda e, k, i: e["n"] > 1))
    add("fix[2]-fix[0]", "", S(lambda e, k: flat(e["fix"])[2] - flat(e["fix"])[0]))
    add("fix", "Entry$<3", loop(lambda e: 3, lambda e, k, i: flat(e["fix"])[i], sel=lambda e, k, i: k < 3))
    add("m[1][2]", "", S(lambda e, k: flat(e["m"])[5]))
    add("m[][1]", "", loop(lambda e: 2, lambda e, k, i: flat(e["m"])[i * 3 + 1]))
    add("m", "Entry$==7", loop(lambda e: 6, lambda e, k, i: flat(e["m"])[i], sel=lambda e, k, i: k == 7))
    add("Sum$(a)", "", S(lambda e, k: float(sum(e["a"]))))
    add("Length$(a)", "", S(lambda e, k: float(len(e["a"]))))
    add("Max$(vd)", "Length$(vd)>0", S(lambda e, k: max(e["vd"]) if e["vd"] else 0, sel=lambda e, k: len(e["vd"]) > 0))
    add("Min$(a)+Sum$(vi)", "", S(lambda e, k: (min(e["a"]) if e["a"] else 0) + sum(e["vi"])))
    add("vd", "", loop(lambda e: len(e["vd"]), lambda e, k, i: e["vd"][i]))
    add("vd*vi", "", loop(lambda e: min(len(e["vd"]), len(e["vi"])), lambda e, k, i: e["vd"][i] * e["vi"][i]))
    add("Alt$(a[2],-1)", "", S(lambda e, k: e["a"][2] if len(e["a"]) > 2 else -1))
    add("Entry$", "Entry$%10==0", S(lambda e, k: float(k), sel=lambda e, k: k % 10 == 0))
    add("T.x", "", S(lambda e, k: e["x"]))
    add("y:x", "i<0", S(lambda e, k: e["y"], lambda e, k: e["x"], sel=lambda e, k: e["i"] < 0))
    add("vd:Iteration$", "", loop(lambda e: len(e["vd"]), lambda e, k, i: e["vd"][i], lambda e, k, i: float(i)))
    add("fx-x", "", S(lambda e, k: friend[k]["fx"] - e["x"]))
    add("F.fx", "F.fx>1", S(lambda e, k: friend[k]["fx"], sel=lambda e, k: friend[k]["fx"] > 1))
    add("fx:a", "", loop(lambda e: len(e["a"]), lambda e, k, i: friend[k]["fx"], lambda e, k, i: e["a"][i]))
    return c


def main():
    rootdump, main_file, friend_file = sys.argv[1:4]
    data = tree_data(rootdump, main_file, "T")
    friend = tree_data(rootdump, friend_file, "F")
    out = []
    for varexp, sel, rows in cases(friend):
        cols = rows.ncols
        vals = [[] for _ in range(cols)]
        weights = []
        for k, e in enumerate(data):
            for r in rows(e, k):
                for j in range(cols):
                    vals[j].append(float(r[j]))
                weights.append(float(r[-1]))
        out.append({"varexp": varexp, "selection": sel, "values": vals, "weights": weights})
    json.dump(out, sys.stdout)


main()
