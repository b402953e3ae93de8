#!/usr/bin/env bash
# check_headers.sh CXX INCLUDE_DIR: compiles `#include "X.h"` alone for every header X.h of
# INCLUDE_DIR (and ROOT/X.hxx), with only INCLUDE_DIR on the include path, and names the headers that fail.
set -uo pipefail
cxx=$1 inc=$2
export cxx inc
one() {
  out=$(printf '#include "%s"\n' "$1" | "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -I "$inc" -x c++ - 2>&1) ||
    { printf 'FAIL %s\n%s\n' "$1" "$out"; return 1; }
}
export -f one
headers=$(cd "$inc" && ls *.h ROOT/*.hxx 2>/dev/null)
[ -n "$headers" ] || { echo "no headers in $inc"; exit 1; }
if printf '%s\n' $headers | xargs -P 4 -I{} bash -c 'one "$@"' _ {}; then
  echo "$(printf '%s\n' $headers | wc -l) public headers compile on their own"
else
  echo "some public headers do not compile on their own (above)"
  exit 1
fi
