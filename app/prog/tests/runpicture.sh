#!/usr/bin/env bash
# runpicture.sh BUILD: the Run command's picture mode as the README gives it
# (scripts/run-tellarc.sh BUILD --screenshot FILE: the program and the
# exchange emulator started, a command typed, its printout awaited within
# the mode's own bounds), then the picture read back by OCR: it must hold
# the printout of the typed command.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(realpath -m "$1")
missing=
for tool in Xvfb xwd xwininfo xdotool ss tesseract /usr/bin/convert; do
  command -v "$tool" >/dev/null || missing="$missing $tool"
done
if [ -n "$missing" ]; then
  if [ "${CI:-}" = true ]; then
    echo "runpicture: missing:$missing" >&2
    exit 1
  fi
  echo "px-test: skipped the Run picture: missing$missing"
  exit 0
fi
shot=$build/shots/run-picture.png
mkdir -p "$build/shots"
rm -f "$shot"
# A display number no other display has here.
display=
for n in $(seq 120 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "runpicture: no free display number" >&2; exit 1; }
code=0
env -u DISPLAY RUN_DISPLAY=$display bash "$root/scripts/run-tellarc.sh" "$build" --screenshot "$shot" || code=$?
if [ $code -ne 0 ]; then
  echo "runpicture: the picture mode ended with $code" >&2
  exit 1
fi
[ -s "$shot" ] || { echo "runpicture: the picture mode saved no picture" >&2; exit 1; }
# The printout of EXIDP, enlarged in grey for the reader.
text=$(/usr/bin/convert "$shot" -colorspace Gray -resize 300% png:- | tesseract stdin - 2>/dev/null || true)
for word in EXIDP IDENTITY EMULATOR WORKING END; do
  if ! grep -q "$word" <<<"$text"; then
    echo "runpicture: the picture does not show \"$word\"; it reads:" >&2
    echo "$text" >&2
    exit 1
  fi
done
echo "runpicture: $shot holds the printout"
