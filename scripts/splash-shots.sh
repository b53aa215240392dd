#!/usr/bin/env bash
# splash-shots.sh BUILD [FOLDER]: pictures of the splash, the about box and
# the information sheet on each page under Xvfb, as FOLDER/splash.png,
# about.png and info-N.png (default BUILD/shots). Builds what it needs; runs
# in the VM when this kernel runs no 32-bit programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
if [ -z "${SPLASH_SHOTS_INSIDE:-}" ]; then
  bash "$root/scripts/build.sh" "$build" app_test_splash
  command -v Xvfb >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xvfb >/dev/null
  export SPLASH_SHOTS_INSIDE=1
  if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    exec "$root/scripts/vm/vm-run" "$build/vm" bash "$root/scripts/splash-shots.sh" "$build" "$out"
  fi
fi

"$root/scripts/vm/membin" "$build"
prefix=$build/runprefix
"$root/scripts/wine-prefix" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :79 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  export DISPLAY=:79
  sleep 2
fi
mkdir -p "$out"
rm -f "$out"/splash.* "$out"/about.* "$out"/info-*
QV_SHOT_FOLDER=$(winepath -w "$out") wine "$build/bin/app_test_splash.exe" \
  --gtest_also_run_disabled_tests --gtest_filter=SplashTest.DISABLED_Pictures || true
# 24-bit BMP to PNG, with nothing but Python's own library.
python3 - "$out"/splash.bmp "$out"/about.bmp "$out"/info-*.bmp <<'PY'
import os, struct, sys, zlib
for path in sys.argv[1:]:
    if not os.path.exists(path):
        continue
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
    os.remove(path)
PY
ls "$out"/splash.png "$out"/about.png "$out"/info-*.png || true
wineserver -k 2>/dev/null || true
