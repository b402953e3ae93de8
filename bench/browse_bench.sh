#!/usr/bin/env bash
# rootlite-browse's page in headless Chromium: from the request of the page to JSROOT's hierarchy
# listed and a histogram drawn, N times (each a fresh browser profile, so nothing is cached), with
# what the server took for the page and the JSROOT bundle. Needs node, chromium and jsroot.
#
#   bench/browse_bench.sh BUILD [N]
set -euo pipefail
build=${1:-build}
n=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
chromium=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if ! command -v node > /dev/null || [ -z "$chromium" ] || [ ! -x "$build/bin/rootlite-browse" ]; then
  echo "rootlite-browse: not measured (needs node, chromium and rootlite-browse)"
  exit 0
fi
export CHROMIUM=$chromium
data=scratch/bench/browse
mkdir -p "$data"
[ -f "$data/noise.root" ] || "$build/bin/beamjoin-mkrun" --dir "$data" --seed 3 --triggers 1000 > /dev/null
"$build/bin/rootlite-browse" --timeout 300 "$data/noise.root" > "$data/server.txt" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q 'http://' "$data/server.txt" 2>/dev/null && break; sleep 0.1; done
url=$(grep -o 'http://[^ ]*' "$data/server.txt" || true)
if [ -z "$url" ]; then
  echo "rootlite-browse: not measured ($(head -1 "$data/server.txt"))"
  exit 0
fi
token=${url#*token=}
base=${url%%/\?*}
bundle=$(curl -s -o /dev/null -w '%{time_total}' -H "Authorization: token $token" "$base/jsroot/build/jsroot.min.js")
page=$(curl -s -o /dev/null -w '%{time_total}' "$url")
cat > "$data/job.json" <<JOB
{"url": "$url", "timeout": 60, "check": "(async () => { const hp = await window.rootliteBrowse; const listed = performance.now(); await hp.display('noise.root/Sarn/CMSData_vs_channel;1'); const area = document.querySelector('#rootlite-browser_drawing'); for (let i = 0; i < 400 && !area.querySelector('svg path'); ++i) await new Promise(r => setTimeout(r, 5)); return [Math.round(listed), Math.round(performance.now())]; })()"}
JOB
listed=() drawn=()
for _ in $(seq "$n"); do
  r=$(node "$here/../tests/browser/check_page.mjs" "$data/job.json" | sed -n 's/.*"result":\[\([0-9]*\),\([0-9]*\)\].*/\1 \2/p')
  listed+=("${r% *}") drawn+=("${r#* }")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "rootlite-browse: page $(echo "$page * 1000" | bc -l | xargs printf '%.1f') ms, JSROOT bundle $(echo "$bundle * 1000" | bc -l | xargs printf '%.1f') ms;" \
     "in Chromium, median of $n: listed $(median "${listed[@]}") ms, histogram drawn $(median "${drawn[@]}") ms" \
     "(load average $(cut -d' ' -f1 /proc/loadavg))"
