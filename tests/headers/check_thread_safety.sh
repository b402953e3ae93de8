#!/usr/bin/env bash
# check_thread_safety.sh CLANGXX SOURCE_DIR: Clang's thread-safety analysis over the sources
# of the implicit-MT pool, its state and the write queue, as errors. A snippet that touches
# guarded data without its mutex must fail first, or the analysis is not on.
set -uo pipefail
cxx=$1 src=$2
flags=(-std=c++20 -fsyntax-only -Wthread-safety -Werror=thread-safety -I "$src/rootlite/include" -I "$src/rootlite/src")
bad=$(cat <<'CXX'
#include "base/Mutex.h"
struct S {
  rootlite::Mutex m;
  int n ROOTLITE_GUARDED_BY(m) = 0;
  void Bump() { ++n; }
};
CXX
)
if printf '%s\n' "$bad" | "$cxx" "${flags[@]}" -x c++ - 2>/dev/null; then
  echo "the analysis accepts an unguarded write: it is not on"
  exit 1
fi
status=0
for f in base/ThreadPool.cxx io/ImplicitMT.cxx io/RecordQueue.cxx; do
  "$cxx" "${flags[@]}" "$src/rootlite/src/$f" || { echo "FAIL $f"; status=1; }
done
[ $status = 0 ] && echo "3 sources pass the thread-safety analysis"
exit $status
