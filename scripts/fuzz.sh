#!/usr/bin/env bash
# fuzz.sh [COUNT] [TARGET]: the long search for inputs that break a reader.
# Builds the fuzz programs (fuzz_readers.exe for the readers below the
# terminal, fuzz_app.exe for the terminal's own, fuzz_plugins.exe for the
# plug-ins') and runs every target of
# them (or the one named) over COUNT inputs (default 100000), each target
# in a process of its own and all at once: under Wine, each in a prefix of
# its own (the channel targets point the registry's channel directory
# elsewhere, the terminal's write its keys), and the readers that build
# natively once more with the sanitizers. SEED (default 1) seeds the
# mutations, so a finding reproduces; BUILD_DIR chooses the build folder.
# Findings go to BUILD/fuzz-out/<target> (BUILD/fuzz-out-native/<target>),
# each run's output to BUILD/fuzz-logs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build}")
count=${1:-100000}
only=${2:-}
seed=${SEED:-1}
corpus=$root/testing/fuzz/corpus
if [ -z "${TELLARC_WINE_PATH:-}" ]; then
  # The keeper holds the Wine desktop of each prefix.
  bash "$root/scripts/build.sh" "$build" pxkeeper fuzz_readers fuzz_app fuzz_plugins fuzz_native
  . "$root/scripts/wine-path.sh"
  wine_exec "$build" fuzz bash "$0" "$@"
fi
"$root/scripts/wine-prefix" "$build/wineprefix"
logs=$build/fuzz-logs
mkdir -p "$logs"
cd "$build/bin"
# Each target with the program that has it.
declare -A program
targets=
for exe in fuzz_readers.exe fuzz_app.exe fuzz_plugins.exe; do
  for t in $(PX_OWN_PREFIX=1 "$root/scripts/wine-run" "$build/wineprefix" ./$exe --list | tr -d '\r'); do
    program[$t]=$exe
    targets="$targets $t"
  done
done
native=$(./fuzz_native --list)
if [ -n "$only" ]; then
  [ -n "${program[$only]:-}" ] || { echo "fuzz: no target named $only (targets: $(echo $targets))" >&2; exit 64; }
  targets=$only
fi
args=(--count "$count" --seed "$seed" --corpus "$corpus")
# A long search runs far past the deadline wine-run gives a test program.
export PX_RUN_DEADLINE=${PX_RUN_DEADLINE:-86400}
pids=()
for t in $targets; do
  PX_OWN_PREFIX=1 "$root/scripts/wine-run" "$build/wineprefix" "./${program[$t]}" --target "$t" "${args[@]}" \
    --out "$build/fuzz-out" >"$logs/$t.log" 2>&1 &
  pids+=($!)
  if echo "$native" | grep -qx "$t"; then
    ./fuzz_native --target "$t" "${args[@]}" --out "$build/fuzz-out-native" >"$logs/$t.native.log" 2>&1 &
    pids+=($!)
  fi
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
for t in $targets; do
  for log in "$logs/$t.log" "$logs/$t.native.log"; do
    [ -f "$log" ] || continue
    tag=Wine
    if [ "$log" = "$logs/$t.native.log" ]; then tag=native; fi
    line=$(tr -d '\r' <"$log" | grep -E "^fuzz $t: [0-9]+ inputs( \(seed|, (crash|hang) after)" | tail -1 || true)
    echo "[$tag] ${line:-fuzz $t: no summary, see $log}"
    tr -d '\r' <"$log" | grep -E "saved as" | sed "s/^/[$tag]   /" | head -20 || true
  done
done
if [ "$status" -ne 0 ]; then
  cat >&2 <<TEXT
fuzz: findings above (the logs are in $logs). To keep one as a regression
case: copy the saved input into testing/fuzz/corpus/<target>/ (named for
what it shows), mend the reader, and add a row with the reader's expected
error to its table test (the module's tests/). One input runs again with
  fuzz_readers.exe --target <target> --run <file>   (under Wine, in BUILD/bin;
                                                    fuzz_app.exe for the terminal's,
                                                    fuzz_plugins.exe for the plug-ins')
  fuzz_native --target <target> --run <file>        (in BUILD/bin)
TEXT
fi
exit "$status"
