#!/usr/bin/env bash
# lock-shots.sh BUILD [FOLDER]: a picture of a channel window locked by the
# operator, its input pane showing the lock panel, under Xvfb, as
# FOLDER/lock-channel.png (default BUILD/shots). Builds what it needs; runs
# Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/lock-shots.sh" "$build" "$out" app_test_sheetapply
xshots_test_pictures "$build" "$out" 83 app_test_sheetapply LockPictures.DISABLED_Pictures lock
