#!/usr/bin/env bash
# Installs what is missing, checks the code's formatting, builds, and runs every test (the Windows ones under Wine
# when a Windows dependency prefix is at hand). CTest itself starts and
# stops the throwaway MariaDB server the tests need; each canteen test starts its own TDS test server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh" "$root/build"
cd "$root/build"
ctest --output-on-failure -j2 --timeout 900
# The Windows build under Wine, when a Windows dependency prefix is at hand; otherwise one line says it was skipped.
"$root/scripts/windows/test.sh" "$root/build"
