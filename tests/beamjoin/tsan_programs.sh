#!/usr/bin/env bash
# tsan_programs.sh BIN_DIR WORK_DIR: beamjoin-mkrun, beamjoin and rootcp end to end with
# implicit MT on (8 threads), in a ThreadSanitizer build; any report fails the run
# (halt_on_error), and every file they write must equal the one of a 1-thread run.
set -euo pipefail
bin=$(cd "$1" && pwd) work=$2
export SOURCE_DATE_EPOCH=1766275200
export TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}"
rm -rf "$work"
for t in 1 8; do
  d="$work/t$t"
  mkdir -p "$d"
  (
    cd "$d"
    export ROOT_MAX_THREADS=$t
    "$bin/beamjoin-mkrun" --dir . --seed 5 --triggers 20000 --dead-channels 3 >"../t$t-mkrun.log"
    "$bin/beamjoin" -i dut.root -t tp3.root -o out.root >"../t$t-beamjoin.log"
    "$bin/rootcp" out.root copy.root >"../t$t-rootcp.log"
  ) || { echo "FAIL: the run at $t thread(s) stopped (see $d)"; exit 1; }
done
status=0
for f in $(cd "$work/t1" && ls); do
  cmp -s "$work/t1/$f" "$work/t8/$f" || { echo "FAIL: $f differs between 1 and 8 threads"; status=1; }
done
[ $status = 0 ] && echo "beamjoin-mkrun, beamjoin and rootcp: no ThreadSanitizer report; $(cd "$work/t1" && ls | wc -l) files identical at 1 and 8 threads"
exit $status
