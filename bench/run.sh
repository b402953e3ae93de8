#!/usr/bin/env bash
# make bench: datasets in scratch/bench (made once, reused), then the table.
set -euo pipefail
build=${1:-build}
mkdir -p scratch/bench
echo "machine: $(nproc) cores, $(date -u +%Y-%m-%d), commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
"$build/bin/beamjoin-bench" --data scratch/bench --bin "$build/bin" "${@:2}"
"$build/bin/rootlite-prompt-bench" --data scratch/bench --bin "$build/bin"
"$build/bin/tree-draw-bench" --data scratch/bench
bash bench/browse_bench.sh "$build"
