#!/usr/bin/env bash
# Runs every libFuzzer target of a build for SECONDS each.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS]
# An input that runs longer than FUZZ_TIMEOUT seconds (default 25) is reported as a hang
# (timeout-* in the artifacts), as a crash is.
# Seeds come from fuzz/corpus/<name without fuzz_>; new inputs go to BUILD_DIR/fuzz-corpus/<name>,
# crashes to BUILD_DIR/fuzz-artifacts/.
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
timeout=${FUZZ_TIMEOUT:-25}
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
targets=("$build"/bin/fuzz_*)
[ ${#targets[@]} -gt 0 ] || { echo "run.sh: no fuzz_* targets in $build/bin" >&2; exit 1; }
mkdir -p "$build/fuzz-artifacts"
status=0
fixtures=${ROOTLITE_FIXTURES:-$here/../../shared/fixtures}
for t in "${targets[@]}"; do
  name=$(basename "$t")
  work="$build/fuzz-corpus/$name"
  mkdir -p "$work"
  seeds="$here/corpus/${name#fuzz_}"
  if [ "$name" = fuzz_file ]; then
    # seeds: the real files (when present) and files our writer makes
    seeds="$build/fuzz-seeds/file"
    mkdir -p "$seeds"
    [ -d "$fixtures/rootfiles" ] && cp "$fixtures"/rootfiles/*.root "$seeds"/ 2>/dev/null || true
    [ -d "$fixtures/wide/rootfiles" ] && cp "$fixtures"/wide/rootfiles/*.root "$seeds"/ 2>/dev/null || true
    [ -x "$build/bin/make_file_seeds" ] && "$build/bin/make_file_seeds" "$seeds"
  fi
  echo "== $name for ${seconds}s"
  "$t" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$build/fuzz-artifacts/$name-" "$work" $( [ -d "$seeds" ] && echo "$seeds" ) || status=1
done
exit $status
