#!/usr/bin/env bash
# Builds the Windows release on Debian 12: lunvera.exe (and its console twin lunvera.com) cross-compiled with
# MinGW-w64 from the same CMake tree, the program folder with everything it needs, a zip of that folder and the
# setup program (NSIS), all in dist/windows/; prints their paths.
#
#   scripts/windows/build.sh [BUILD_DIR]      BUILD_DIR defaults to build-win64/
#
# The dependency prefix comes from deps.sh: LUNVERA_WIN64_PREFIX naming a prebuilt folder or .tar.xz, else the
# newest ../shared/windows archive (with OpenSSL and FreeTDS with TLS built on it once when it lacks them), else the
# prefix deps.sh builds from Debian's sources (once; about 56 CPU-minutes). Its FreeTDS must have TLS.
# LUNVERA_SIGNING_KEY=FILE (a key of "sign-tool keygen") signs the setup program as releases are signed: it writes
# dist/windows/update/ with revivazoz.ver, revivazoz.exe and revivazoz.exe.sig for the update server's /soubory/,
# and the key's public half is built into the program (CMake cache variable LUNVERA_UPDATE_PUBLIC_KEY), so the
# shipped lunvera.ini needs none. LUNVERA_UPDATE_HOST sets that file's update server (as its Host key takes it,
# "https://updates.example.net").
# LUNVERA_CODESIGN_CERT and LUNVERA_CODESIGN_KEY (a code-signing certificate and its key) give lunvera.exe,
# lunvera.com, the setup program and its uninstaller an Authenticode signature; see scripts/windows/sign.sh for
# LUNVERA_CODESIGN_PASSWORD_FILE and LUNVERA_CODESIGN_TIMESTAMP.
# LUNVERA_WIN64_TESTS=ON also builds the Windows test programs (scripts/windows/test.sh sets it).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-win64}
# shellcheck source=prefix.sh
. "$here/prefix.sh"

"$here/install-packages.sh"
prefix=$("$here/deps.sh" | tail -n 1)
[ -d "$prefix/lib/cmake/Qt6" ] || { echo "build.sh: no Windows prefix" >&2; exit 1; }

version=$(sed -n 's/^project(lunvera VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
testing=${LUNVERA_WIN64_TESTS:-OFF}
# The release key the program trusts: a sign-tool key is the libsodium secret key, 32 bytes of seed, then the
# 32-byte public key. Without a signing key the build keeps the key it was configured with (none at first).
publicKey=
[ -z "${LUNVERA_SIGNING_KEY:-}" ] || publicKey=$(tail -c 32 "$LUNVERA_SIGNING_KEY" | base64 -w0)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$(toolchainFile)" -DLUNVERA_WIN64_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_TESTING="$testing" ${LUNVERA_LINUX_BUILD:+-DLUNVERA_LINUX_BUILD="$LUNVERA_LINUX_BUILD"} \
  ${publicKey:+-DLUNVERA_UPDATE_PUBLIC_KEY="$publicKey"} >/dev/null
if [ "$testing" = ON ]; then
  nice -n 10 cmake --build "$build" -j2 >&2
else
  nice -n 10 cmake --build "$build" -j2 --target lunvera lunvera_console >&2
fi

# --- The program folder ---------------------------------------------------------------------------------------
out=$root/dist/windows
stage=$out/lunvera
rm -rf "$stage" && mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations" "$stage/fonts"
cp "$build/lunvera.exe" "$build/lunvera.com" "$stage/"
cp "$prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
# Qt looks for its plugins and translations beside the program, not in the folder it was built for.
printf '[Paths]\r\nPrefix = .\r\n' >"$stage/qt.conf"
# Qt's own buttons and dialogs in Czech (Debian's qt6-translations-l10n; .qm files do not depend on the system).
cp /usr/share/qt6/translations/qtbase_cs.qm "$stage/translations/"
# The windows are laid out for Tahoma, which every Windows has; the fallback faces travel with the program.
for f in DejaVuSans DejaVuSans-Bold DejaVuSansCondensed DejaVuSansCondensed-Bold; do
  cp "/usr/share/fonts/truetype/dejavu/$f.ttf" "$stage/fonts/"
done
cp "$root/dist/windows/lunvera.ico" "$stage/"
# The settings file for a first installation: the Windows head and the sections of the example, in Windows-1250
# (as the program reads it) with CR LF. The update server is written in only when given.
{ cat "$root/dist/windows/lunvera.ini.head"; sed -n '/^\[LogONms\]/,$p' "$root/dist/lunvera.ini.example"; } |
  iconv -f UTF-8 -t CP1250 | sed 's/\r$//; s/$/\r/' >"$stage/lunvera.ini"
if [ -n "${LUNVERA_UPDATE_HOST:-}" ]; then
  sed -i "/^\[Update\]/,/^\[/ s|^;Host=.*\r\$|Host=$LUNVERA_UPDATE_HOST\r|" "$stage/lunvera.ini"
fi
# The Czech guides with their pictures, the program's copyright and the notices of the bundled components.
mkdir -p "$stage/dokumentace"
cp "$root"/docs/prirucka-*.html "$stage/dokumentace/"
for picture in $(sed -n 's/.*<img src="\([^"]*\)".*/\1/p' "$root"/docs/prirucka-*.html | sort -u); do
  cp "$root/docs/$picture" "$stage/dokumentace/"
done
sed 's/$/\r/' "$root/dist/windows/copyright.txt" >"$stage/copyright.txt"
"$here/notices.sh" "$stage/THIRD-PARTY-NOTICES.txt"

# The libraries the program and the plugins import, found in the prefix and MinGW's runtime folders; what is not
# found there is Windows' own.
searchDirs=("$prefix/bin" "$prefix/lib/mariadb" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p'; }
pending=("$stage/lunvera.exe" "$stage/lunvera.com" "$stage/platforms/qwindows.dll" "$stage/styles/qwindowsvistastyle.dll")
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  for dll in $(imports "$file"); do
    [ -f "$stage/$dll" ] && continue
    for dir in "${searchDirs[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$stage/"
        pending+=("$stage/$dll")
        break
      fi
    done
  done
done
# The canteen connection's TLS: FreeTDS's DB-Library imports OpenSSL's DLLs, which came along above. A prefix whose
# FreeTDS has none would ship a program that cannot encrypt the canteen link: no release from it.
for dll in libssl-3-x64.dll libcrypto-3-x64.dll; do
  [ -f "$stage/$dll" ] || { echo "build.sh: no $dll: the prefix's FreeTDS has no TLS ($prefix)" >&2; exit 1; }
done
# MariaDB Connector/C's authentication plugins (loaded by name when a server asks for them).
if [ -d "$prefix/lib/mariadb/plugin" ]; then
  mkdir -p "$stage/plugin" && cp "$prefix"/lib/mariadb/plugin/*.dll "$stage/plugin/"
fi
find "$stage" \( -name '*.exe' -o -name '*.com' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
signing=
if [ -n "${LUNVERA_CODESIGN_CERT:-}${LUNVERA_CODESIGN_KEY:-}" ]; then
  signing=yes
  "$here/sign.sh" "$stage/lunvera.exe" "$stage/lunvera.com"
fi

# The release time is the program file's time: the version check compares it with the version file's line, in the
# office's local time; even seconds, as the check reads file times.
releaseEpoch=${LUNVERA_RELEASE_EPOCH:-$(date +%s)}
releaseEpoch=$((releaseEpoch - releaseEpoch % 2))
touch -d "@$releaseEpoch" "$stage/lunvera.exe" "$stage/lunvera.com"

# --- Zip and setup program ------------------------------------------------------------------------------------
zip=$out/lunvera-$version-win64.zip
setup=$out/lunvera-$version-setup.exe
rm -f "$zip" "$setup"
(cd "$out" && zip -qr -X "$zip" lunvera)

# The uninstaller removes exactly what the setup program installed.
{
  (cd "$stage" && find . -type f ! -name lunvera.ini | sed 's|^\./||; s|/|\\|g' | sort) |
    while read -r f; do printf 'Delete "$INSTDIR\\%s"\n' "$f"; done
  (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||; s|/|\\|g' | sort -r) |
    while read -r d; do printf 'RMDir "$INSTDIR\\%s"\n' "$d"; done
} >"$build/uninstall-files.nsh"
makensis -V2 -INPUTCHARSET UTF8 -NOCD "-X!addincludedir $build" -DVERSION="$version" -DPROGRAM_DIR="$stage" \
  -DOUTFILE="$setup" ${signing:+-DSIGN="$here/sign.sh"} "$root/dist/windows/lunvera.nsi" >/dev/null
[ -z "$signing" ] || "$here/sign.sh" "$setup"

echo "$stage"
echo "$zip"
echo "$setup"

if [ -n "${LUNVERA_SIGNING_KEY:-}" ]; then
  # The update server's files: the version file names the release time in the office's time zone.
  "$root/scripts/build.sh" "${LUNVERA_LINUX_BUILD:-$root/build}" sign-tool >&2
  update=$out/update
  rm -rf "$update" && mkdir -p "$update"
  cp "$setup" "$update/revivazoz.exe"
  printf 'lunvera\r\nlunvera.exe %s.000\r\n' "$(TZ=Europe/Prague date -d "@$releaseEpoch" '+%Y-%m-%d %H:%M:%S')" \
    >"$update/revivazoz.ver"
  "${LUNVERA_LINUX_BUILD:-$root/build}/tools/sign-tool" sign "$LUNVERA_SIGNING_KEY" "$update/revivazoz.exe" \
    "$update/revivazoz.ver"
  echo "$update"
else
  echo "build.sh: LUNVERA_SIGNING_KEY not set: the setup program is not signed for the update server" >&2
fi
