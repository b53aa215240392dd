#!/usr/bin/env bash
# invtrak-shots.sh BUILD [FOLDER]: pictures of the inventory program under
# Xvfb when there is no display: its splash window as it starts
# (FOLDER/invtrak-splash.png, default BUILD/shots) and its main window once
# the splash has gone (FOLDER/invtrak-main.png). Builds what it needs; runs
# Wine as this machine allows (scripts/wine-path.sh). Exits non-zero when a
# picture was not saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/invtrak-shots.sh" "$build" "$out" invtrak
command -v xwd >/dev/null && command -v xwininfo >/dev/null && command -v convert >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends x11-apps x11-utils imagemagick >/dev/null
xshots_prefix "$build" invtrakprefix
xshots_display 83
mkdir -p "$out"
rm -f "$out"/invtrak-*.png

(cd "$build/bin" && wine invtrak.exe </dev/null >/dev/null 2>&1) &
program=$!
trap 'kill $program 2>/dev/null || true; kill ${xshots_xvfb:-} 2>/dev/null || true' EXIT
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
# The splash and the main window share the caption; the splash is the
# smaller one and goes after 2.5 seconds.
splash= main=
for _ in $(seq 900); do
  ids=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Obrelta": \(.*\)/\1/p')
  for id in $ids; do
    viewable "$id" || continue
    w=$(xwininfo -id "$id" | sed -n 's/^ *Width: //p')
    if [ "${w:-0}" -lt 500 ]; then splash=$id; else main=$id; fi
  done
  [ -n "$splash" ] && break
  kill -0 $program 2>/dev/null || { echo "invtrak-shots: invtrak.exe ended before its splash was shown" >&2; exit 1; }
  sleep 0.2
done
[ -n "$splash" ] && xwd -id "$splash" -silent | convert xwd:- "png:$out/invtrak-splash.png" || true
for _ in $(seq 900); do
  main=
  for id in $(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Obrelta": .*/\1/p'); do
    viewable "$id" || continue
    w=$(xwininfo -id "$id" | sed -n 's/^ *Width: //p')
    [ "${w:-0}" -ge 500 ] && main=$id
  done
  # The main window alone: the splash has gone.
  n=$(for id in $(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Obrelta": .*/\1/p'); do viewable "$id" && echo "$id"; done | wc -l)
  [ -n "$main" ] && [ "$n" -eq 1 ] && break
  kill -0 $program 2>/dev/null || { echo "invtrak-shots: invtrak.exe ended before its main window was shown" >&2; exit 1; }
  sleep 0.5
done
[ -n "$main" ] || { echo "invtrak-shots: no main window" >&2; exit 1; }
sleep 1
xwd -id "$main" -silent | convert xwd:- "png:$out/invtrak-main.png"
ls "$out"/invtrak-*.png
[ -f "$out/invtrak-splash.png" ] && [ -f "$out/invtrak-main.png" ] || { echo "invtrak-shots: a picture was not saved" >&2; exit 1; }
wineserver -k 2>/dev/null || true
