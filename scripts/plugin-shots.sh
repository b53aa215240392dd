#!/usr/bin/env bash
# plugin-shots.sh BUILD [FOLDER]: pictures of the plug-ins' windows under
# Xvfb: the command check's warning dialog for a command in both lists and
# the monitoring dialog with an alarm handler and its action, the action
# selected, the dangerous-command, active-printout and error-log pages, the
# two mail pages and their setup dialogs, as FOLDER/plugins-*.png (default BUILD/shots). Builds what it needs; runs
# Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/plugin-shots.sh" "$build" "$out" plugins_riskguard_test_riskrun plugins_monitor_test_dialog \
  plugins_riskguard_test_riskpage plugins_liveprint_test_liveprintrun plugins_errbook_test_errbookrun \
  plugins_monitor_test_mailsetup
xshots_test_pictures "$build" "$out" 75 plugins_riskguard_test_riskrun RiskGuardPictures.DISABLED_Pictures plugins
# Its own stem: the first call clears plugins-*.
xshots_test_pictures "$build" "$out" 75 plugins_monitor_test_dialog MonitorDialog.DISABLED_Picture plugins-monitoring
xshots_test_pictures "$build" "$out" 75 plugins_liveprint_test_liveprintrun LivePrintPictures.DISABLED_Pictures \
  plugins-printouts
xshots_test_pictures "$build" "$out" 75 plugins_errbook_test_errbookrun ErrbookPictures.DISABLED_Pictures \
  plugins-errorlog
xshots_test_pictures "$build" "$out" 75 plugins_riskguard_test_riskpage RiskPagePictures.DISABLED_Pictures \
  plugins-dangerous
xshots_test_pictures "$build" "$out" 75 plugins_monitor_test_mailsetup MailSettings.DISABLED_Pictures plugins-mail
