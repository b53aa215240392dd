#!/usr/bin/env bash
# run-tellarc.sh BUILD [--screenshot FILE]: starts the terminal tellarc.exe in
# its own prefix, under Xvfb when there is no display. With --screenshot it
# waits for the main frame, saves a picture of it and ends the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift
shot=
[ "${1:-}" = --screenshot ] && shot=$(realpath -m "$2")

. "$root/scripts/xshots.sh"
xshots_prefix "$build" tellarcprefix
prefix=$WINEPREFIX
mkdir -p "$prefix/drive_c/users/$(id -un)/Documents/Tellarc/LogFiles"
if [ -z "$shot" ]; then
  # A plain run has the detailed trace (and its window).
  wine reg add 'HKCU\Software\Norvalis\Tellarc\CurrentVersion\Trace' /ve /d Detailed /f >/dev/null 2>&1
else
  # The picture shows the frame alone: no trace window.
  wine reg delete 'HKCU\Software\Norvalis\Tellarc\CurrentVersion\Trace' /f >/dev/null 2>&1 || true
fi

xshots_display 77

if [ -z "$shot" ]; then
  wine "$build/bin/tellarc.exe"
  exit $?
fi
wine "$build/bin/tellarc.exe" </dev/null >/dev/null 2>&1 &
program=$!
# The frame's X window, once it is shown: up to 15 minutes under emulation.
frame=
for _ in $(seq 900); do
  frame=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Tellarc": .*/\1/p' | head -1)
  if [ -n "$frame" ] && xwininfo -id "$frame" 2>/dev/null | grep -q 'IsViewable'; then break; fi
  frame=
  if ! kill -0 $program 2>/dev/null; then
    echo "run: tellarc.exe ended before its frame was shown" >&2
    exit 1
  fi
  sleep 1
done
if [ -z "$frame" ]; then
  echo "run: no frame window after 15 minutes" >&2
  kill $program 2>/dev/null || true
  exit 1
fi
# Let it paint.
sleep 3
xwd -id "$frame" -silent | /usr/bin/convert xwd:- "png:$shot"
echo "run: picture of the main frame in $shot"
wineserver -k 2>/dev/null || true
kill $program 2>/dev/null || true
