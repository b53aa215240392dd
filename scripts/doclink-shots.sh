#!/usr/bin/env bash
# doclink-shots.sh BUILD [FOLDER]: pictures of the documentation link under
# Xvfb: a printout line as a link under the hand cursor, a hover tip with a
# command's full name, and the document-type dialog over a channel's
# output, as FOLDER/doclink-link.png, doclink-hover.png and
# doclink-dialog.png (default BUILD/shots). Builds what it needs;
# runs Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/doclink-shots.sh" "$build" "$out" app_test_doclink shelfcore bltest gatekeep telnet tgtravix
xshots_test_pictures "$build" "$out" 84 app_test_doclink DocLinkPictures.DISABLED_Pictures doclink
