#!/usr/bin/env bash
# vt100-shots.sh BUILD [FOLDER]: pictures under Xvfb of a channel window
# whose VT100 screen shows the exchange emulator's full-screen session, in
# both blink phases, as FOLDER/vt100-*.png (default BUILD/shots). Builds what
# it needs; runs Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/vt100-shots.sh" "$build" "$out" app_test_vt100win
xshots_test_pictures "$build" "$out" 84 app_test_vt100win Vt100Picture.DISABLED_Pictures vt100
