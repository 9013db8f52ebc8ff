#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs to build, test and run. Idempotent and quiet when all is there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config dpkg-dev file desktop-file-utils
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libqt6test6 libgl-dev
  libmariadb-dev mariadb-server mariadb-client
  freetds-dev freetds-bin
  libcurl4-openssl-dev libsodium-dev
  libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev
  xvfb xauth x11-utils openbox imagemagick fonts-dejavu-core fonts-dejavu-extra
  python3 iproute2 procps openssl ca-certificates
  clang-format groff-base lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
# The project starts its own throwaway servers; a system service a package may start is not used.
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
