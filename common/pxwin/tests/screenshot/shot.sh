#!/usr/bin/env bash
# shot.sh [BUILD] [OUTDIR]: shows a dialog, a sheet dialog, a dialog of
# list, combo, static, scroll bar, list view and tree view controls, a
# frame with tool bars (a tool tip showing) and the date dialog of panelux32
# (the program pxshot) under Wine with its normal graphics driver on Xvfb,
# and saves screenshots as PNG files in OUTDIR (default BUILD/screenshots):
# dialog.png, sheet.png, controls.png, toolbar.png and date.png (the
# screen), and the same names with -window (the window alone).
#
# It uses the test prefix of BUILD and switches it to the normal graphics
# driver for the run only; the headless driver is put back at the end, so no
# test run may use that build meanwhile. Wine runs as this machine allows
# (scripts/wine-path.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)

if [ "${1:-}" = --inner ]; then
  build=$2
  out=$3
  "$root/scripts/vm/membin" "$build"
  prefix=$build/wineprefix
  "$root/scripts/wine-prefix" "$prefix"
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  xvfb=
  cleanup() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || true
    wineserver -w 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  }
  trap cleanup EXIT
  wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true

  # A display of our own, also when the caller has one.
  Xvfb :79 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=:79
  for _ in $(seq 60); do xwininfo -root >/dev/null 2>&1 && break; sleep 1; done
  # The desktop is started once and kept for all the shots.
  "$root/scripts/wine-desktop" "$build" >/dev/null
  for what in dialog sheet controls toolbar date; do
    title="PxShot $what"
    wine "$build/bin/pxshot.exe" "$what" </dev/null >/dev/null 2>&1 &
    pid=$!
    # Slow under emulation: wait for the window, then for its painting.
    id=
    for _ in $(seq 300); do
      id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -1 || true)
      [ -n "$id" ] && break
      sleep 1
    done
    if [ -z "$id" ]; then
      echo "shot: the window \"$title\" did not show" >&2
      kill "$pid" 2>/dev/null || true
      exit 1
    fi
    sleep 8
    xwd -root -silent | convert xwd:- "png:$out/$what.png"
    xwd -id "$id" -silent | convert xwd:- "png:$out/$what-window.png" || true
    echo "shot: $out/$what.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  exit 0
fi

build=$(realpath -m "${1:-${BUILD_DIR:-$root/build}}")
out=$(realpath -m "${2:-$build/screenshots}")
bash "$root/scripts/build.sh" "$build" pxshot
command -v Xvfb >/dev/null && command -v xwd >/dev/null && command -v xwininfo >/dev/null &&
  command -v convert >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    xvfb x11-apps x11-utils imagemagick >/dev/null
mkdir -p "$out"
. "$root/scripts/wine-path.sh"
wine_exec "$build" shot bash "$here/shot.sh" --inner "$build" "$out"
