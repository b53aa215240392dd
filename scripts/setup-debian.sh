#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine.
# Idempotent: packages already present are skipped.
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive

PKGS=(
  cmake make g++
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-tools
  libwine-dev:i386
  wine wine32:i386 fonts-wine
  googletest
  xvfb xauth procps
  x11-apps x11-utils iproute2 xdotool imagemagick tesseract-ocr tesseract-ocr-eng
  busybox-static python3
  python3-aiosmtpd
  bison
  libboost1.81-dev
  cups-daemon cups-client libcups2:i386
  slapd ldap-utils
  socat
  iproute2 util-linux
  python3-pyftpdlib
  libgcrypt-mingw-w64-dev libgpg-error-mingw-w64-dev dpkg-dev
  openssh-server openssh-client
  openjdk-17-jdk-headless
  libodbc2:i386 libodbcinst2:i386 libsqliteodbc:i386
  udftools
)
# What a kernel that runs no 32-bit programs needs comes with the path that
# Wine takes there (scripts/wine-path.sh).

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "setup: missing ${missing[*]}; run as root to install them" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
