#!/usr/bin/env bash
# pref-shots.sh BUILD [FOLDER]: pictures of the appearance and preferences
# sheets under Xvfb: the channel sheet's "Appearance", "Colors" and "Font"
# pages, the preferences sheet on each page of its tree (the "Menu" page
# with a few tools) and the advanced tool options, as FOLDER/pref-*.png
# (default BUILD/shots). Builds what it needs; runs
# Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/pref-shots.sh" "$build" "$out" app_test_prefsheet
xshots_test_pictures "$build" "$out" 74 app_test_prefsheet PrefPictures.DISABLED_Pictures pref
