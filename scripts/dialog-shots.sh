#!/usr/bin/env bash
# dialog-shots.sh BUILD [FOLDER]: pictures of the channel dialogs under Xvfb:
# the X-modem dialog while it sends, the run-time script form, the transmit,
# queue and window-list dialogs, the traffic setup sheet on each page, the
# breakpoint and exceptions dialogs, as FOLDER/xmodem-*.png, dialogs-*.png
# and traffic-*.png (default BUILD/shots). Builds what it needs; runs
# Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/dialog-shots.sh" "$build" "$out" app_test_xmodem app_test_trsmdlgs app_test_traffic
xshots_test_pictures "$build" "$out" 73 app_test_xmodem DialogPictures.DISABLED_Pictures xmodem
xshots_test_pictures "$build" "$out" 73 app_test_trsmdlgs DialogPictures.DISABLED_Pictures dialogs
xshots_test_pictures "$build" "$out" 73 app_test_traffic DialogPictures.DISABLED_Pictures traffic
