#!/usr/bin/env bash
# message-shots.sh BUILD [FOLDER]: pictures under Xvfb of the message window
# (a transmission with an included file, errors unsolved and solved, skipped
# lines and user items of every icon kind) and of the output log's file
# dialog of a channel window, as FOLDER/message-*.png and
# FOLDER/logdialog-*.png (default BUILD/shots). Builds what it needs; runs
# Wine as this machine allows (scripts/wine-path.sh). Each set of pictures is
# one line of the table below: program, test filter, picture stem, display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
shots=(
  "app_test_msgwin MsgWindowPictures.DISABLED_Pictures message 85"
  "app_test_chanstate LogDialogPicture.DISABLED_Pictures logdialog 86"
)
programs=()
for row in "${shots[@]}"; do
  read -r program _ <<<"$row"
  programs+=("$program")
done
xshots_enter "$root/scripts/message-shots.sh" "$build" "$out" "${programs[@]}"
for row in "${shots[@]}"; do
  read -r program filter stem display <<<"$row"
  xshots_test_pictures "$build" "$out" "$display" "$program" "$filter" "$stem"
done
