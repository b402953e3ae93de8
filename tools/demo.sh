#!/usr/bin/env bash
# Generates a run in scratch/demo, joins it with beamjoin, prints a summary and
# writes the run's report (figures for a browser).
set -euo pipefail
build=${1:-build}
bin="$build/bin"
dir=scratch/demo
mkdir -p "$dir"
echo "== generating a run in $dir"
"$bin/beamjoin-mkrun" --dir "$dir" --seed 7 --triggers 50000 --track-rate 1.1 --noise-tracks 0.4 --offset 301 --jitter 1
echo "== beamjoin"
"$bin/beamjoin" -i "$dir/dut.root" -t "$dir/tp3.root" -n "$dir/noise.root" -o "$dir/joined.root" > "$dir/beamjoin.log"
tail -n 3 "$dir/beamjoin.log"
echo "== summary"
"$bin/beamjoin-summary" "$dir/joined.root" "$dir/truth.txt" "$dir/beamjoin.log"
echo "== report"
"$bin/beamjoin-summary" --report "$dir/report" "$dir/joined.root" -i "$dir/dut.root" -t "$dir/tp3.root"
echo "report: $(cd "$dir/report" && pwd)/index.html"
