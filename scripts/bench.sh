#!/usr/bin/env bash
# bench.sh NAME [ARGS...]: builds the benchmark NAME (bench_cmdroad, ...) and
# runs it in the test prefix on the path Wine takes on this machine
# (scripts/wine-path.sh). Its first line names the path: figures taken under
# emulation are not those of Wine running directly.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build}")
name=${1:?usage: bench.sh NAME [ARGS...]}
shift
if [ -z "${TELLARC_WINE_PATH:-}" ]; then
  bash "$root/scripts/build.sh" "$build" "$name"
  . "$root/scripts/wine-path.sh"
  wine_exec "$build" bench bash "$0" "$name" "$@"
fi
case $TELLARC_WINE_PATH in
  direct) echo "bench: $name, Wine running directly" ;;
  *) echo "bench: $name, Wine under emulation ($TELLARC_WINE_PATH): not a native figure" ;;
esac
"$root/scripts/vm/membin" "$build"
"$root/scripts/wine-prefix" "$build/wineprefix"
export WINEPREFIX=$build/wineprefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
cd "$build/bin"
exec wine "./$name.exe" "$@"
