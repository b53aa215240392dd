#!/usr/bin/env bash
# message-shots.sh BUILD [FOLDER]: pictures under Xvfb of the output log's
# file dialog of a channel window, as FOLDER/logdialog-*.png (default
# BUILD/shots). Builds what it needs; runs Wine as this machine allows
# (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/message-shots.sh" "$build" "$out" app_test_chanstate
xshots_test_pictures "$build" "$out" 86 app_test_chanstate LogDialogPicture.DISABLED_Pictures logdialog
