#!/usr/bin/env bash
# Builds the suite and starts its program on the built-in defaults, under
# Xvfb when there is no display. Ends when the program's window is closed.
#   --screenshot FILE  take a PNG of the screen once the window is up, then stop
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build}")
bash "$root/scripts/build.sh" "$build" pxdemo

if [ "${1:-}" = --screenshot ]; then
  command -v xwd >/dev/null && command -v xwininfo >/dev/null && command -v convert >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends x11-apps x11-utils imagemagick >/dev/null
fi
if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  exec bash "$root/scripts/run-demo.sh" "$build" "$@"
fi
echo "run: this kernel runs no 32-bit programs; running in a VM (software emulation, slow)"
exec "$root/scripts/vm/vm-run" "$build/vm" bash "$root/scripts/run-demo.sh" "$build" "$@"
