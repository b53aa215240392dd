#!/usr/bin/env bash
# Builds everything and runs every test program under Wine.
# BUILD_DIR overrides the build folder (default: build); extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build}")
bash "$root/scripts/build.sh" "$build"

. "$root/scripts/wine-path.sh"
wine_exec "$build" test bash "$root/scripts/run-tests.sh" "$build" "$@"
