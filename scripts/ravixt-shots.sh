#!/usr/bin/env bash
# ravixt-shots.sh BUILD [FOLDER]: a picture of the load-measurement
# program's main frame with its channel open to the exchange emulator in
# its I/O-group mode, as FOLDER/ravixt-main.png (default BUILD/shots), and
# of the MML console with a printout, the command shell, the registry
# entries dialog, the alarm log, the measurement list window and the
# parameter dialogs and the CP and SP load dialogs, the splash, the about
# box and the main frame with its tool bar before a channel opens
# (FOLDER/ravixt-console.png, ..., ravixt-cpload.png, ravixt-spload.png,
# ravixt-splash.png, ravixt-about.png, ravixt-frame.png), under
# Xvfb when there is no display. Builds what it needs; runs Wine as this
# machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/ravixt-shots.sh" "$build" "$out" ravixt mmlemu_cli loadmeasure_shell_test_pictures loadmeasure_measure_test_pictures
command -v xwd >/dev/null && command -v xwininfo >/dev/null && command -v convert >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends x11-apps x11-utils imagemagick >/dev/null
xshots_prefix "$build" ravixtprefix
xshots_display 81
mkdir -p "$out"
rm -f "$out"/ravixt-*.png "$out"/ravixt-*.bmp

# The emulator writes the channel file that reaches it and prints its port.
log=$build/ravixtprefix-mmlemu.out
chn=$WINEPREFIX/drive_c/ravixt-iogroup.chn
rm -f "$log" "$chn"
wine "$build/bin/mmlemu.exe" --iogroup 11 --channel-file 'C:\ravixt-iogroup.chn' </dev/null >"$log" 2>&1 &
emulator=$!
trap 'kill $emulator 2>/dev/null || true; kill ${xshots_xvfb:-} 2>/dev/null || true' EXIT
for _ in $(seq 900); do
  grep -q '^mmlemu: listening' "$log" 2>/dev/null && break
  kill -0 $emulator 2>/dev/null || break
  sleep 0.5
done
grep -q '^mmlemu: listening' "$log" || { echo "ravixt-shots: the emulator did not start" >&2; exit 1; }

# The program runs in a folder of its printout models. The file-analysis
# models it checks for at its start are not built yet: empty stand-ins keep
# its box of missing models from the picture.
models=$build/ravixtshots-models
rm -rf "$models"
mkdir -p "$models"
cp "$build"/bin/*.ppm "$models"/
for m in infup infup2 infup3; do [ -f "$models/$m.ppm" ] || : >"$models/$m.ppm"; done
(cd "$models" && wine "$build/bin/ravixt.exe" 'C:\ravixt-iogroup.chn' </dev/null >/dev/null 2>&1) &
program=$!
# viewable ID: the window is mapped.
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
# The splash shares the frame's caption: the frame is taken once the
# session's start has shown the measurement list (made hidden with the
# frame), after the splash has gone.
for _ in $(seq 900); do
  list=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "RavixTool - Measurement list": .*/\1/p' | head -1)
  [ -n "$list" ] && viewable "$list" && break
  kill -0 $program 2>/dev/null || { echo "ravixt-shots: ravixt.exe ended before its list was shown" >&2; exit 1; }
  sleep 1
done
# The open sequence ends with the release of the exchange: the release key
# reached the emulator's client when the channel is open.
for _ in $(seq 900); do
  grep -q '^mmlemu: client 1:' "$log" && break
  sleep 1
done
sleep 5
frame=
for _ in $(seq 900); do
  for id in $(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "RavixTool": .*/\1/p'); do
    viewable "$id" && frame=$id && break
  done
  [ -n "$frame" ] && break
  kill -0 $program 2>/dev/null || { echo "ravixt-shots: ravixt.exe ended before its frame was shown" >&2; exit 1; }
  sleep 1
done
[ -n "$frame" ] || { echo "ravixt-shots: no frame window after 15 minutes" >&2; exit 1; }
xwd -id "$frame" -silent | convert xwd:- "png:$out/ravixt-main.png"
ls "$out"/ravixt-main.png
wineserver -k 2>/dev/null || true
kill $program 2>/dev/null || true

# The console and the dialogs, against an emulator the case starts, from
# the disabled picture case (run in the folder of the printout models).
(cd "$build/bin" && QV_SHOT_FOLDER=$(winepath -w "$out") wine loadmeasure_shell_test_pictures.exe \
  --gtest_also_run_disabled_tests --gtest_filter='RavixtPictures.DISABLED_*') || true
# The measurement list window with rows in its three panes and the
# parameter dialogs.
(cd "$build/bin" && QV_SHOT_FOLDER=$(winepath -w "$out") wine loadmeasure_measure_test_pictures.exe \
  --gtest_also_run_disabled_tests --gtest_filter=MeasurementPictures.DISABLED_Pictures) || true
xshots_png "$out"/ravixt-*.bmp
ls "$out"/ravixt-*.png
wineserver -k 2>/dev/null || true
