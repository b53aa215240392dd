#!/usr/bin/env bash
# alertdesk-shots.sh BUILD [FOLDER]: pictures of the alarm tool under Xvfb
# when there is no display: its main window with three channels on the
# exchange emulator (FOLDER/alertdesk-main.png, default BUILD/shots), the
# same window on its Panel page (alertdesk-panel.png) and each page of the
# settings dialog (alertdesk-settings-1.png ... -4.png). Builds what it
# needs; runs Wine as this machine allows (scripts/wine-path.sh). Exits
# non-zero when a picture was not saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/alertdesk-shots.sh" "$build" "$out" alertdesk mmlemu_cli telnet tgtravix alarm_main_test_pictures
command -v xwd >/dev/null && command -v xwininfo >/dev/null && command -v convert >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends x11-apps x11-utils imagemagick >/dev/null
xshots_prefix "$build" alertdeskprefix
xshots_display 84
mkdir -p "$out"
rm -f "$out"/alertdesk-*.png

# Three emulators, each writing the channel file that reaches it; started
# again for each run of the program, since its end takes the prefix's
# processes with it.
emulators=()
cleanup() {
  for e in "${emulators[@]}"; do kill "$e" 2>/dev/null || true; done
  kill ${program:-} 2>/dev/null || true
  kill ${xshots_xvfb:-} 2>/dev/null || true
}
trap cleanup EXIT
start_emulators() {
  emulators=()
  for n in 1 2 3; do
    log=$build/alertdeskprefix-mmlemu$n.out
    rm -f "$log" "$WINEPREFIX/drive_c/alertdesk-exchange$n.chn"
    wine "$build/bin/mmlemu.exe" --exchange "EXCHANGE$n" --channel-file "C:\\alertdesk-exchange$n.chn" </dev/null >"$log" 2>&1 &
    emulators+=($!)
  done
  for n in 1 2 3; do
    log=$build/alertdeskprefix-mmlemu$n.out
    for _ in $(seq 900); do
      grep -q '^mmlemu: listening' "$log" 2>/dev/null && break
      sleep 0.5
    done
    grep -q '^mmlemu: listening' "$log" || { echo "alertdesk-shots: emulator $n did not start" >&2; exit 1; }
  done
}

# The option file names the three channels, started.
docs=$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')
optdir=$(winepath -u "$docs")/Documents/Alertdesk
mkdir -p "$optdir"
options() {
  printf '[Windows]\r\nShowSplashScreen=0\r\nLeft=0\r\nTop=0\r\nRight=1000\r\nBottom=700\r\nSelected Page=%s\r\n' "$1"
  printf '[Channels]\r\nSelectedChannel=0\r\n'
  for n in 0 1 2; do
    printf 'OpenChannelName_%d=C:\\alertdesk-exchange%d.chn\r\nOpenChannelStarted_%d=1\r\n' $n $((n + 1)) $n
  done
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
# window TITLE-PATTERN: the viewable window whose caption matches.
window() {
  for id in $(xwininfo -root -tree 2>/dev/null | sed -n "s/^ *\(0x[0-9a-f]*\) \"$1\": .*/\1/p"); do
    viewable "$id" && { echo "$id"; return 0; }
  done
  return 1
}
# run PAGE: starts the program on the page and waits until its three
# channels have logged on (the third emulator has a client) and settled.
run() {
  start_emulators
  options "$1" >"$optdir/Alertdesk.opt"
  (cd "$build/bin" && wine alertdesk.exe </dev/null >/dev/null 2>&1) &
  program=$!
  main=
  for _ in $(seq 900); do
    main=$(window 'Alertdesk - [^"]*') && break
    kill -0 $program 2>/dev/null || { echo "alertdesk-shots: alertdesk.exe ended before its window was shown" >&2; exit 1; }
    sleep 1
  done
  [ -n "$main" ] || { echo "alertdesk-shots: no main window" >&2; exit 1; }
  for n in 1 2 3; do
    for _ in $(seq 900); do
      grep -q '^mmlemu: client' "$build/alertdeskprefix-mmlemu$n.out" && break
      sleep 1
    done
  done
  # The alarm list and the load arrive after the log-on.
  sleep 15
}
stop() {
  wineserver -k 2>/dev/null || true
  wait $program 2>/dev/null || true
}

run 0
xwd -id "$main" -silent | convert xwd:- "png:$out/alertdesk-main.png"
stop
run 4
xwd -id "$main" -silent | convert xwd:- "png:$out/alertdesk-panel.png"
stop
# The settings pages, from the disabled picture case.
(cd "$build/bin" && QV_SHOT_FOLDER=$(winepath -w "$out") wine alarm_main_test_pictures.exe \
  --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_SettingsPages') || true
xshots_png "$out"/alertdesk-*.bmp
wineserver -k 2>/dev/null || true
ls "$out"/alertdesk-*.png
xshots_require "$out" alertdesk main panel settings-1 settings-2 settings-3 settings-4
