#!/usr/bin/env bash
# diskmate-shots.sh BUILD [FOLDER]: pictures of the optical disk image tool
# under Xvfb when there is no display, from the disabled picture case: its
# main window with an activated image and both nodes connected
# (FOLDER/diskmate-main.png, default BUILD/shots), the new-image dialog
# (diskmate-new.png), an image's properties (diskmate-properties.png) and
# the configuration dialog (diskmate-configuration.png). Builds what it
# needs; runs Wine as this machine allows (scripts/wine-path.sh). Exits
# non-zero when a picture was not saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/diskmate-shots.sh" "$build" "$out" opticaldisk_imagetool_test_pictures
(cd "$build/bin" && xshots_test_pictures "$build" "$out" 87 opticaldisk_imagetool_test_pictures \
  'MainwTest.DISABLED_*' diskmate)
xshots_require "$out" diskmate main new properties configuration
