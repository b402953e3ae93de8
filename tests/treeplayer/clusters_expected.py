"""The rows of Draw("vec_trk_x:clusterPos", "n_tp3_tracks==1") on beamjoin's
Clusters tree, with numpy over the tree as JSROOT reads it: arrays used without
an index loop together up to the shorter one (ROOT's rule).

usage: clusters_expected.py ROOTDUMP JOINED.root > rows.json   ([[x, y], ...])
"""
import json
import subprocess
import sys

import numpy as np

rootdump, path = sys.argv[1:3]
doc = json.loads(subprocess.run([rootdump, path], check=True, capture_output=True, text=True).stdout)
tree = next(o for o in doc["objects"] if o["name"] == "Clusters" and o["class"] == "TTree")
d = tree["data"]
rows = []
for n, xs, ys in zip(d["n_tp3_tracks"], d["clusterPos"], d["vec_trk_x"]):
    if n != 1:
        continue
    for i in range(min(len(xs), len(ys))):
        rows.append([float(np.float64(xs[i])), float(np.float64(ys[i]))])
json.dump(rows, sys.stdout)
