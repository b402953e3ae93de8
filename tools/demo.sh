#!/usr/bin/env bash
# Generates a run in scratch/demo, joins it with beamjoin, prints a summary and
# writes the run's report (figures for a browser); then the report of a short run
# with a clock drift, which it flags. The last line is the demo report's path.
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
echo "== a run whose clocks drift apart (600 counts per 10^6 triggers): its report warns"
drift=scratch/demo-drift
"$bin/beamjoin-mkrun" --dir "$drift" --seed 7 --triggers 20000 --dead-channels 480 --drift 600 > /dev/null
"$bin/beamjoin" -i "$drift/dut.root" -t "$drift/tp3.root" -n "$drift/noise.root" -o "$drift/joined.root" > "$drift/beamjoin.log"
"$bin/beamjoin-summary" --report "$drift/report" "$drift/joined.root" -i "$drift/dut.root" -t "$drift/tp3.root"
echo "drift run's report: $(cd "$drift/report" && pwd)/index.html"
echo "report: $(cd "$dir/report" && pwd)/index.html"
