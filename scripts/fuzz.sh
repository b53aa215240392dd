#!/usr/bin/env bash
# fuzz.sh [COUNT] [TARGET]: the long search for inputs that break a reader.
# Builds the fuzz programs and runs every target (or the one named) over
# COUNT inputs (default 100000): the readers under Wine in a prefix of the
# program's own, and the readers that build natively once more with the
# sanitizers. SEED (default 1) seeds the mutations, so a finding
# reproduces; BUILD_DIR chooses the build folder. Findings go to
# BUILD/fuzz-out/<target> and BUILD/fuzz-out-native/<target>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build}")
count=${1:-100000}
target=${2:-}
seed=${SEED:-1}
args=(--count "$count" --seed "$seed" --corpus "$root/testing/fuzz/corpus")
[ -n "$target" ] && args+=(--target "$target")
if [ -z "${TELLARC_WINE_PATH:-}" ]; then
  bash "$root/scripts/build.sh" "$build" fuzz_readers fuzz_native
  status=0
  # The native program knows only its own targets.
  if [ -z "$target" ] || "$build/bin/fuzz_native" --list | grep -qx "$target"; then
    (cd "$build/bin" && ./fuzz_native "${args[@]}" --out "$build/fuzz-out-native") || status=$?
  fi
  # Every target, the native ones too, runs under Wine.
  . "$root/scripts/wine-path.sh"
  (wine_exec "$build" fuzz bash "$0" "$@") || status=$?
  if [ "$status" -ne 0 ]; then
    cat >&2 <<TEXT
fuzz: findings above. To keep one as a regression case: copy the saved
input into testing/fuzz/corpus/<target>/ (named for what it shows), mend
the reader, and add a row with the reader's expected error to its table
test (the module's tests/). Rerun one input with
  fuzz_readers.exe --target <target> --run <file>   (under Wine, in BUILD/bin)
  fuzz_native --target <target> --run <file>        (in BUILD/bin)
TEXT
  fi
  exit "$status"
fi
# Under Wine: a prefix of the program's own, as the test run gives it, since
# the channel targets point the registry's channel directory elsewhere.
"$root/scripts/wine-prefix" "$build/wineprefix"
export PX_OWN_PREFIX=1
cd "$build/bin"
exec "$root/scripts/wine-run" "$build/wineprefix" ./fuzz_readers.exe "${args[@]}" --out "$build/fuzz-out"
