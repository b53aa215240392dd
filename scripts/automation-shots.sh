#!/usr/bin/env bash
# automation-shots.sh BUILD [FOLDER]: pictures of the status sheet's "COM
# status" and "DDE status" pages with an automation client and a DDE client
# connected, under Xvfb, as FOLDER/automation-com.png and
# FOLDER/automation-dde.png (default BUILD/shots). Builds what it needs; runs
# Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/automation-shots.sh" "$build" "$out" app_test_ddeserver
xshots_test_pictures "$build" "$out" 91 app_test_ddeserver AutomationPictures.DISABLED_Pictures automation
