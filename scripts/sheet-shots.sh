#!/usr/bin/env bash
# sheet-shots.sh BUILD [FOLDER]: pictures of the channel property sheet on
# each of its pages (General, and the target pages of cmdcore) under Xvfb,
# as FOLDER/sheet-N.png (default BUILD/shots). Builds what it needs; runs in
# the VM when this kernel runs no 32-bit programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
if [ -z "${SHEET_SHOTS_INSIDE:-}" ]; then
  bash "$root/scripts/build.sh" "$build" sheetshot cmdcore tgtravix tgtkestrax telnet
  command -v xwd >/dev/null && command -v convert >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends x11-apps imagemagick >/dev/null
  export SHEET_SHOTS_INSIDE=1
  if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    exec "$root/scripts/vm/vm-run" "$build/vm" bash "$root/scripts/sheet-shots.sh" "$build" "$out"
  fi
fi

"$root/scripts/vm/membin" "$build"
prefix=$build/runprefix
"$root/scripts/wine-prefix" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :78 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  export DISPLAY=:78
  if command -v xdpyinfo >/dev/null; then
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
  else
    sleep 2
  fi
fi
mkdir -p "$out"
rm -f "$out"/sheet-*.bmp "$out"/sheet-*.png
wine "$build/bin/sheetshot.exe" "$(winepath -w "$out")"
for bmp in "$out"/sheet-*.bmp; do
  [ -e "$bmp" ] || continue
  convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
ls "$out"/sheet-*.png
wineserver -k 2>/dev/null || true
