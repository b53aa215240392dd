#!/usr/bin/env bash
# sheet-shots.sh BUILD [FOLDER]: pictures of the channel property sheet on
# each of its pages (General, and the target pages of cmdcore) under Xvfb,
# as FOLDER/sheet-N.png (default BUILD/shots), of the "My Channels" page as
# its folder tree and its list, FOLDER/browser-N.png, and of the network page
# over a channel folder and the test directory server as FOLDER/net-0.png,
# and of the Browser page, the remote library's Advanced page and the book
# viewer's Setup page as FOLDER/docpage-N.png.
# Builds what it needs; runs
# Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/sheet-shots.sh" "$build" "$out" \
  sheetshot browsershot cmdcore tgtravix tgtkestrax telnet nc_test_targettree ncrmpeer \
  bl_test_browserpage bl_test_hyperbook
xshots_prefix "$build" runprefix
xshots_display 78
mkdir -p "$out"
rm -rf "$out"/docpage-*.bmp "$out"/docpage-*.png "$out"/sheet-*.bmp "$out"/sheet-*.png "$out"/browser-*.bmp "$out"/browser-*.png "$out"/net-*.bmp "$out"/net-*.png "$out"/channels
wine "$build/bin/sheetshot.exe" "$(winepath -w "$out")"
wine "$build/bin/browsershot.exe" "$(winepath -w "$out")"
# The network page, over the test directory server when slapd is there.
ldap_pids= ldap_dir=
eval "$("$root/scripts/ldap-server" "$build/shots-ldap")"
NC_SHOT_FOLDER=$(winepath -w "$out") wine "$build/bin/nc_test_targettree.exe" \
  --gtest_also_run_disabled_tests --gtest_filter=NetworkPage.DISABLED_Picture || true
[ -n "$ldap_dir" ] && [ -f "$ldap_dir/volatile/pid" ] && ldap_pids="$ldap_pids $(cat "$ldap_dir/volatile/pid")"
for p in $ldap_pids; do kill -CONT "$p" 2>/dev/null; kill "$p" 2>/dev/null || true; done
NC_SHOT_FOLDER=$(winepath -w "$out") wine "$build/bin/bl_test_browserpage.exe" \
  --gtest_also_run_disabled_tests --gtest_filter=BrowserPageTest.DISABLED_Pictures || true
NC_SHOT_FOLDER=$(winepath -w "$out") wine "$build/bin/bl_test_hyperbook.exe" \
  --gtest_also_run_disabled_tests --gtest_filter=HyperbookPage.DISABLED_Picture || true
xshots_png "$out"/sheet-*.bmp "$out"/browser-*.bmp "$out"/net-*.bmp "$out"/docpage-*.bmp
rm -rf "$out"/channels
ls "$out"/sheet-*.png "$out"/browser-*.png "$out"/net-*.png "$out"/docpage-*.png
wineserver -k 2>/dev/null || true
