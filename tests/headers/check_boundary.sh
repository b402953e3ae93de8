#!/usr/bin/env bash
# check_boundary.sh SOURCE_DIR: fails if a public header, a tool, beamjoin or stripview
# includes a header of rootlite/src (a module folder such as "io/" or "tree/").
set -uo pipefail
src=$1
modules=$(cd "$src/rootlite/src" && ls -d */ | tr -d / | paste -sd'|')
if grep -rnE "#include \"($modules)/" "$src/rootlite/include" "$src/rootlite/tools" "$src/matcher" "$src/scripts"; then
  echo "internal headers included outside rootlite/src (above)"
  exit 1
fi
echo "no internal header included outside rootlite/src"
