#!/usr/bin/env bash
# bench.sh NAME [ARGS...]: builds the benchmark NAME (bench_cmdroad, ...) and
# runs it in the test prefix on the path Wine takes on this machine
# (scripts/wine-path.sh). Its first line names the path: figures taken under
# emulation are not those of Wine running directly. Then it counts the
# Wine server requests of each phase the benchmark marks (benchkit.h) in a
# second run under the server trace; BENCH_REQUESTS=0 leaves that out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build}")
name=${1:?usage: bench.sh NAME [ARGS...]}
shift
if [ -z "${TELLARC_WINE_PATH:-}" ]; then
  bash "$root/scripts/build.sh" "$build" "$name"
  . "$root/scripts/wine-path.sh"
  wine_exec "$build" bench bash "$0" "$name" "$@"
fi
case $TELLARC_WINE_PATH in
  direct) echo "bench: $name, Wine running directly" ;;
  *) echo "bench: $name, Wine under emulation ($TELLARC_WINE_PATH): not a native figure" ;;
esac
"$root/scripts/vm/membin" "$build"
"$root/scripts/wine-prefix" "$build/wineprefix"
export WINEPREFIX=$build/wineprefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
# The boot server's benchmark talks to lanserve.exe over the test network:
# the namespace, relay and node peer of scripts/ethnet, ended with the run.
# Its server trace would hold every frame's requests: none unless asked.
ethnet_pids= ethnet_ns=
case $name in
  bench_bootserver)
    eval "$("$root/scripts/ethnet" "$build/ethnet-bench")"
    trap '[ -n "$ethnet_pids" ] && kill $ethnet_pids 2>/dev/null; [ -n "$ethnet_ns" ] && ip netns del "$ethnet_ns" 2>/dev/null; true' EXIT
    [ -n "${TELLARC_NETNS_ENTER:-}" ] || { echo "bench: no network namespace for $name (scripts/ethnet)" >&2; exit 1; }
    : "${BENCH_REQUESTS:=0}"
    ;;
  bench_ftptransfer)
    # The test run's FTP server (python3-pyftpdlib), on a folder of its own.
    ftp_dir=$build/ftp-bench
    rm -rf "$ftp_dir"
    mkdir -p "$ftp_dir/root"
    ftp_python=
    for p in python3 /usr/bin/python3; do
      if "$p" -c 'import pyftpdlib' 2>/dev/null; then ftp_python=$p; break; fi
    done
    [ -n "$ftp_python" ] || { echo "bench: python3-pyftpdlib is missing: no FTP server for $name" >&2; exit 1; }
    "$ftp_python" "$root/testing/urlpeers/ftppeer.py" "$ftp_dir/port" "$ftp_dir/root" bench 'bench-pass' </dev/null >"$ftp_dir/log" 2>&1 &
    ftp_pid=$!
    trap 'kill $ftp_pid 2>/dev/null; rm -rf "$ftp_dir/root"; true' EXIT
    for _ in $(seq 300); do [ -s "$ftp_dir/port" ] && break; sleep 0.1; done
    [ -s "$ftp_dir/port" ] || { echo "bench: the FTP server did not start" >&2; exit 1; }
    export TELLARC_TEST_FTP_PORT=$(cat "$ftp_dir/port")
    export TELLARC_TEST_FTP_DIR="Z:$(realpath "$ftp_dir/root" | tr / '\\')"
    export TELLARC_TEST_FTP_LOGIN='bench:bench-pass'
    ;;
esac
cd "$build/bin"
if [ "${BENCH_REQUESTS:-1}" = 0 ]; then
  status=0
  wine "./$name.exe" "$@" || status=$?
  exit $status
fi
status=0
wine "./$name.exe" "$@" || status=$?
# The server-request count comes from a second run under the server trace,
# whose times are no figures (the trace slows every request).
trace=$(mktemp "${TMPDIR:-/tmp}/bench-trace.XXXXXX")
echo "bench: server requests of a second run under WINEDEBUG=+server (BENCH_REQUESTS=0: none)"
# The server writes its trace where it was started: a server of its own,
# started by the traced run, writes it into the same file as the marks.
timeout 120 wineserver -w || true
WINEDEBUG=+server,+debugstr wine "./$name.exe" "$@" >/dev/null 2>>"$trace" || true
timeout 120 wineserver -w || true
awk -f "$root/scripts/bench-requests.awk" "$trace"
rm -f "$trace"
exit $status
