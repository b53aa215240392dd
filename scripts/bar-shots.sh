#!/usr/bin/env bash
# bar-shots.sh BUILD [FOLDER]: pictures of the button bars and their dialogs
# under Xvfb: the frame's bars, the preferences sheet on "Buttons", the user
# button dialog and the picture picker, as FOLDER/bars-*.png (default
# BUILD/shots). Builds what it needs; runs
# Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/bar-shots.sh" "$build" "$out" app_test_bars
xshots_test_pictures "$build" "$out" 76 app_test_bars BarPictures.DISABLED_Pictures bars
