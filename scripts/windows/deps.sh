#!/usr/bin/env bash
# The Windows dependency prefix (x86_64-w64-mingw32): qtbase 6.4.2, MariaDB Connector/C 3.3, libcurl 7.88.1,
# libsodium 1.0.18, OpenSSL 3.0 (DLLs) and FreeTDS 1.5.5 with TLS through that OpenSSL and with win-iconv,
# cross-built from Debian's source packages with Debian's MinGW-w64 compiler. Prints the prefix folder on its last
# line of output. The first of these that applies:
#
#   LUNVERA_WIN64_PREFIX=DIR|FILE.tar.xz deps.sh   uses that prebuilt prefix as it is (an archive is unpacked once
#                                                  into the cache) and builds nothing
#   deps.sh, the full prefix already built         the folder built-<hash of this script>/prefix in the cache
#   deps.sh, ../shared/windows holds an archive    the newest lunvera-win64-prefix-*.tar.xz there, unpacked once: as
#                                                  it is when its FreeTDS has TLS; otherwise the layer: a copy of
#                                                  it with only OpenSSL and FreeTDS built on top (about 10 CPU-
#                                                  minutes), in layer-<hash of this script>-<hash of the archive>/,
#                                                  which also gets a lunvera-win64-prefix-<date>.tar.xz of itself
#                                                  to put into ../shared/windows
#   deps.sh, otherwise                             builds the whole prefix into built-<hash of this script>/
# The cache is $LUNVERA_WIN64_CACHE, else ~/.cache/lunvera/win64. The sources come through apt-get with a private
# apt configuration (source lists and lists folder inside the cache): the machine's apt setup stays untouched.
# Every build step runs under nice with at most two jobs; the whole build takes about 56 CPU-minutes, qtbase 36.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=prefix.sh
. "$here/prefix.sh"

if [ -n "${LUNVERA_WIN64_PREFIX:-}" ]; then
  windowsPrefix
  exit
fi
if prefix=$(windowsPrefix); then
  echo "$prefix"
  exit 0
fi

"$here/install-packages.sh" build
# The layer: the shared archive lacks only TLS in FreeTDS.
layerOf=
if archive=$(sharedPrefixArchive); then
  layerOf=$(unpackedPrefix "$archive")
  work=$(dirname "$(layerPrefix "$archive")")
  prefix=$(layerPrefix "$archive")
else
  work=$(dirname "$(builtPrefix)")
  prefix=$work/prefix
fi
src=$work/src
jobs=2
rm -rf "$prefix"
mkdir -p "$work" "$src"
run() { nice -n 19 "$@"; }
step() { echo "== $* ($(date +%T))" >&2; }
crossEnv=(CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar RANLIB=x86_64-w64-mingw32-ranlib)

# The toolchain file reads the prefix from the environment.
export LUNVERA_WIN64_PREFIX=$prefix
toolchain=$(toolchainFile)
unset LUNVERA_WIN64_PREFIX
cmakeCross=(-G Ninja "-DCMAKE_TOOLCHAIN_FILE=$toolchain" "-DLUNVERA_WIN64_PREFIX=$prefix" -DCMAKE_BUILD_TYPE=Release)

# --- Sources: a private apt configuration pointing at the machine's own Debian mirror -------------------------
# The mirror is the first URI of the machine's bookworm entry (deb822 or one-line format).
mirror=$(awk '
  /^URIs:/ { uri = $2 }
  /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") { print uri; exit } }
  /^deb[ \t]/ && $3 == "bookworm" { print $2; exit }' \
  /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || { echo "deps.sh: no bookworm entry in the machine's apt sources" >&2; exit 1; }

aptFor() { # SUITE: the apt-get options of a private configuration for that suite's source packages
  local dir=$work/apt/$1
  mkdir -p "$dir/lists/partial"
  cat >"$dir/src.sources" <<EOF
Types: deb-src
URIs: $mirror
Suites: $1
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  echo "-o Dir::Etc::SourceList=$dir/src.sources -o Dir::Etc::SourceParts=/dev/null -o Dir::State::Lists=$dir/lists"
}

step "sources"
read -ra bookworm <<<"$(aptFor bookworm)"
apt-get "${bookworm[@]}" -qq update
cd "$src"
sources=(openssl)
[ -n "$layerOf" ] || sources+=(qt6-base libsodium curl mariadb)
for s in "${sources[@]}"; do
  ls "$src"/"${s}"_*.orig.tar.* >/dev/null 2>&1 || apt-get "${bookworm[@]}" -qq source --download-only "$s"
done
# bookworm's FreeTDS orig tarball is missing from the archive; sid's 1.5.5 is there. Its .dsc may be missing too,
# so apt-get may fail after fetching the tarball: the tarball is then checked against the index's SHA-256.
read -ra sid <<<"$(aptFor sid)"
apt-get "${sid[@]}" -qq update
mkdir -p "$src/freetds-sid"
(cd "$src/freetds-sid" && apt-get "${sid[@]}" -qq source --download-only freetds >/dev/null 2>&1 || true)
freetdsOrig=$(ls "$src"/freetds-sid/freetds_1.5.5*.orig.tar.* 2>/dev/null | head -n 1)
[ -n "$freetdsOrig" ] || { echo "deps.sh: sid's freetds 1.5.5 source is not in the archive" >&2; exit 1; }
expected=$(apt-get "${sid[@]}" -qq source --print-uris freetds |
  awk -v f="$(basename "$freetdsOrig")" '$2 == f { sub(/^SHA256:/, "", $4); print $4 }')
[ "$(sha256sum "$freetdsOrig" | cut -d' ' -f1)" = "$expected" ] ||
  { echo "deps.sh: $freetdsOrig does not match the archive's SHA-256" >&2; exit 1; }

one() { # GLOB: the single file matching it
  local f
  f=$(ls $1 2>/dev/null | head -n 1)
  [ -n "$f" ] || { echo "deps.sh: no $1 in $src" >&2; exit 1; }
  echo "$f"
}

# Unpacked afresh each time: patches apply to clean trees. Debian's security patches only, not its Linux
# packaging patches.
unpackAll() {
  tar xf "$(one 'qt6-base_6.4.2+dfsg.orig.tar.xz')"
  mkdir -p debqt && tar xf "$(one 'qt6-base_6.4.2+dfsg-*.debian.tar.xz')" -C debqt
  (cd qtbase-everywhere-src-6.4.2 && for p in cve-2023-32762.diff cve-2023-32763.diff cve-2023-33285.diff \
    cve-2023-24607.patch; do [ -f ../debqt/debian/patches/$p ] && patch -p1 --forward -s <../debqt/debian/patches/$p; done)

  tar xzf "$(one 'libsodium_1.0.18.orig.tar.gz')"
  mkdir -p debsodium && tar xf "$(one 'libsodium_1.0.18-*.debian.tar.xz')" -C debsodium
  for p in debsodium/debian/patches/CVE-*.patch; do
    [ -f "$p" ] && (cd libsodium-1.0.18 && patch -p1 -s <"../$p")
  done

  tar xzf "$(one 'curl_7.88.1.orig.tar.gz')"
  mkdir -p debcurl && tar xf "$(one 'curl_7.88.1-*.debian.tar.xz')" -C debcurl
  (cd curl-7.88.1 && for p in $(grep -E '^(CVE|fix-|url-|0001-)' ../debcurl/debian/patches/series); do
    patch -p1 --forward -s <"../debcurl/debian/patches/$p"; done)

  # MariaDB Connector/C is the libmariadb/ folder of the server's source.
  mariadbOrig=$(one 'mariadb_10.11.*.orig.tar.gz')
  mariadbDir=$(basename "$mariadbOrig" .orig.tar.gz | tr _ -)
  tar xzf "$mariadbOrig" --wildcards "$mariadbDir/libmariadb/*" "$mariadbDir/VERSION"
}

step "unpack and patch"
rm -rf qtbase-everywhere-src-6.4.2 libsodium-1.0.18 curl-7.88.1 mariadb-10.11.* freetds-1.5.5 openssl-3.0.* deb*
if [ -z "$layerOf" ]; then unpackAll; fi
tar xf "$freetdsOrig"
# OpenSSL: all of Debian's patches but its Linux packaging ones (build targets, manual sections, symbol
# versions, c_rehash, kTLS, the configuration file's provider section): the fixes and security patches.
opensslOrig=$(one 'openssl_3.0.*.orig.tar.gz')
opensslDir=$(basename "$opensslOrig" .orig.tar.gz | tr _ -)
tar xzf "$opensslOrig"
mkdir -p debopenssl && tar xf "$(one 'openssl_3.0.*-*.debian.tar.xz')" -C debopenssl
packaging='^(#|$|debian-targets|man-section|no-symbolic|pic\.|c_rehash-compat|Configure-allow-to-enable-ktls|Remove-the-provider-section)'
(cd "$opensslDir" && for p in $(grep -vE "$packaging" ../debopenssl/debian/patches/series); do
  patch -p1 --forward -s <"../debopenssl/debian/patches/$p"; done)

buildBase() {
  # --- qtbase 6.4.2 (shared, release) -------------------------------------------------------------------------
  # Debian's +dfsg source leaves out wintab, hence no tablet events.
  step "qtbase"
  rm -rf "$work/build-qt" && mkdir -p "$work/build-qt" && cd "$work/build-qt"
  run "$src/qtbase-everywhere-src-6.4.2/configure" -prefix "$prefix" \
    -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- -qt-host-path /usr \
    -release -shared -nomake examples -nomake tests \
    -no-opengl -no-dbus -no-icu \
    -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-doubleconversion \
    -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent -no-feature-xml \
    -no-feature-tabletevent \
    -- -G Ninja "-DCMAKE_TOOLCHAIN_FILE=$toolchain" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  run cmake --build . --parallel $jobs
  run cmake --install .

  # --- libsodium 1.0.18: Debian's source is a git tag without ./configure -------------------------------------
  step "libsodium"
  (cd "$src/libsodium-1.0.18" && run ./autogen.sh -s)
  rm -rf "$work/build-sodium" && mkdir -p "$work/build-sodium" && cd "$work/build-sodium"
  run "$src/libsodium-1.0.18/configure" --host=x86_64-w64-mingw32 "${crossEnv[@]}" --prefix="$prefix" \
    --disable-dependency-tracking
  run make -j$jobs && run make install

  # --- MariaDB Connector/C, TLS through Windows' Schannel -----------------------------------------------------
  step "MariaDB Connector/C"
  rm -rf "$work/build-mariadbc" && mkdir -p "$work/build-mariadbc" && cd "$work/build-mariadbc"
  run cmake "${cmakeCross[@]}" "$src/$mariadbDir/libmariadb" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DWITH_UNIT_TESTS=OFF -DWITH_CURL=OFF -DWITH_SSL=SCHANNEL -DWITH_EXTERNAL_ZLIB=OFF
  run cmake --build . --parallel $jobs && run cmake --install .

  # --- libcurl 7.88.1: HTTP and HTTPS only, TLS through Schannel ----------------------------------------------
  step "libcurl"
  rm -rf "$work/build-curl" && mkdir -p "$work/build-curl" && cd "$work/build-curl"
  run "$src/curl-7.88.1/configure" --host=x86_64-w64-mingw32 "${crossEnv[@]}" --prefix="$prefix" \
    --disable-dependency-tracking --with-schannel --without-openssl --without-zlib --without-brotli \
    --without-zstd --without-libidn2 --without-nghttp2 --without-libpsl --without-librtmp --without-libssh2 \
    --disable-ldap --disable-ldaps --disable-rtsp --disable-dict --disable-telnet --disable-tftp --disable-pop3 \
    --disable-imap --disable-smtp --disable-gopher --disable-mqtt --disable-smb --disable-ftp --disable-manual \
    --enable-sspi
  run make -j$jobs && run make install

  # --- win-iconv as libiconv-2.dll ----------------------------------------------------------------------------
  # FreeTDS's own fallback converter has no Windows-1250 (č, ě, Ž would become '?'), so it needs an iconv; with
  # only a static one, libtool would build FreeTDS static-only without saying so.
  step "win-iconv"
  winIconv=$src/$mariadbDir/libmariadb/win-iconv
  rm -rf "$work/build-winiconv" && mkdir -p "$work/build-winiconv" && cd "$work/build-winiconv"
  run x86_64-w64-mingw32-gcc-posix -O2 -shared -o libiconv-2.dll "$winIconv/win_iconv.c" \
    -Wl,--out-implib,libiconv.dll.a
  mkdir -p "$prefix/include" "$prefix/lib" "$prefix/bin"
  cp "$winIconv/iconv.h" "$prefix/include/" && cp libiconv.dll.a "$prefix/lib/" && cp libiconv-2.dll "$prefix/bin/"
}

layerStarted=$(date +%s)
if [ -n "$layerOf" ]; then
  step "layer on $(basename "$archive")"
  cp -a "$layerOf" "$prefix"
  # The FreeTDS without TLS goes: what the new one installs replaces it, and no stale file stays behind.
  rm -f "$prefix"/bin/libsybdb-5.dll "$prefix"/bin/libct-4.dll "$prefix"/lib/libsybdb.* "$prefix"/lib/libct.*
else
  buildBase
fi

# --- OpenSSL 3.0 as DLLs (libcrypto-3-x64.dll, libssl-3-x64.dll), for FreeTDS's TLS ----------------------------
# Only the libraries: no openssl.exe, tests, engines or loadable modules (the legacy provider among them). It never
# reads an openssl.cnf by itself (no-autoload-config): what the program does not set cannot be changed from outside.
# Its built-in folder for certificates stays unused: the program names the CA file FreeTDS is to trust.
step "OpenSSL"
rm -rf "$work/build-openssl" && mkdir -p "$work/build-openssl" && cd "$work/build-openssl"
run perl "$src/$opensslDir/Configure" mingw64 --cross-compile-prefix=x86_64-w64-mingw32- CC=gcc-posix \
  --prefix="$prefix" --libdir=lib "--openssldir=/Program Files/Common Files/SSL" \
  shared no-tests no-autoload-config no-engine no-module no-legacy
run make -j$jobs build_libs
run make install_dev

# --- FreeTDS 1.5.5 with TLS through OpenSSL -----------------------------------------------------------------------
# Cross-compiling, FreeTDS finds OpenSSL through pkg-config only: that of the prefix, never the machine's own.
step "FreeTDS"
rm -rf "$work/build-freetds" && mkdir -p "$work/build-freetds" && cd "$work/build-freetds"
run env PKG_CONFIG=pkg-config PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH= \
  "$src/freetds-1.5.5/configure" --host=x86_64-w64-mingw32 "${crossEnv[@]}" --prefix="$prefix" \
  --disable-dependency-tracking --enable-sybase-compat --disable-odbc --disable-server --disable-pool \
  --with-openssl="$prefix" --with-libiconv-prefix="$prefix" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
run make -j$jobs && run make install
[ -f "$prefix/bin/libsybdb-5.dll" ] || { echo "deps.sh: FreeTDS built no DLL" >&2; exit 1; }
freetdsHasTls "$prefix" || { echo "deps.sh: FreeTDS was built without OpenSSL" >&2; exit 1; }

if [ -n "$layerOf" ]; then
  step "layer built in $(($(date +%s) - layerStarted)) s; writing its archive"
  # One folder lunvera-win64-prefix/, as the shared archives hold it.
  packed=$work/lunvera-win64-prefix-$(date -u +%F).tar.xz
  rm -f "$work"/lunvera-win64-prefix-*.tar.xz
  (cd "$(dirname "$prefix")" && XZ_OPT=-T2 run tar --owner=0 --group=0 --sort=name -cJf "$packed.part" \
    "$(basename "$prefix")") && mv "$packed.part" "$packed"
  echo "deps.sh: $packed ($(du -h "$packed" | cut -f1), sha256 $(sha256sum "$packed" | cut -d' ' -f1))" >&2
fi

touch "$prefix/.complete"
step "done"
echo "$prefix"
