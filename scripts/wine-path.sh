# Sourced by the commands that run Windows programs (tests, run, pictures);
# `root` is the repository. How 32-bit Wine runs on this machine:
#   direct  the kernel runs 32-bit programs: Wine runs as it is;
#   qemu    it does not: Wine's 32-bit loader runs under qemu-i386, the
#           wineserver and the test peers natively (scripts/wine-qemu);
#   vm      the whole command runs in a small x86-64 VM under software
#           emulation (scripts/vm/vm-run), many times slower than qemu.
# TELLARC_WINE=direct|qemu|vm forces a path on any machine.

# wine_path: prints the path this machine takes.
wine_path() {
  case ${TELLARC_WINE:-} in
    direct | qemu | vm) echo "$TELLARC_WINE"; return 0 ;;
    "") ;;
    *) echo "TELLARC_WINE is one of direct, qemu, vm (not '$TELLARC_WINE')" >&2; return 1 ;;
  esac
  if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    echo direct
  elif bash "$root/scripts/wine-qemu" --prepare >/dev/null; then
    echo qemu
  else
    echo "wine: qemu-i386 cannot be used; falling back to the VM" >&2
    echo vm
  fi
}

# wine_exec BUILD WHO COMMAND...: runs COMMAND on this machine's path, in
# place of the calling shell. WHO names the caller in messages. The path
# taken is exported as TELLARC_WINE_PATH (benchmarks print it).
wine_exec() {
  local build=$1 who=$2 path
  shift 2
  if [ -n "${TELLARC_WINE_PATH:-}" ]; then
    exec "$@"
  fi
  path=$(wine_path) || exit 2
  export TELLARC_WINE_PATH=$path
  case $path in
    direct) exec "$@" ;;
    qemu)
      echo "$who: Wine's 32-bit programs run under qemu-i386 (this kernel runs no 32-bit programs, or TELLARC_WINE=qemu)" >&2
      exec bash "$root/scripts/wine-qemu" "$@"
      ;;
    vm)
      echo "$who: running in a VM under software emulation (slow)" >&2
      local missing=() p
      for p in qemu-system-x86 cpio; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
      done
      [ ${#missing[@]} -eq 0 ] ||
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
      exec "$root/scripts/vm/vm-run" "$build/vm" "$@"
      ;;
  esac
}
