#!/usr/bin/env bash
# run-tellarc.sh BUILD [--screenshot FILE] [ARGS...]: starts the terminal
# tellarc.exe in its own prefix, under Xvfb when there is no display. With no
# ARGS it also starts the exchange emulator mmlemu.exe on a free port and
# opens a channel to it; ARGS go to tellarc.exe instead (a channel file, or
# -target=... -protocol=telnet -host=... -port=...). With --screenshot it
# waits for the main frame and for the emulator's channel, types one
# command there, waits for its printout, saves a picture and ends the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift
shot=
if [ "${1:-}" = --screenshot ]; then
  shot=$(realpath -m "$2")
  shift 2
fi

. "$root/scripts/xshots.sh"
# The program runs from a folder of its own that holds only the suite's
# deliverables: bin/ also holds the tests' drivers and plug-ins, which the
# program's scans of its folder would load and report.
program_dir=$build/run
mkdir -p "$program_dir"
[ -f "$build/deliverables.txt" ] || { echo "run: $build/deliverables.txt is missing (configure first)" >&2; exit 1; }
while read -r file; do
  if [ -n "$file" ] && [ -f "$build/bin/$file" ]; then cp -u "$build/bin/$file" "$program_dir/"; fi
done <"$build/deliverables.txt"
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

# The built plug-ins, registered for this prefix's user as the
# configuration utility would: a subkey of the Plugins key per plug-in,
# the DLL's path its default value.
for plugin in riskguard:"Dangerous commands plug-in" sentinel:"Monitoring plug-in" liveprint:"Active printout plug-in" \
  errbook:"Error log plug-in"; do
  file=${plugin%%:*}.dll
  [ -f "$program_dir/$file" ] || continue
  wine reg add "HKCU\\Software\\Norvalis\\Tellarc\\7.2\\Plugins\\${plugin#*:}" /ve \
    /d "$(winepath -w "$program_dir/$file")" /f >/dev/null 2>&1
done

# RUN_DISPLAY: the display number Xvfb takes when there is no display.
xshots_display "${RUN_DISPLAY:-77}"
# Wine's desktop first: a program that makes its first window while a slow
# start holds the loader can otherwise give up on the desktop.
keeper=$("$root/scripts/wine-desktop" "$build" "$prefix/pxkeeper.ready") || {
  echo "run: Wine's desktop did not start" >&2
  exit 1
}
trap 'kill $keeper 2>/dev/null || true; kill ${xshots_xvfb:-} 2>/dev/null || true' EXIT

args=("$@")
emulator=
if [ ${#args[@]} -eq 0 ]; then
  # The emulator prints the port it listens on. It prompts as the Run
  # channel's target, a Ravix 11, prompts: ETX and "<".
  out=$build/tellarcprefix-mmlemu.out
  rm -f "$out"
  wine "$build/bin/mmlemu.exe" --prompt "$(printf '\003<')" </dev/null >"$out" 2>&1 &
  emulator=$!
  trap 'kill $emulator $keeper 2>/dev/null || true; kill ${xshots_xvfb:-} 2>/dev/null || true' EXIT
  port=
  for _ in $(seq 600); do
    port=$(sed -n 's/^mmlemu: listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$out" | head -1)
    [ -n "$port" ] && break
    kill -0 $emulator 2>/dev/null || break
    sleep 0.5
  done
  if [ -z "$port" ]; then
    echo "run: the exchange emulator did not start" >&2
    exit 1
  fi
  echo "run: exchange emulator on 127.0.0.1:$port"
  args=(-target=ravix11 -protocol=telnet -host=127.0.0.1 "-port=$port")
fi

if [ -z "$shot" ]; then
  wine "$program_dir/tellarc.exe" "${args[@]}"
  exit $?
fi
wine "$program_dir/tellarc.exe" "${args[@]}" </dev/null >/dev/null 2>&1 &
program=$!
# shown_windows: the program's shown X windows (Wine names them by the
# program's process), one id a line.
shown_windows() {
  local id
  xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*("tellarc\.exe" "tellarc\.exe").*/\1/p' |
    while read -r id; do
      xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '/Width:/ {w = $2} /Height:/ {h = $2}
        /Map State: IsViewable/ {shown = 1} END {if (shown && w > 1 && h > 1) print id}'
    done
}
# over_frame: true when no other window of the program is shown (over the
# frame); else says which are.
over_frame() {
  local others id
  others=$(shown_windows | grep -vx "$frame" || true)
  for id in $others; do
    echo "run: a window of the program is shown over the frame: $(xwininfo -id "$id" | sed -n 's/^xwininfo: Window id: //p')" >&2
  done
  [ -z "$others" ]
}
# The frame's X window, once it is shown: up to 15 minutes under emulation.
frame=
for _ in $(seq 900); do
  # The frame by its window class, as Wine's X window of it.
  frame=$(wine "$build/bin/xwindowof.exe" QvMainWindow 2>/dev/null | tr -d '\r' | head -1 || true)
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
failed=0
if [ -n "$emulator" ]; then
  # settled: the terminal's end of the emulator connection has been there
  # with nothing left unread for five seconds in a row (up to 15 minutes
  # under emulation): it has read what the exchange sent.
  settled() {
    local quiet=0 unread
    for _ in $(seq 900); do
      unread=$(ss -Htn state established "( dport = :$port )" 2>/dev/null | awk '{print $1; exit}')
      if [ "$unread" = 0 ]; then quiet=$((quiet + 1)); else quiet=0; fi
      [ $quiet -ge 5 ] && return 0
      sleep 1
    done
    return 1
  }
  settled || echo "run: the channel did not settle on the emulator's connection" >&2
  # What is typed goes to the frame alone: a window of the program over it
  # (a dialog, the channel selector) would take it.
  if ! over_frame; then
    wineserver -k 2>/dev/null || true
    exit 1
  fi
  # One command, typed into the channel's input pane (which has the focus);
  # its printout is on show once the emulator has sent it whole and the
  # terminal has read it.
  xdotool windowfocus "$frame" 2>/dev/null || true
  xdotool type --delay 100 'EXIDP;' && xdotool key Return
  for _ in $(seq 900); do
    grep -q '^mmlemu: client 1: printout 1 sent' "$out" && break
    sleep 1
  done
  if ! grep -q '^mmlemu: client 1: printout 1 sent' "$out"; then
    echo "run: the emulator sent no printout for the typed command" >&2
    failed=1
  fi
  settled || true
fi
# Let it paint.
sleep 3
rm -f "$shot"
# A window of the program over the frame would be in the picture in its place.
if over_frame; then
  xwd -id "$frame" -silent | /usr/bin/convert xwd:- "png:$shot" || rm -f "$shot"
fi
wineserver -k 2>/dev/null || true
kill $program 2>/dev/null || true
if [ ! -s "$shot" ]; then
  echo "run: no picture saved" >&2
  exit 1
fi
echo "run: picture of the main frame in $shot"
exit $failed
