#!/usr/bin/env bash
# Installs the Debian 12 packages the Windows build needs, besides scripts/install-deps.sh's: the MinGW-w64
# cross compiler (posix threads), NSIS for the setup program, osslsigncode for its Authenticode signature, zip, and Wine with a virtual display for the tests.
# With "build", also what deps.sh needs to build the dependency prefix from source. Idempotent and quiet when all
# is there.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  nsis osslsigncode zip unzip xz-utils ninja-build
  wine wine64 fonts-wine locales xvfb openbox xdotool imagemagick
  googletest
)
[ "${1:-}" = build ] && packages+=(mingw-w64-tools autoconf automake libtool debian-archive-keyring patch perl make)

exec "$(dirname "${BASH_SOURCE[0]}")/../install-missing.sh" --no-install-recommends "${packages[@]}"
