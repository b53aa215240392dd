#!/usr/bin/env bash
# target-shots.sh BUILD [FOLDER]: pictures of the channel property sheet on
# the "Target" page and each page under it (password and login-failure
# prompts, session options, the gateway page) under Xvfb, as
# FOLDER/target-<page>.png (default BUILD/shots). Builds what it needs; runs
# Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/target-shots.sh" "$build" "$out" app_test_chanpages
xshots_test_pictures "$build" "$out" 77 app_test_chanpages TargetPictures.DISABLED_Pictures target
