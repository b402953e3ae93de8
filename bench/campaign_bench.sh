#!/usr/bin/env bash
# A campaign of RUNS runs of TRIGGERS triggers each: the wall time of beamjoin-campaign on
# every core against one run's time x RUNS / cores, with what the machine spent (CPU and
# disk), to tell whether CPU or disk limits it.
#
#   bench/campaign_bench.sh BUILD [RUNS] [TRIGGERS] [DATA_DIR]
set -euo pipefail
build=${1:-build}
runs=${2:-100}
triggers=${3:-2000000}
data=${4:-scratch/bench/campaign-$runs-$triggers}
bin="$build/bin"
cores=$(nproc)
mkdir -p "$data"
for i in $(seq 1 "$runs"); do
  d="$data/run$i"
  [ -f "$d/truth.txt" ] || "$bin/beamjoin-mkrun" --dir "$d" --seed "$i" --triggers "$triggers" > /dev/null
done
now() { date +%s.%N; }
# one run alone: beamjoin and its report, as the campaign does them
one="$data/one"
rm -rf "$one"
t0=$(now)
"$bin/beamjoin-campaign" -o "$one" "$data/run1" > /dev/null 2>&1 || true
t1=$(now)
single=$(echo "$t1 - $t0" | bc -l)
out="$data/out"
rm -rf "$out"
read -r rb wb < <(awk '$3 ~ /^(sd|vd|xvd)[a-z]+$/ || $3 ~ /^nvme[0-9]+n[0-9]+$/ {r+=$6; w+=$10} END {print r+0, w+0}' /proc/diskstats 2>/dev/null || echo "0 0")
t0=$(now)
/usr/bin/time -f "%U %S" -o "$data/time.txt" "$bin/beamjoin-campaign" -o "$out" "$data"/run[0-9]* > /dev/null 2>&1 || true
t1=$(now)
read -r rb2 wb2 < <(awk '$3 ~ /^(sd|vd|xvd)[a-z]+$/ || $3 ~ /^nvme[0-9]+n[0-9]+$/ {r+=$6; w+=$10} END {print r+0, w+0}' /proc/diskstats 2>/dev/null || echo "0 0")
wall=$(echo "$t1 - $t0" | bc -l)
read -r user sys < "$data/time.txt"
ideal=$(echo "$single * $runs / $cores" | bc -l)
printf "campaign: %d runs of %d triggers on %d cores\n" "$runs" "$triggers" "$cores"
printf "  one run alone (join + report)   %8.2f s\n" "$single"
printf "  campaign wall time              %8.2f s\n" "$wall"
printf "  one run x %d / %d cores          %8.2f s  (wall / that: %.2f)\n" "$runs" "$cores" "$ideal" "$(echo "$wall / $ideal" | bc -l)"
printf "  CPU used                        %8.2f s  (%.1f of %d cores busy on average)\n" "$(echo "$user + $sys" | bc -l)" \
  "$(echo "($user + $sys) / $wall" | bc -l)" "$cores"
printf "  disk written                    %8.1f MB, read %.1f MB (%.0f MB/s written)\n" \
  "$(echo "($wb2 - $wb) * 512 / 1e6" | bc -l)" "$(echo "($rb2 - $rb) * 512 / 1e6" | bc -l)" \
  "$(echo "($wb2 - $wb) * 512 / 1e6 / $wall" | bc -l)"
printf "  runs done: %s\n" "$(python3 -c "import json,sys; d=json.load(open('$out/campaign.json')); print(sum(r['status']!='failed' for r in d['runs']), 'of', len(d['runs']))")"
