#!/usr/bin/env bash
# shift-shots.sh BUILD [FOLDER]: pictures of the terminal tellarc.exe as an
# operator meets it in a shift, under Xvfb, as FOLDER/shift-*.png (default
# BUILD/shots): help and a tool that are not installed, the file view shown
# and hidden over channel windows, the windows tiled. Builds what it needs;
# runs Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/shift-shots.sh" "$build" "$out" app_test_operatorshift pxkeeper
xshots_test_pictures "$build" "$out" 89 app_test_operatorshift OperatorShift.DISABLED_Pictures shift
