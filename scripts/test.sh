#!/usr/bin/env bash
# Builds everything and runs every test program under Wine.
# BUILD_DIR overrides the build folder (default: build); extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build}")
bash "$root/scripts/build.sh" "$build"

# 32-bit Wine needs a kernel that runs 32-bit programs; where this one does
# not, the tests run in a small VM over this machine's own root.
if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  exec bash "$root/scripts/run-tests.sh" "$build" "$@"
fi
echo "test: this kernel runs no 32-bit programs; running the tests in a VM (software emulation)"
exec "$root/scripts/vm/vm-run" "$build/vm" bash "$root/scripts/run-tests.sh" "$build" "$@"
