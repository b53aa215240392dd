#!/usr/bin/env bash
# ravixt-shots.sh BUILD [FOLDER]: a picture of the load-measurement
# program's main frame with its channel open to the exchange emulator in
# its I/O-group mode (the channel in its caption and status bar), as
# FOLDER/ravixt-main.png (default BUILD/shots), and
# of the MML console with a printout, the command shell, the registry
# entries dialog, the alarm log, the measurement list window and the
# parameter dialogs and the CP and SP load dialogs, the splash, the about
# box and the main frame with its tool bar before a channel opens, the
# settings sheet at each of its six pages, the error dialog, the
# information dialog, the progress window, the file-analysis result view,
# the file-analysis dialog, the I/O-group file browser, a diagram window of
# a measurement log and the clock synchronisation dialog
# (FOLDER/ravixt-console.png, ..., ravixt-cpload.png, ravixt-spload.png,
# ravixt-splash.png, ravixt-about.png, ravixt-frame.png,
# ravixt-set-general.png ... ravixt-set-appearance.png, ravixt-error.png,
# ravixt-information.png, ravixt-progress.png, ravixt-result.png,
# ravixt-fileanalysis.png, ravixt-browser.png, ravixt-diagram.png,
# ravixt-clocksynch.png), under
# Xvfb when there is no display. The main frame's picture is taken once
# the screen has settled, and the script fails when part of it is black
# (a window that had not painted). Builds what it needs; runs Wine as this
# machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/ravixt-shots.sh" "$build" "$out" ravixt mmlemu_cli loadmeasure_shell_test_pictures loadmeasure_measure_test_pictures \
  loadmeasure_analysis_test_resultpictures loadmeasure_analysis_test_pictures loadmeasure_shell_test_browser \
  loadmeasure_diagram_test_pictures
command -v xwininfo >/dev/null && command -v convert >/dev/null && command -v import >/dev/null ||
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
# The volume for result files is one the I/O group lists, so that a
# session's start would ask nothing.
wine reg add 'HKCU\Software\Norvalis\RavixTool\PR' /v MeasuremVolume /d VOL1 /f >/dev/null 2>&1
(cd "$models" && wine "$build/bin/ravixt.exe" 'C:\ravixt-iogroup.chn' </dev/null >/dev/null 2>&1) &
program=$!
# viewable ID: the window is mapped.
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
# The open sequence ends with the release of the exchange: the release key
# (04) reached the emulator's client when the channel is open.
for _ in $(seq 900); do
  grep -q '^mmlemu: client 1: control key 04' "$log" && break
  kill -0 $program 2>/dev/null || { echo "ravixt-shots: ravixt.exe ended before the channel was open" >&2; exit 1; }
  sleep 1
done
grep -q '^mmlemu: client 1: control key 04' "$log" ||
  { echo "ravixt-shots: the channel did not open within 15 minutes" >&2; exit 1; }
frame=
for _ in $(seq 900); do
  # The caption names the open channel; the splash is "RavixTool" alone,
  # the progress window "RavixTool - Working".
  for id in $(xwininfo -root -tree 2>/dev/null | grep -v '"RavixTool - \(Measurement list\|MML Console\|Working\)"' |
    sed -n 's/^ *\(0x[0-9a-f]*\) "RavixTool - [^"]*": .*/\1/p'); do
    viewable "$id" && frame=$id && break
  done
  [ -n "$frame" ] && break
  kill -0 $program 2>/dev/null || { echo "ravixt-shots: ravixt.exe ended before its frame was shown" >&2; exit 1; }
  sleep 1
done
[ -n "$frame" ] || { echo "ravixt-shots: no frame window after 15 minutes" >&2; exit 1; }
# The frame as the screen shows it, with the windows over it: the frame's
# own window holds nothing where another covers it. Taken once two
# pictures a second apart are the same, so that every window has painted
# (up to 15 minutes where Wine runs emulated).
geometry() {
  xwininfo -id "$frame" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print w "x" h "+" x "+" y}'
}
shot=$out/ravixt-main.png
previous=
for _ in $(seq 900); do
  xshots_screen "$(geometry)" "$shot"
  now=$(convert "$shot" rgb:- | sha1sum)
  [ "$now" = "$previous" ] && break
  previous=$now
  sleep 1
done
[ "$now" = "$previous" ] || { echo "ravixt-shots: the screen did not settle within 15 minutes" >&2; exit 1; }
# An unpainted part of the screen is black: the share of squares of 20
# pixels (about) that are black through and through, where text and
# pictures leave none.
black=$(convert "$shot" -colorspace gray -scale 5% -threshold 2% -format '%[fx:1-mean]' info:)
if awk -v b="$black" 'BEGIN{exit !(b > 0)}'; then
  echo "ravixt-shots: $shot is black in part ($black of it): a window had not painted" >&2
  exit 1
fi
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
# The file-analysis result view with its rows and marks.
(cd "$build/bin" && QV_SHOT_FOLDER=$(winepath -w "$out") wine loadmeasure_analysis_test_resultpictures.exe \
  --gtest_also_run_disabled_tests --gtest_filter=ResultPictures.DISABLED_ResultView) || true
# The file-analysis dialog with files offered and chosen.
(cd "$build/bin" && QV_SHOT_FOLDER=$(winepath -w "$out") wine loadmeasure_analysis_test_pictures.exe \
  --gtest_also_run_disabled_tests --gtest_filter=FileAnalysisPictures.DISABLED_Pictures) || true
# The file browser inside a volume of the emulator's I/O group.
(cd "$build/bin" && QV_SHOT_FOLDER=$(winepath -w "$out") wine loadmeasure_shell_test_browser.exe \
  --gtest_also_run_disabled_tests --gtest_filter=BrowserTest.DISABLED_Picture) || true
# A diagram window of a measurement log in the main frame, and the clock
# synchronisation dialog.
(cd "$build/bin" && QV_SHOT_FOLDER=$(winepath -w "$out") wine loadmeasure_diagram_test_pictures.exe \
  --gtest_also_run_disabled_tests --gtest_filter=DiagramPictures.DISABLED_Pictures) || true
xshots_png "$out"/ravixt-*.bmp
ls "$out"/ravixt-*.png
wineserver -k 2>/dev/null || true
