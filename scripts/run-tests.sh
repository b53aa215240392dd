#!/usr/bin/env bash
# run-tests.sh BUILD [ctest args]: runs the built tests under Wine with one
# persistent wineserver for the whole run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift
# The inventory database: a SQLite file behind the data source "Access HVX"
# of unixODBC, which Wine's odbc32 hands every call to. The tests give
# each program a database file of its own in the same folder. Checked
# first, so that a failing run leaves no peer behind.
odbc=$build/odbc
odbc_driver=
for d in /usr/lib/i386-linux-gnu/odbc/libsqlite3odbc.so /usr/lib/i386-linux-gnu/libsqlite3odbc.so; do
  [ -f "$d" ] && { odbc_driver=$d; break; }
done
if [ -n "$odbc_driver" ] && [ -f /usr/lib/i386-linux-gnu/libodbc.so.2 ]; then
  mkdir -p "$odbc"
  printf '[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%s\nSetup=%s\n' "$odbc_driver" "$odbc_driver" >"$odbc/odbcinst.ini"
  # A default data source too: an empty connect string must still let the
  # operator pick, never connect to it silently.
  printf '[Access HVX]\nDescription=Inventory database\nDriver=SQLite3\nDatabase=%s\n\n[DEFAULT]\nDescription=Default data source\nDriver=SQLite3\nDatabase=%s\n' \
    "$odbc/hvx.db" "$odbc/default.db" >"$odbc/odbc.ini"
  export ODBCINI=$odbc/odbc.ini ODBCSYSINI=$odbc IVK_TEST_ODBC_DIR=$odbc
elif [ "${CI:-}" = true ]; then
  echo "test: the SQLite ODBC driver or unixODBC is missing (libsqliteodbc:i386, libodbc2:i386)" >&2
  exit 1
else
  echo "test: warning: no SQLite ODBC driver; the inventory database tests skip" >&2
fi
"$root/scripts/vm/membin" "$build"
prefix=$build/wineprefix
"$root/scripts/wine-prefix" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The registry as it is before any test runs, for the programs that run in a
# prefix of their own (scripts/own-prefix).
rm -rf "$prefix.base"
mkdir -p "$prefix.base"
cp -p "$prefix"/*.reg "$prefix.base/"
# A server and programs left by an interrupted run of this prefix would
# refuse the new server: they end first.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
# The server lists the objects it still holds when it ends; that list would
# hide ctest's summary, so it goes to a file of its own.
setsid wineserver -p 2>>"$build/wineserver.log" || { echo "test: the wineserver of $prefix did not start" >&2; exit 1; }
# port_answers PORT: waits up to a minute for a server on the loopback port.
port_answers() {
  python3 -c 'import socket, sys, time
end = time.time() + 60
while True:
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1).close()
        break
    except OSError:
        if time.time() > end:
            sys.exit(1)
        time.sleep(0.1)' "$1"
}
# A real telnet server on a free loopback port, for the telnet driver's tests.
telnetd=
if busybox --list 2>/dev/null | grep -x telnetd >/dev/null; then
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  busybox telnetd -F -b 127.0.0.1 -p "$port" -l /bin/login </dev/null >/dev/null 2>&1 &
  telnetd=$!
  # The tests start once it answers.
  if port_answers "$port"; then
    export TELLARC_TEST_TELNETD_PORT=$port
  else
    echo "test: the telnet server did not answer on port $port" >&2
  fi
else
  echo "test: BusyBox has no telnetd: no telnet server" >&2
fi
# A serial line for the serial driver's tests: a pseudo-terminal pair seen
# as COM7 (the driver's port) and COM8 (the far end the test drives).
# pty_pair DIR: a pseudo-terminal pair DIR/near and DIR/far; socat's pid in
# pair_pid.
pty_pair() {
  mkdir -p "$1"
  rm -f "$1/near" "$1/far"
  socat pty,raw,echo=0,link="$1/near" pty,raw,echo=0,link="$1/far" </dev/null >/dev/null 2>&1 &
  pair_pid=$!
  for _ in $(seq 300); do [ -e "$1/near" ] && [ -e "$1/far" ] && break; sleep 0.1; done
}
socat_pid=
if command -v socat >/dev/null; then
  serial=$build/serial
  pty_pair "$serial"
  socat_pid=$pair_pid
  # The device manager rebuilds the COM links from this key when it starts.
  wine reg add 'HKLM\Software\Wine\Ports' /v COM7 /d "$serial/near" /f >/dev/null 2>&1 || true
  wine reg add 'HKLM\Software\Wine\Ports' /v COM8 /d "$serial/far" /f >/dev/null 2>&1 || true
  ln -sfn "$serial/near" "$prefix/dosdevices/com7"
  ln -sfn "$serial/far" "$prefix/dosdevices/com8"
  export TELLARC_TEST_SERIAL_PORTS=7,8
fi
# A modem line for the modem driver's tests: a second pseudo-terminal pair,
# COM9 for the driver, the far end held by the modem emulator.
modem_socat= modem_emu=
if command -v socat >/dev/null && command -v python3 >/dev/null; then
  modem=$build/modem
  pty_pair "$modem"
  modem_socat=$pair_pid
  python3 "$root/testing/modememu/modememu.py" "$modem/far" "$modem/modememu.log" </dev/null >/dev/null 2>&1 &
  modem_emu=$!
  wine reg add 'HKLM\Software\Wine\Ports' /v COM9 /d "$modem/near" /f >/dev/null 2>&1 || true
  ln -sfn "$modem/near" "$prefix/dosdevices/com9"
  export TELLARC_TEST_MODEM_PORT=9 TELLARC_TEST_MODEM_LOG="$modem/modememu.log"
fi
# A small disk that tests fill to see failed writes keep the old files:
# a tmpfs (mounting needs root) seen as drive T: of the prefix.
fulldisk=$build/fulldisk
mkdir -p "$fulldisk"
if mountpoint -q "$fulldisk"; then umount "$fulldisk" 2>/dev/null || true; fi
if mount -t tmpfs -o size=1m tellarc-fulldisk "$fulldisk"; then
  ln -sfn "$fulldisk" "$prefix/dosdevices/t:"
  export TELLARC_TEST_FULLDISK='T:\'
else
  echo "test: warning: no small disk mounted (needs root); the full-disk tests will fail" >&2
fi
# Foreign UDF volumes made by mkudffs (Debian's udftools), written into
# plain files, for the optical disk library's mount tests.
mkudffs=$(PATH=$PATH:/usr/sbin:/sbin command -v mkudffs || true)
if [ -n "$mkudffs" ]; then
  udf=$build/udfvolumes
  rm -rf "$udf"
  mkdir -p "$udf"
  for rev in 1.02 2.01; do
    "$mkudffs" --new-file --media-type=hd --blocksize=2048 --udfrev="$rev" --label=FOREIGNVOL \
      "$udf/udf$rev.raw" 20000 >/dev/null || echo "test: warning: mkudffs made no UDF $rev volume" >&2
  done
  export TELLARC_TEST_UDF_DIR="Z:$(realpath "$udf" | tr / '\\')"
fi
# A private CUPS queue that prints to a file, for the printing tests.
cupsd_pid=
eval "$("$root/scripts/print-queue" "$build/printq")"
# A document library server over HTTP, for the remote library driver.
library_pid=
if command -v python3 >/dev/null; then
  mkdir -p "$build/httppeer"
  rm -f "$build/httppeer/port" "$build/httppeer/requests.log"
  : > "$build/httppeer/requests.log"
  python3 "$root/testing/httppeer/libserver.py" "$build/httppeer/port" "$build/httppeer/requests.log" </dev/null >/dev/null 2>&1 &
  library_pid=$!
  for _ in $(seq 300); do [ -s "$build/httppeer/port" ] && break; sleep 0.1; done
  if [ -s "$build/httppeer/port" ]; then
    export TELLARC_TEST_HTTP_PORT=$(cat "$build/httppeer/port")
    export TELLARC_TEST_HTTP_LOG="Z:$(realpath "$build/httppeer/requests.log" | tr / '\\')"
  else
    echo "test: warning: the library server did not start" >&2
  fi
fi
# A web server and an FTP server on free loopback ports, for the script
# plug-in's URL commands; each serves a folder the tests write their files in.
web_pid= ftp_pid=
if command -v python3 >/dev/null; then
  peers=$build/urlpeers
  rm -rf "$peers"
  mkdir -p "$peers/www" "$peers/ftp"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$peers/www" </dev/null >"$peers/web.log" 2>&1 &
  web_pid=$!
  if port_answers "$port"; then
    export TELLARC_TEST_WEB_PORT=$port
    export TELLARC_TEST_WEB_DIR="Z:$(realpath "$peers/www" | tr / '\\')"
  else
    echo "test: warning: the web server did not answer on port $port" >&2
  fi
  # The Debian package serves the system's Python, which need not be the
  # first python3 on the path.
  ftp_python=
  for p in python3 /usr/bin/python3; do
    if "$p" -c 'import pyftpdlib' 2>/dev/null; then ftp_python=$p; break; fi
  done
  if [ -n "$ftp_python" ]; then
    "$ftp_python" "$root/testing/urlpeers/ftppeer.py" "$peers/ftp.port" "$peers/ftp" ann 'se@cret' mediator 'x25-pass' </dev/null >"$peers/ftp.log" 2>&1 &
    ftp_pid=$!
    for _ in $(seq 300); do [ -s "$peers/ftp.port" ] && break; sleep 0.1; done
    if [ -s "$peers/ftp.port" ]; then
      export TELLARC_TEST_FTP_PORT=$(cat "$peers/ftp.port")
      export TELLARC_TEST_FTP_DIR="Z:$(realpath "$peers/ftp" | tr / '\\')"
      export TELLARC_TEST_FTP_LOGIN='ann:se@cret'
      # The file tool's second login: the same folder, ".." refused at its root.
      export TELLARC_TEST_FTP_MEDIATOR='mediator:x25-pass'
    else
      echo "test: warning: the FTP server did not start" >&2
    fi
  else
    echo "test: python3-pyftpdlib is missing: no FTP server" >&2
  fi
fi
# Two mail sinks (a mail server and an SMS gateway) for the monitor's mail
# actions. Debian's python3 has the package; a python3 earlier on the PATH
# may not.
mail_pid=
mail_python=
for py in python3 /usr/bin/python3; do
  if command -v "$py" >/dev/null && "$py" -c 'import aiosmtpd' 2>/dev/null; then mail_python=$py; break; fi
done
if [ -n "$mail_python" ]; then
  rm -rf "$build/smtppeer"
  mkdir -p "$build/smtppeer/mail"
  "$mail_python" "$root/testing/smtppeer/smtpsink.py" "$build/smtppeer/ports" "$build/smtppeer/mail" </dev/null >/dev/null 2>&1 &
  mail_pid=$!
  for _ in $(seq 300); do [ -s "$build/smtppeer/ports" ] && break; sleep 0.1; done
  if [ -s "$build/smtppeer/ports" ]; then
    read -r smtp_port gsm_port < "$build/smtppeer/ports"
    export TELLARC_TEST_SMTP_PORT=$smtp_port TELLARC_TEST_GSM_PORT=$gsm_port
    export TELLARC_TEST_MAIL_DIR="Z:$(realpath "$build/smtppeer/mail" | tr / '\\')"
  else
    echo "test: warning: the mail sinks did not start" >&2
  fi
else
  echo "test: warning: no python3 with aiosmtpd; the mail sink tests skip" >&2
fi
# A network namespace with a veth pair, the packet32 relay and the node
# peer, for the boot server's raw Ethernet tests; CI must have it.
ethnet_pids= ethnet_ns=
eval "$("$root/scripts/ethnet" "$build/ethnet")"
stop_ethnet() {
  [ -n "$ethnet_pids" ] && kill $ethnet_pids 2>/dev/null
  [ -n "$ethnet_ns" ] && ip netns del "$ethnet_ns" 2>/dev/null
  return 0
}
ethnet_missing=
if [ -z "${TELLARC_NETNS_ENTER:-}" ]; then
  if [ "${CI:-}" = true ]; then
    ethnet_missing=1
  else
    echo "test: warning: no network namespace; the raw Ethernet tests skip" >&2
  fi
fi
# Private directory servers for the directory repository tests.
ldap_pids= ldap_dir=
eval "$("$root/scripts/ldap-server" "$build/ldap")"
stop_ldap() {
  local pids=$ldap_pids
  [ -n "$ldap_dir" ] && [ -f "$ldap_dir/volatile/pid" ] && pids="$pids $(cat "$ldap_dir/volatile/pid")"
  for p in $pids; do kill -CONT "$p" 2>/dev/null; kill "$p" 2>/dev/null; done
}
# The exchange emulator behind a private OpenSSH server, for the SSH
# driver's tests: sshd runs a bridge to the emulator for every login.
mmlemu_pid= ssh_control_pid= ssh_dir=
if [ -f "$build/bin/mmlemu.exe" ]; then
  mkdir -p "$build/sshemu"
  : > "$build/sshemu/out"
  wine "$build/bin/mmlemu.exe" --port 0 </dev/null >"$build/sshemu/out" 2>/dev/null &
  mmlemu_pid=$!
  emuport=
  for _ in $(seq 1200); do
    emuport=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$build/sshemu/out" | head -1)
    [ -n "$emuport" ] && break
    sleep 0.1
  done
  if [ -n "$emuport" ]; then
    eval "$("$root/scripts/ssh-server" "$build/sshd" "$emuport")" || echo "test: warning: no SSH server; the SSH tests skip" >&2
  else
    echo "test: warning: the emulator did not start; the SSH tests skip" >&2
  fi
fi
stop_ssh() {
  if [ -n "$ssh_control_pid" ]; then
    python3 -c 'import socket,sys; s=socket.create_connection(("127.0.0.1", int(sys.argv[1])), 30); s.sendall(b"stop\n"); s.recv(8)' \
      "$TELLARC_TEST_SSH_CONTROL_PORT" 2>/dev/null || true
    kill "$ssh_control_pid" 2>/dev/null
  fi
  [ -n "$mmlemu_pid" ] && kill "$mmlemu_pid" 2>/dev/null
  true
}
# Lanes: prefixes of their own, each with its own server, desktop and small
# disk, for the programs that change the program's keys, make frame windows or
# fill machine-wide tables (RESOURCE_GROUPS "lanes:1"). ctest gives such a
# program a free lane; the programs of one lane run one after another, and
# the lanes beside each other and beside the shared prefix.
lane_count=4
lanes=$(mktemp -d "${TMPDIR:-/tmp}/px-lanes.XXXXXX")
export PX_LANES=$lanes
lane_pids=
# kill_tree PID: the process and all below it, the children first stopped
# so that none starts another.
kill_tree() {
  local c
  kill -STOP "$1" 2>/dev/null || return 0
  for c in $(pgrep -P "$1"); do kill_tree "$c"; done
  kill -KILL "$1" 2>/dev/null || true
}
stop_lanes() {
  local d p
  # A short run can end while lanes are still coming up: their set-up ends
  # before their servers are stopped, so that none starts afterwards.
  for p in $lane_pids; do kill_tree "$p"; done
  for d in "$lanes"/*/; do
    [ -d "$d/prefix" ] && WINEPREFIX=$d/prefix wineserver -k 2>/dev/null
    mountpoint -q "$d/disk" && umount "$d/disk" 2>/dev/null
  done
  rm -rf "$lanes" 2>/dev/null || { sleep 1; rm -rf "$lanes"; } || true
}
trap '[ -n "$telnetd" ] && kill $telnetd 2>/dev/null; [ -n "$web_pid" ] && kill $web_pid 2>/dev/null; [ -n "$ftp_pid" ] && kill $ftp_pid 2>/dev/null; [ -n "$library_pid" ] && kill $library_pid 2>/dev/null; [ -n "$mail_pid" ] && kill $mail_pid 2>/dev/null; [ -n "$socat_pid" ] && kill $socat_pid 2>/dev/null; [ -n "$modem_emu" ] && kill $modem_emu 2>/dev/null; [ -n "$modem_socat" ] && kill $modem_socat 2>/dev/null; [ -n "$cupsd_pid" ] && kill $cupsd_pid 2>/dev/null; stop_ldap; stop_ethnet; stop_ssh; stop_lanes; wineserver -k 2>/dev/null; umount "$fulldisk" 2>/dev/null || true' EXIT
# Failed here, once the trap ends every peer started above.
if [ -n "$ethnet_missing" ]; then
  echo "test: no network namespace for the raw Ethernet tests (needs root for ip netns, or unshare)" >&2
  exit 1
fi
# Bring up the desktop once, before test programs race to start it.
"$root/scripts/wine-desktop" "$build" >/dev/null || echo "test: warning: window tests will fail" >&2
if [ -n "$socat_pid" ]; then
  ln -sfn "$build/serial/near" "$prefix/dosdevices/com7"
  ln -sfn "$build/serial/far" "$prefix/dosdevices/com8"
fi
[ -n "$modem_socat" ] && ln -sfn "$build/modem/near" "$prefix/dosdevices/com9"
# The lanes come up beside the first programs; a program of a lane waits for
# its lane (scripts/wine-run). A lane's first process starts the server's
# services before the desktop keeper asks for the desktop.
lane_up() {
  local d=$lanes/$1 _
  "$root/scripts/own-prefix" "$prefix" "$d" || return 1
  export WINEPREFIX=$d/prefix
  setsid wineserver -p 2>>"$build/wineserver.log" || return 1
  for _ in 1 2 3; do
    wine cmd /c exit </dev/null >/dev/null 2>&1
    "$root/scripts/wine-desktop" "$build" "$d/keeper.ready" >/dev/null && return 0
  done
  return 1
}
ids=
for i in $(seq 0 $((lane_count - 1))); do
  ids="$ids${ids:+,}{\"id\":\"$i\",\"slots\":1}"
  (
    if lane_up "$i"; then
      touch "$lanes/$i/ready"
    else
      echo "test: warning: lane $i did not come up" >&2
      touch "$lanes/$i/failed"
    fi
  ) </dev/null &
  lane_pids="$lane_pids $!"
  disown $!
done
echo "{\"version\":{\"major\":1,\"minor\":0},\"local\":[{\"lanes\":[$ids]}]}" > "$lanes/spec.json"
# Each program's skipped cases (scripts/wine-run), listed after the run.
export PX_SKIP_LOG=$build/skipped-cases.txt
: >"$PX_SKIP_LOG"
# The wineservers that went during the run and were started again
# (scripts/wine-run), listed after the run.
: >"$build/wine-run.log"
rc=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --resource-spec-file "$lanes/spec.json" "$@" || rc=$?
if [ -s "$PX_SKIP_LOG" ]; then
  echo "Skipped cases ($(wc -l <"$PX_SKIP_LOG")):"
  sort "$PX_SKIP_LOG" | sed 's/^/  /'
fi
if [ -s "$build/wine-run.log" ]; then
  echo "Wineservers started again, and programs ended at the deadline, during the run:"
  sed 's/^/  /' "$build/wine-run.log"
fi
exit $rc
