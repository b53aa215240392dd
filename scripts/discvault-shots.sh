#!/usr/bin/env bash
# discvault-shots.sh BUILD [FOLDER]: pictures of the optical disk manager
# under Xvfb when there is no display, from the disabled picture case: its
# main window on an image with files (FOLDER/discvault-main.png, default
# BUILD/shots), the block viewer on a file's second block
# (discvault-blockview.png) and the create volume dialog
# (discvault-createvolume.png). Builds what it needs; runs Wine as this
# machine allows (scripts/wine-path.sh). Exits non-zero when a picture was
# not saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/discvault-shots.sh" "$build" "$out" opticaldisk_manager_test_pictures
(cd "$build/bin" && xshots_test_pictures "$build" "$out" 85 opticaldisk_manager_test_pictures \
  'DiscvaultPictures.DISABLED_*' discvault)
xshots_require "$out" discvault main blockview createvolume
