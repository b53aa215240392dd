#!/usr/bin/env bash
# lanserve-shots.sh BUILD [FOLDER]: pictures of the boot server under Xvfb
# when there is no display, from the disabled picture case of its status
# window: the window collapsed during a boot (FOLDER/lanserve-status.png,
# default BUILD/shots), detailed (lanserve-details.png) and the log window
# (lanserve-log.png). Builds what it needs; runs Wine as this machine
# allows (scripts/wine-path.sh). Exits non-zero when a picture was not saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/lanserve-shots.sh" "$build" "$out" bootserver_stack_test_ncpform
(cd "$build/bin" && xshots_test_pictures "$build" "$out" 86 bootserver_stack_test_ncpform \
  'NcpFormTest.DISABLED_*' lanserve)
xshots_require "$out" lanserve status details log
