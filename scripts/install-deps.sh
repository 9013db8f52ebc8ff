#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs to build, test and run. Idempotent and quiet when all is there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config dpkg-dev file desktop-file-utils
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libqt6test6 libgl-dev
  libmariadb-dev mariadb-server mariadb-client
  freetds-dev freetds-bin
  libcurl4-openssl-dev libsodium-dev libssl-dev
  libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev
  xvfb xauth x11-utils openbox imagemagick fonts-dejavu-core fonts-dejavu-extra
  python3 iproute2 procps openssl ca-certificates
  clang-format groff-base lintian
)

exec "$(dirname "${BASH_SOURCE[0]}")/install-missing.sh" "${packages[@]}"
