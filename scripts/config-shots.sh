#!/usr/bin/env bash
# config-shots.sh BUILD [FOLDER]: pictures of the configuration utility
# suitecfg under Xvfb: its main window on every page of its tree, as
# FOLDER/config-N.png (default BUILD/shots), and its message window with a
# warning and an error, as FOLDER/config-messages.png. The settings it shows
# are made in a prefix of its own (BUILD/cfgprefix); the build's bin folder
# stands for the installation, so its test plug-ins are the candidates. Builds what it needs;
# runs Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/config-shots.sh" "$build" "$out" cfgshot suitecfg cfgvault panelux32 \
  app_testplugin_a app_testplugin_b
xshots_prefix "$build" cfgprefix
xshots_display 79
mkdir -p "$out"
rm -f "$out"/config-*.bmp "$out"/config-*.png
wine "$build/bin/cfgshot.exe" "$(winepath -w "$out")"
xshots_png "$out"/config-*.bmp
ls "$out"/config-*.png
wineserver -k 2>/dev/null || true
