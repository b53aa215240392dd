#!/usr/bin/env bash
# sheet-shots.sh BUILD [FOLDER]: pictures of the channel property sheet on
# each of its pages (General, and the target pages of cmdcore) under Xvfb,
# as FOLDER/sheet-N.png (default BUILD/shots), of the "My Channels" page as
# its folder tree and its list, FOLDER/browser-N.png, and of the network page
# over a channel folder and the test directory server as FOLDER/net-0.png.
# Builds what it needs; runs in the VM when this kernel runs no 32-bit
# programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
if [ -z "${SHEET_SHOTS_INSIDE:-}" ]; then
  bash "$root/scripts/build.sh" "$build" sheetshot browsershot cmdcore tgtravix tgtkestrax telnet nc_test_targettree ncrmpeer
  command -v Xvfb >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xvfb >/dev/null
  export SHEET_SHOTS_INSIDE=1
  if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    exec "$root/scripts/vm/vm-run" "$build/vm" bash "$root/scripts/sheet-shots.sh" "$build" "$out"
  fi
fi

"$root/scripts/vm/membin" "$build"
prefix=$build/runprefix
"$root/scripts/wine-prefix" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :78 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  export DISPLAY=:78
  if command -v xdpyinfo >/dev/null; then
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
  else
    sleep 2
  fi
fi
mkdir -p "$out"
rm -rf "$out"/sheet-*.bmp "$out"/sheet-*.png "$out"/browser-*.bmp "$out"/browser-*.png "$out"/net-*.bmp "$out"/net-*.png "$out"/channels
wine "$build/bin/sheetshot.exe" "$(winepath -w "$out")"
wine "$build/bin/browsershot.exe" "$(winepath -w "$out")"
# The network page, over the test directory server when slapd is there.
ldap_pids= ldap_dir=
eval "$("$root/scripts/ldap-server" "$build/shots-ldap")"
NC_SHOT_FOLDER=$(winepath -w "$out") wine "$build/bin/nc_test_targettree.exe" \
  --gtest_also_run_disabled_tests --gtest_filter=NetworkPage.DISABLED_Picture || true
[ -n "$ldap_dir" ] && [ -f "$ldap_dir/volatile/pid" ] && ldap_pids="$ldap_pids $(cat "$ldap_dir/volatile/pid")"
for p in $ldap_pids; do kill -CONT "$p" 2>/dev/null; kill "$p" 2>/dev/null || true; done
# 24-bit BMP to PNG, with nothing but Python's own library.
python3 - "$out"/sheet-*.bmp "$out"/browser-*.bmp "$out"/net-*.bmp <<'PY'
import struct, sys, zlib
for path in sys.argv[1:]:
    data = open(path, 'rb').read()
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height = struct.unpack_from('<ii', data, 18)
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = data[offset + y * stride: offset + y * stride + width * 3]
        rows.append(b'\0' + b''.join(row[x + 2:x + 3] + row[x + 1:x + 2] + row[x:x + 1] for x in range(0, width * 3, 3)))
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(b''.join(rows))) + chunk(b'IEND', b'')
    open(path[:-4] + '.png', 'wb').write(png)
PY
rm -rf "$out"/sheet-*.bmp "$out"/browser-*.bmp "$out"/net-*.bmp "$out"/channels
ls "$out"/sheet-*.png "$out"/browser-*.png "$out"/net-*.png
wineserver -k 2>/dev/null || true
