#!/usr/bin/env bash
# invtrak-shots.sh BUILD [FOLDER]: pictures of the inventory program under
# Xvfb when there is no display: its splash window as it starts
# (FOLDER/invtrak-splash.png, default BUILD/shots), its main window on the
# test database with a node expanded and a magazine's list
# (invtrak-main.png), the attribute dialog editing the magazine
# (invtrak-attributes.png), the search dialog of a new search
# (invtrak-search.png), the about box (invtrak-about.png) and the exit
# question (invtrak-exit.png) and the console window of a node update with
# an exchange dialogue in it (invtrak-console.png, shown by a case of
# inventory_core_test_console), and a full node update of the exchange
# emulator's node through the document's command: the console while it
# runs (invtrak-update.png) and the closing message (invtrak-updated.png),
# shown by a case of inventory_core_test_nodeupdate. The database is the browse test's (a SQLite
# file behind the data source "Access HVX", filled by one case of
# inventory_core_test_browse); the program is driven with xdotool. Builds
# what it needs; runs Wine as this machine allows (scripts/wine-path.sh).
# Exits non-zero when a picture was not saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/invtrak-shots.sh" "$build" "$out" invtrak inventory_core_test_browse inventory_core_test_console \
  inventory_core_test_nodeupdate pxkeeper
command -v xwd >/dev/null && command -v xwininfo >/dev/null && command -v convert >/dev/null &&
  command -v xdotool >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends x11-apps x11-utils imagemagick xdotool >/dev/null
xshots_prefix "$build" invtrakprefix
xshots_display 83
mkdir -p "$out"
rm -f "$out"/invtrak-*.png

# The SQLite data source of the pictures, in a folder of their own.
odbc=$build/shots-odbc
driver=
for d in /usr/lib/i386-linux-gnu/odbc/libsqlite3odbc.so /usr/lib/i386-linux-gnu/libsqlite3odbc.so; do
  [ -f "$d" ] && { driver=$d; break; }
done
[ -n "$driver" ] || { echo "invtrak-shots: the SQLite ODBC driver is missing (libsqliteodbc:i386)" >&2; exit 1; }
rm -rf "$odbc"
mkdir -p "$odbc"
printf '[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%s\nSetup=%s\n' "$driver" "$driver" >"$odbc/odbcinst.ini"
printf '[Access HVX]\nDescription=Inventory database\nDriver=SQLite3\nDatabase=%s\n' "$odbc/hvx.db" >"$odbc/odbc.ini"
export ODBCINI=$odbc/odbc.ini ODBCSYSINI=$odbc IVK_TEST_ODBC_DIR=$odbc
# One case of the browse test sets the database up from its fixture.
(cd "$build/bin" && wine inventory_core_test_browse.exe --gtest_filter=BrowseTest.ContextMenuOfTheSelectedNode \
  </dev/null >"$odbc/fill.log" 2>&1) || { echo "invtrak-shots: the database was not filled ($odbc/fill.log)" >&2; exit 1; }

(cd "$build/bin" && wine invtrak.exe </dev/null >/dev/null 2>&1) &
program=$!
trap 'kill $program 2>/dev/null || true; kill ${xshots_xvfb:-} 2>/dev/null || true' EXIT
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
# The viewable windows whose caption is the pattern (grep -E).
windows() { xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "\('"$1"'\)": .*/\1/p' | while read -r id; do viewable "$id" && echo "$id"; done; true; }
width() { xwininfo -id "$1" | sed -n 's/^ *Width: //p'; }
shot() { xwd -id "$1" -silent | convert xwd:- "png:$out/$2"; }
# screen_shot ID FILE: the window as the screen shows it, with its pane,
# read from the root in one request.
screen_shot() {
  xshots_screen "$(xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print w "x" h "+" x "+" y}')" "$out/$2"
}
# wait_for PATTERN: the first viewable window of the caption, within 3 minutes.
wait_for() {
  local id
  for _ in $(seq 360); do
    id=$(windows "$1" | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 $program 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}
# The splash and the main window share the caption; the splash is the
# smaller one and goes after 2.5 seconds.
splash= main=
for _ in $(seq 900); do
  for id in $(windows 'Obrelta'); do
    if [ "$(width "$id")" -lt 500 ]; then splash=$id; else main=$id; fi
  done
  [ -n "$splash" ] && break
  kill -0 $program 2>/dev/null || { echo "invtrak-shots: invtrak.exe ended before its splash was shown" >&2; exit 1; }
  sleep 0.2
done
[ -n "$splash" ] && shot "$splash" invtrak-splash.png || true
for _ in $(seq 900); do
  main=
  for id in $(windows 'Obrelta'); do [ "$(width "$id")" -ge 500 ] && main=$id; done
  [ -n "$main" ] && [ "$(windows 'Obrelta' | wc -l)" -eq 1 ] && break
  kill -0 $program 2>/dev/null || { echo "invtrak-shots: invtrak.exe ended before its main window was shown" >&2; exit 1; }
  sleep 0.5
done
[ -n "$main" ] || { echo "invtrak-shots: no main window" >&2; exit 1; }
key() { xdotool windowfocus --sync "$1" 2>/dev/null || true; shift; xdotool key --delay 100 "$@"; }

# File, Open database: the data source list, its one entry taken.
key "$main" alt+f o
list=$(wait_for 'IVK - Select Data Source') || { echo "invtrak-shots: no data source list" >&2; exit 1; }
key "$list" Return
main=$(wait_for 'Obrelta - \[Access HVX\]') || { echo "invtrak-shots: the database did not open" >&2; exit 1; }
# The first node is selected: expand it and go down to its first magazine.
sleep 2
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 60 80 click 1 2>/dev/null || true
sleep 1
key "$main" Home Right Down Down
sleep 3
shot "$main" invtrak-main.png

# Edit, Edit item: the magazine's attributes, its first value in editing.
key "$main" alt+e e
attributes=$(wait_for 'IVK - Magazines - Edit item') &&
  { sleep 2; shot "$attributes" invtrak-attributes.png; key "$attributes" alt+F4; } || true
sleep 1
# The saved searches' node (the third at the top), then Edit, New search
# (the menu's last entry).
main=$(wait_for 'Obrelta - \[Access HVX\]') || { echo "invtrak-shots: the main window went" >&2; exit 1; }
xdotool mousemove --window "$main" 60 130 click 1 2>/dev/null || true
sleep 1
key "$main" alt+e Up Return
search=$(wait_for 'IVK - Search') && { sleep 2; shot "$search" invtrak-search.png; key "$search" alt+F4; } || true
sleep 1

# Help, About.
key "$main" alt+h a
about=$(wait_for 'Obrelta - About') && { sleep 1; shot "$about" invtrak-about.png; key "$about" Escape; } || true
sleep 1
# Closing asks first.
key "$main" alt+F4
question=$(wait_for 'IVK - Information') && { sleep 1; shot "$question" invtrak-exit.png; key "$question" Return; } || true
for _ in $(seq 120); do kill -0 $program 2>/dev/null || break; sleep 0.5; done

# The console window, until it is closed.
(cd "$build/bin" && wine inventory_core_test_console.exe --gtest_also_run_disabled_tests \
  --gtest_filter=ConsolePicture.DISABLED_ShownUntilClosed </dev/null >/dev/null 2>&1) &
program=$!
console=$(wait_for 'IVK - Full update') && { sleep 2; shot "$console" invtrak-console.png; key "$console" alt+F4; } || true
for _ in $(seq 120); do kill -0 $program 2>/dev/null || break; sleep 0.5; done

# A full update: the channel is picked by the case, the console is taken
# once the node's table prints have begun, the closing message is answered.
(cd "$build/bin" && wine inventory_core_test_nodeupdate.exe --gtest_also_run_disabled_tests \
  --gtest_filter=NodeUpdateTest.DISABLED_PicturesOfAnUpdate </dev/null >"$odbc/update.log" 2>&1) &
program=$!
update=$(wait_for 'IVK - Full update') && { sleep 16; screen_shot "$update" invtrak-update.png; } || true
updated=$(wait_for 'Obrelta') && { sleep 1; shot "$updated" invtrak-updated.png; key "$updated" Return; } || true
for _ in $(seq 120); do kill -0 $program 2>/dev/null || break; sleep 0.5; done
ls "$out"/invtrak-*.png
xshots_require "$out" invtrak splash main attributes search about exit console update updated
wineserver -k 2>/dev/null || true
