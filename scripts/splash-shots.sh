#!/usr/bin/env bash
# splash-shots.sh BUILD [FOLDER]: pictures of the splash, the about box and
# the information sheet on each page under Xvfb, as FOLDER/splash.png,
# about.png and info-N.png (default BUILD/shots). Builds what it needs; runs
# Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/splash-shots.sh" "$build" "$out" app_test_splash
xshots_prefix "$build" runprefix
xshots_display 79
mkdir -p "$out"
rm -f "$out"/splash.* "$out"/about.* "$out"/info-*
QV_SHOT_FOLDER=$(winepath -w "$out") wine "$build/bin/app_test_splash.exe" \
  --gtest_also_run_disabled_tests --gtest_filter=SplashTest.DISABLED_Pictures || true
xshots_png "$out"/splash.bmp "$out"/about.bmp "$out"/info-*.bmp
ls "$out"/splash.png "$out"/about.png "$out"/info-*.png || true
wineserver -k 2>/dev/null || true
