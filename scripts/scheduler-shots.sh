#!/usr/bin/env bash
# scheduler-shots.sh BUILD [FOLDER]: pictures under Xvfb of the scheduler
# window with a job in each state, the job sheet's General, Repeat and Log
# pages, the sleep dialog and the missed-items and clock-adjusted
# questions, as FOLDER/scheduler-*.png (default BUILD/shots). Builds what it
# needs; runs Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/scheduler-shots.sh" "$build" "$out" app_test_scdwin
xshots_test_pictures "$build" "$out" 91 app_test_scdwin ScdWindowPictures.DISABLED_Pictures scheduler
