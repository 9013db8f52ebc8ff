#!/usr/bin/env bash
# Builds the program alone (no tests) in build-package/ as the program a package installs (it never updates itself)
# and makes the Debian package there; prints its path.
# Needs the build packages of scripts/install-deps.sh; GoogleTest and the test servers' packages are not used.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DLUNVERA_PACKAGED=ON >/dev/null
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)
ls "$PWD"/build-package/lunvera_*.deb
