#!/usr/bin/env bash
# bar-shots.sh BUILD [FOLDER]: pictures of the button bars and their dialogs
# under Xvfb: the frame's bars, the "Tool bars" and "Buttons" pages, the user
# button dialog and the picture picker, as FOLDER/bars-*.png (default
# BUILD/shots). Builds what it needs; runs in the VM when this kernel runs no
# 32-bit programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/bar-shots.sh" "$build" "$out" app_test_bars
xshots_prefix "$build" runprefix
xshots_display 76
mkdir -p "$out"
rm -f "$out"/bars-*.bmp "$out"/bars-*.png
QV_SHOT_FOLDER=$(winepath -w "$out") wine "$build/bin/app_test_bars.exe" \
  --gtest_also_run_disabled_tests --gtest_filter=BarPictures.DISABLED_Pictures || true
xshots_png "$out"/bars-*.bmp
ls "$out"/bars-*.png || true
wineserver -k 2>/dev/null || true
