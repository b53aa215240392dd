#!/usr/bin/env bash
# xferdesk-shots.sh BUILD [FOLDER]: pictures of the file tool under Xvfb
# when there is no display: its splash as it starts
# (FOLDER/xferdesk-splash.png, default BUILD/shots), its main window once
# the splash has gone (xferdesk-main.png), and, from the disabled picture
# case, the about box, the MML console, the Working dialog and the channel
# sheet on the tool's two pages (xferdesk-about.png, xferdesk-console.png,
# xferdesk-working.png, xferdesk-settings.png, xferdesk-filecopy.png), the
# create-file dialog and the error dialog (xferdesk-createfile.png,
# xferdesk-error.png), the refresh's error report with its Retry
# (xferdesk-updateerror.png), the operation dialogs and the command window
# (xferdesk-externalfile.png, xferdesk-format.png, xferdesk-definefpu.png,
# xferdesk-transfer.png, xferdesk-commandwnd.png), the file field dialogs
# (xferdesk-addfields.png, xferdesk-changefield.png,
# xferdesk-changesize.png), and the preferences on their three pages
# (xferdesk-prefs-general.png, xferdesk-prefs-filecopy.png,
# xferdesk-prefs-sendto.png), the properties dialog and the multiple
# selection window (xferdesk-properties.png, xferdesk-multiprops.png), the
# search dialog and the start's message on missing model files
# (xferdesk-search.png, xferdesk-models.png), and the main window with a
# channel open on the exchange emulator's I/O group (xferdesk-channel.png).
# Builds what it needs; runs Wine as this machine allows
# (scripts/wine-path.sh). Exits non-zero when a picture was
# not saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/xferdesk-shots.sh" "$build" "$out" xferdesk exchangefiles_models exchangefiles_core_test_pictures \
  telnet tgtravix mmlemu_cli
command -v xwd >/dev/null && command -v xwininfo >/dev/null && command -v convert >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends x11-apps x11-utils imagemagick >/dev/null
xshots_prefix "$build" xferdeskprefix
xshots_display 84
mkdir -p "$out"
rm -f "$out"/xferdesk-*.png "$out"/xferdesk-*.bmp

# The program runs from the build's folder, beside its libraries, drivers
# and printout models.
(cd "$build/bin" && wine xferdesk.exe </dev/null >/dev/null 2>&1) &
program=$!
trap 'kill $program 2>/dev/null || true; kill ${xshots_xvfb:-} 2>/dev/null || true' EXIT
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
# The splash is captioned "Xferdesk", the main window "Xferdesk - No Channel".
windows() { xwininfo -root -tree 2>/dev/null | sed -n "s/^ *\(0x[0-9a-f]*\) \"$1\": .*/\1/p"; }
splash=
for _ in $(seq 900); do
  for id in $(windows 'Xferdesk'); do viewable "$id" && splash=$id; done
  [ -n "$splash" ] && break
  kill -0 $program 2>/dev/null || { echo "xferdesk-shots: xferdesk.exe ended before its splash was shown" >&2; exit 1; }
  sleep 0.2
done
# Painted once it has been up a moment; it stays for 2.5 seconds.
[ -n "$splash" ] && sleep 0.8 && xwd -id "$splash" -silent | convert xwd:- "png:$out/xferdesk-splash.png" || true
main=
for _ in $(seq 900); do
  main=
  for id in $(windows 'Xferdesk - No Channel'); do viewable "$id" && main=$id; done
  up=0
  for id in $(windows 'Xferdesk'); do viewable "$id" && up=1; done
  # The main window alone: the splash has gone.
  [ -n "$main" ] && [ "$up" -eq 0 ] && break
  kill -0 $program 2>/dev/null || { echo "xferdesk-shots: xferdesk.exe ended before its main window was shown" >&2; exit 1; }
  sleep 0.5
done
[ -n "$main" ] || { echo "xferdesk-shots: no main window" >&2; exit 1; }
sleep 1
xwd -id "$main" -silent | convert xwd:- "png:$out/xferdesk-main.png"
wineserver -k 2>/dev/null || true
kill $program 2>/dev/null || true

# A channel open on the emulator's I/O group: the emulator writes the
# channel file that reaches it (--node: of the Ravix 11 target kind), the
# tool opens it from its command line and refreshes the node and its SPG.
log=$build/xferdeskprefix-mmlemu.out
chn=$WINEPREFIX/drive_c/xferdesk-iogroup.chn
rm -f "$log" "$chn"
wine "$build/bin/mmlemu.exe" --iogroup 11 --node --channel-file 'C:\xferdesk-iogroup.chn' </dev/null >"$log" 2>&1 &
emulator=$!
trap 'kill $program $emulator 2>/dev/null || true; kill ${xshots_xvfb:-} 2>/dev/null || true' EXIT
for _ in $(seq 600); do
  grep -q '^mmlemu: listening' "$log" 2>/dev/null && [ -f "$chn" ] && break
  sleep 0.2
done
grep -q '^mmlemu: listening' "$log" || { echo "xferdesk-shots: the emulator did not start" >&2; exit 1; }
(cd "$build/bin" && wine xferdesk.exe 'C:\xferdesk-iogroup.chn' </dev/null >/dev/null 2>&1) &
program=$!
channel=
for _ in $(seq 900); do
  channel=
  for id in $(windows 'Xferdesk - mmlemu'); do viewable "$id" && channel=$id; done
  up=0
  for id in $(windows 'Xferdesk') $(windows 'Xferdesk - Working'); do viewable "$id" && up=1; done
  # Shown once the automatic refresh has read the SPG, the splash and the
  # Working dialog gone.
  [ -n "$channel" ] && [ "$up" -eq 0 ] && grep -q 'command INFIP:FCLASS=DEV;' "$log" && break
  kill -0 $program 2>/dev/null || { echo "xferdesk-shots: xferdesk.exe ended before the channel opened" >&2; exit 1; }
  sleep 0.5
done
[ -n "$channel" ] || { echo "xferdesk-shots: the channel did not open" >&2; exit 1; }
sleep 2
xwd -id "$channel" -silent | convert xwd:- "png:$out/xferdesk-channel.png"
wineserver -k 2>/dev/null || true
kill $program $emulator 2>/dev/null || true

# The about box, the console, the Working dialog, the pages and the
# preferences, from the disabled picture case.
(cd "$build/bin" && QV_SHOT_FOLDER=$(winepath -w "$out") wine exchangefiles_core_test_pictures.exe \
  --gtest_also_run_disabled_tests --gtest_filter='XferdeskPictures.DISABLED_*') || true
xshots_png "$out"/xferdesk-*.bmp
ls "$out"/xferdesk-*.png
xshots_require "$out" xferdesk splash main about console working settings filecopy createfile error updateerror \
  externalfile format definefpu transfer commandwnd addfields changefield changesize prefs-general prefs-filecopy \
  prefs-sendto properties multiprops search models channel
wineserver -k 2>/dev/null || true
