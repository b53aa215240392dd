#!/usr/bin/env bash
# editor-shots.sh BUILD [FOLDER]: pictures of a command-file window under
# Xvfb: its colours (a square block, comments, the printout kinds, a
# script line, a breakpoint line, a plug-in's wavy mark, the margin line)
# and the completion list opened by typing, as FOLDER/editor-*.png
# (default BUILD/shots). Builds what it needs; runs Wine as this machine
# allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/editor-shots.sh" "$build" "$out" app_test_linepainter
xshots_test_pictures "$build" "$out" 79 app_test_linepainter EditorPictures.DISABLED_Pictures editor
