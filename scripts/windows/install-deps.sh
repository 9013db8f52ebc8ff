#!/usr/bin/env bash
# Installs the Debian 12 packages the Windows build needs, besides scripts/install-deps.sh's: the MinGW-w64
# cross compiler (posix threads), NSIS for the setup program, zip, and Wine with a virtual display for the tests.
# With "build", also what deps.sh needs to build the dependency prefix from source. Idempotent and quiet when all
# is there.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  nsis zip unzip xz-utils ninja-build
  wine wine64 fonts-wine locales xvfb openbox xdotool imagemagick
  googletest
)
[ "${1:-}" = build ] && packages+=(mingw-w64-tools autoconf automake libtool debian-archive-keyring patch)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
