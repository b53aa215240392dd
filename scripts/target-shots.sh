#!/usr/bin/env bash
# target-shots.sh BUILD [FOLDER]: pictures of the channel property sheet on
# the "Target" page and each page under it (password and login-failure
# prompts, session options, the gateway page) under Xvfb, as
# FOLDER/target-<page>.png (default BUILD/shots). Builds what it needs; runs
# in the VM when this kernel runs no 32-bit programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/target-shots.sh" "$build" "$out" app_test_chanpages
xshots_prefix "$build" runprefix
xshots_display 77
mkdir -p "$out"
rm -f "$out"/target-*.bmp "$out"/target-*.png
QV_SHOT_FOLDER=$(winepath -w "$out") wine "$build/bin/app_test_chanpages.exe" \
  --gtest_also_run_disabled_tests --gtest_filter=TargetPictures.DISABLED_Pictures || true
xshots_png "$out"/target-*.bmp
ls "$out"/target-*.png || true
wineserver -k 2>/dev/null || true
