#!/usr/bin/env bash
# plugin-shots.sh BUILD [FOLDER]: pictures of the plug-ins' windows under
# Xvfb: the command check's warning dialog for a command in both lists, as
# FOLDER/plugins-*.png (default BUILD/shots). Builds what it needs; runs
# Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/plugin-shots.sh" "$build" "$out" plugins_riskguard_test_riskrun
xshots_test_pictures "$build" "$out" 75 plugins_riskguard_test_riskrun RiskGuardPictures.DISABLED_Pictures plugins
