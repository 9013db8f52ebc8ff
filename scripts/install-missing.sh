#!/usr/bin/env bash
# Installs those of the Debian packages named that are not installed yet, with apt-get (through sudo unless run
# as root); quiet and quick when all are there. Used by scripts/install-deps.sh and scripts/windows/install-packages.sh.
#
#   scripts/install-missing.sh [--no-install-recommends] PACKAGE...
set -euo pipefail

options=()
if [ "${1:-}" = --no-install-recommends ]; then
  options=(--no-install-recommends)
  shift
fi

missing=()
for p in "$@"; do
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
# The project starts its own throwaway servers; a system service a package may start is not used.
"${sudo_cmd[@]}" apt-get install -y -qq "${options[@]}" "${missing[@]}" >/dev/null
