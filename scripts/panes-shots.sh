#!/usr/bin/env bash
# panes-shots.sh BUILD [FOLDER]: a picture of a channel window whose output
# pane holds the keyboard while the exchange emulator answers, the status
# bar showing its "Data received" mark, under Xvfb, as
# FOLDER/panes-received.png (default BUILD/shots). Builds what it needs;
# runs Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/panes-shots.sh" "$build" "$out" app_test_panes2
xshots_test_pictures "$build" "$out" 88 app_test_panes2 PanesPictures.DISABLED_Pictures panes
