#!/usr/bin/env bash
# run-demo.sh BUILD [--screenshot FILE]: starts the program in its own prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift
shot=
[ "${1:-}" = --screenshot ] && shot=$(realpath -m "$2")

"$root/scripts/vm/membin" "$build"
prefix=$build/runprefix
"$root/scripts/wine-prefix" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A real display here, and a detailed trace.
wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Norvalis\Tellarc\CurrentVersion\Trace' /ve /d Detailed /f >/dev/null 2>&1
mkdir -p "$prefix/drive_c/users/$(id -un)/Documents/Tellarc/LogFiles"

if [ -z "${DISPLAY:-}" ]; then
  Xvfb :77 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  export DISPLAY=:77
  sleep 2
fi

if [ -z "$shot" ]; then
  wine "$build/bin/pxdemo.exe"
  exit $?
fi
wine "$build/bin/pxdemo.exe" &
demo=$!
# Wait for the window to show (slow under emulation).
for _ in $(seq 120); do
  xwininfo -root -tree 2>/dev/null | grep -q 'Tellarc demo' && break
  sleep 1
done
sleep 3
xwd -root -silent | convert xwd:- "png:$shot"
echo "run: screenshot in $shot"
kill $demo 2>/dev/null || true
wineserver -k 2>/dev/null || true
