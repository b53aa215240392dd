# Sourced by the scripts that show programs on a display (the run and the
# picture scripts); `root` is the repository.

# xshots_enter SCRIPT BUILD OUT TARGET...: builds the targets, then runs
# SCRIPT BUILD OUT again on the path Wine takes on this machine
# (scripts/wine-path.sh), where it returns.
xshots_enter() {
  local script=$1 build=$2 out=$3
  shift 3
  [ -n "${XSHOTS_INSIDE:-}" ] && return 0
  bash "$root/scripts/build.sh" "$build" "$@"
  command -v Xvfb >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xvfb >/dev/null
  export XSHOTS_INSIDE=1
  # Run again (XSHOTS_INSIDE set) on the path Wine takes here.
  . "$root/scripts/wine-path.sh"
  wine_exec "$build" "$(basename "$script" .sh)" bash "$script" "$build" "$out"
}

# xshots_prefix BUILD NAME: the prefix BUILD/NAME with a real display driver
# (the test prefix is headless), exported as WINEPREFIX.
xshots_prefix() {
  "$root/scripts/vm/membin" "$1"
  local prefix=$1/$2
  "$root/scripts/wine-prefix" "$prefix"
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
}

# xshots_display N: starts Xvfb as :N when there is no display and waits
# until it answers (under emulation it takes a while to listen); it ends
# with the script.
xshots_display() {
  if [ -n "${DISPLAY:-}" ]; then
    # A display of the user's has a window manager for the captions.
    [ -n "${xshots_xvfb:-}" ] || wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Decorated /f >/dev/null 2>&1 || true
    return 0
  fi
  # No window manager runs on Xvfb: Wine draws the captions itself.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 || true
  Xvfb ":$1" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xshots_xvfb=$!
  trap 'kill $xshots_xvfb 2>/dev/null || true' EXIT
  export DISPLAY=":$1"
  # Wine's desktop of the prefix may have come up with the commands before,
  # without a display, and would keep every window off it: it goes.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if command -v xdpyinfo >/dev/null; then
    for _ in $(seq 600); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.5; done
    echo "the display :$1 did not answer" >&2
    return 1
  fi
  sleep 2
}

# xshots_screen GEOMETRY FILE: the pixels of the screen within GEOMETRY
# (WxH+X+Y), windows over windows as they show, as the PNG FILE. Read from
# the root in one request: `xwd` puts a picture of windows in a colormap of
# their own (Wine's are) together window by window, and takes a window that
# lies wholly inside another of that colormap from the one below it, where
# the server gives the covered part as black.
xshots_screen() {
  import -window root -crop "$1" +repage "png:$2"
}

# xshots_png FILE.bmp...: 24-bit BMP pictures to PNG beside them, with
# nothing but Python's own library; the BMP files go, missing ones are
# skipped.
xshots_png() {
  python3 - "$@" <<'PY'
import os, struct, sys, zlib
for path in sys.argv[1:]:
    if not os.path.exists(path):
        continue
    data = open(path, 'rb').read()
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height = struct.unpack_from('<ii', data, 18)
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = data[offset + y * stride: offset + y * stride + width * 3]
        rows.append(b'\0' + b''.join(row[x + 2:x + 3] + row[x + 1:x + 2] + row[x:x + 1] for x in range(0, width * 3, 3)))
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(b''.join(rows))) + chunk(b'IEND', b'')
    open(path[:-4] + '.png', 'wb').write(png)
    os.remove(path)
PY
}

# xshots_require OUT STEM NAME...: fails, naming the first, when one of the
# pictures OUT/STEM-NAME.png was not saved.
xshots_require() {
  local out=$1 stem=$2 name
  shift 2
  for name in "$@"; do
    [ -f "$out/$stem-$name.png" ] || { echo "$stem-shots: $stem-$name.png was not saved" >&2; return 1; }
  done
}

# xshots_test_pictures BUILD OUT DISPLAY PROGRAM FILTER STEM: the pictures a
# disabled test case of a test program takes into QV_SHOT_FOLDER, as
# OUT/STEM-*.png, on display :DISPLAY in the prefix BUILD/runprefix.
xshots_test_pictures() {
  local build=$1 out=$2 display=$3 program=$4 filter=$5 stem=$6
  xshots_prefix "$build" runprefix
  xshots_display "$display"
  mkdir -p "$out"
  rm -f "$out/$stem"-*.bmp "$out/$stem"-*.png
  QV_SHOT_FOLDER=$(winepath -w "$out") wine "$build/bin/$program.exe" \
    --gtest_also_run_disabled_tests --gtest_filter="$filter" || true
  xshots_png "$out/$stem"-*.bmp
  ls "$out/$stem"-*.png || true
  wineserver -k 2>/dev/null || true
}
