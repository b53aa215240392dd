#!/usr/bin/env bash
# build.sh BUILD [TARGET...]: installs what is missing, configures the cross
# build in BUILD and builds the targets (all when none are given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift
bash "$root/scripts/setup-debian.sh"
# The SSH toolkit layer links libssh2, built once per build folder.
bash "$root/scripts/libssh2-build" "$build/libssh2"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-mingw-posix.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
