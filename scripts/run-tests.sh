#!/usr/bin/env bash
# run-tests.sh BUILD [ctest args]: runs the built tests under Wine with one
# persistent wineserver for the whole run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift
# In the test VM the build folder comes over 9p, whose reads stop at its
# message size; Wine reads a large section with one read and would get a
# hole. The programs run from a copy in memory instead.
if grep -q pxjob= /proc/cmdline 2>/dev/null; then
  mkdir -p /tmp/px-bin
  cp -a "$build/bin/." /tmp/px-bin/
  mount --bind /tmp/px-bin "$build/bin"
fi
prefix=$build/wineprefix
"$root/scripts/wine-prefix" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
setsid wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
