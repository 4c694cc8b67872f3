#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building and testing the suite.
# Idempotent and quick when everything is present: it only calls apt-get for what is missing.
# Usage: scripts/install-deps.sh [run|test]
set -euo pipefail
mode=${1:-test}

pkgs=(build-essential cmake ninja-build pkg-config
      libgtest-dev libgmock-dev libbenchmark-dev
      qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libsqlite3-dev libpq-dev libical-dev libicu-dev libfribidi-dev fonts-dejavu-core)
if [ "$mode" = test ]; then
  pkgs+=(locales xvfb xauth libreoffice-draw emf2svg poppler-utils cups printer-driver-cups-pdf
         g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386 wine64 libcups2:i386
         imagemagick xdotool ghostscript fonts-freefont-ttf nsis
         at-spi2-core python3-pyatspi dbus-daemon
         clang libclang-rt-14-dev file
         postgresql
         debhelper lintian doxygen appstream desktop-file-utils)
fi

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi

need_i386=0
for p in "${pkgs[@]}"; do case $p in *:i386) need_i386=1;; esac; done
if [ $need_i386 = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  updated=0
else
  updated=1
fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ] || [ $updated = 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi
