#!/usr/bin/env bash
# Builds the terminal tellarc.exe and starts it in its own prefix, under Xvfb
# when there is no display. Ends when the program ends.
#   --screenshot FILE  save a PNG of the main frame once it is up, then stop
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build}")
bash "$root/scripts/build.sh" "$build" tellarc cfgvault linkhub gatekeep telnet tgtravix shelfcore leafview quillonlcl qvscript riskguard sentinel liveprint errbook mmlemu_cli pxkeeper xwindowof

# The display's tools: waiting for Xvfb, finding the frame, typing, the picture.
command -v xwd >/dev/null && command -v xwininfo >/dev/null && command -v xdpyinfo >/dev/null &&
  command -v ss >/dev/null && command -v xdotool >/dev/null && [ -x /usr/bin/convert ] ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends x11-apps x11-utils iproute2 \
    xdotool imagemagick >/dev/null
. "$root/scripts/wine-path.sh"
wine_exec "$build" run bash "$root/scripts/run-tellarc.sh" "$build" "$@"
