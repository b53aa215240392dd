#!/usr/bin/env bash
# run-tests.sh BUILD [ctest args]: runs the built tests under Wine with one
# persistent wineserver for the whole run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift
"$root/scripts/vm/membin" "$build"
prefix=$build/wineprefix
"$root/scripts/wine-prefix" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
setsid wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
