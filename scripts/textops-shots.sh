#!/usr/bin/env bash
# textops-shots.sh BUILD [FOLDER]: pictures of the editor's text-operation
# dialogs under Xvfb: find, replace, bookmarks, undress, capitals, go to
# line and print, as FOLDER/textops-*.png (default BUILD/shots). Builds what it needs;
# runs Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/textops-shots.sh" "$build" "$out" app_test_textops
xshots_test_pictures "$build" "$out" 81 app_test_textops TextOps.DISABLED_Pictures textops
