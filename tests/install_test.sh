#!/usr/bin/env bash
# What an installation holds, run by CTest as install_<mode> with the source and build folders:
#   tree          installs into a temporary prefix and checks every file there;
#   run           starts the program installed there and checks which settings file it reads;
#   deb           builds the Debian package as scripts/package.sh does, checks its files and Depends, and runs its
#                 program as root against an update server holding a newer signed release;
#   program-only  configures a build without tests and without the tests' dependencies.
set -euo pipefail
mode=$1 source=$2 build=$3
tmp=$(mktemp -d /tmp/lunvera-install-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Compares two texts and shows the difference.
same() {
  diff -u <(printf '%s\n' "$2") <(printf '%s\n' "$3") || fail "$1"
}

files="bin/lunvera
share/applications/lunvera.desktop
share/doc/lunvera/changelog.gz
share/doc/lunvera/confirmation-box.png
share/doc/lunvera/copyright
share/doc/lunvera/error-box.png
share/doc/lunvera/lunvera.ini.example
share/doc/lunvera/main-window.png
share/doc/lunvera/prirucka-kancelar.html
share/doc/lunvera/prirucka-spravce.html
share/doc/lunvera/settings-dialog.png
share/doc/lunvera/windows-protocol-notepad.png
share/doc/lunvera/windows-setup.png
share/icons/hicolor/128x128/apps/lunvera.png
share/icons/hicolor/48x48/apps/lunvera.png
share/icons/hicolor/scalable/apps/lunvera.svg
share/man/cs/man1/lunvera.1.gz
share/man/man1/lunvera.1.gz"

install_into() {
  cmake --install "$build" --prefix "$1" >/dev/null
}

case $mode in
tree)
  prefix=$tmp/prefix
  install_into "$prefix"
  same "installed files" "$files" "$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)"
  same "modes" "$(sed 's/^/644 /; s/^644 bin/755 bin/' <<<"$files")" \
    "$(cd "$prefix" && while read -r f; do echo "$(stat -c %a "$f") $f"; done <<<"$files")"
  desktop-file-validate "$prefix/share/applications/lunvera.desktop" || fail "desktop entry"
  same "desktop entry" "Name=Internetové odhlašování
Comment=Přenos odhlášek z internetu do jídelny a dat jídelny na internet
Exec=lunvera
Icon=lunvera" "$(grep -E '^(Name|Comment|Exec|Icon)=' "$prefix/share/applications/lunvera.desktop")"
  for size in 48 128; do
    file -b "$prefix/share/icons/hicolor/${size}x$size/apps/lunvera.png" | grep -q "^PNG image data, $size x $size," ||
      fail "icon of $size pixels"
  done
  grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/lunvera.svg" || fail "scalable icon"
  # The example settings file carries no password, only the mark of one to fill in; it is the source's text after
  # a UTF-8 byte order mark, by which the program reads it as UTF-8.
  if grep -inE '^[[:space:]]*password[[:space:]]*=' "$prefix/share/doc/lunvera/lunvera.ini.example" |
    grep -vE '=DOPLNTE-HESLO$'; then
    fail "a password in the example settings file"
  fi
  cmp "$prefix/share/doc/lunvera/lunvera.ini.example" <(printf '\xef\xbb\xbf' | cat - "$source/dist/lunvera.ini.example") ||
    fail "the example settings file is not the source's text after a byte order mark"
  # The guides with every picture they show.
  "$source/tests/check_guides.sh" "$prefix/share/doc/lunvera" || fail "guides"
  for guide in prirucka-kancelar.html prirucka-spravce.html; do
    cmp "$source/docs/$guide" "$prefix/share/doc/lunvera/$guide" || fail "$guide"
  done
  # The manual pages, Czech and English, render without a warning and name every command and option of --help;
  # their version is the program's, as is the changelog's newest entry.
  help=$(env -u DISPLAY "$prefix/bin/lunvera" --help)
  version=$(sed -n 's/^project(lunvera VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
  for page in man1/lunvera.1.gz cs/man1/lunvera.1.gz; do
    manual=$tmp/lunvera.1
    gzip -dc "$prefix/share/man/$page" >"$manual"
    groff -k -man -Tutf8 -ww -z "$manual" 2>"$tmp/groff.err" || fail "manual page $page: $(cat "$tmp/groff.err")"
    [ ! -s "$tmp/groff.err" ] || fail "manual page $page: $(cat "$tmp/groff.err")"
    text=$(groff -k -man -Tutf8 -P-cbou "$manual" 2>/dev/null)
    for word in $(grep -oE -- '(^|[ |])(-[a-z]|--[a-z-]+|import|upload|sync|check-update|journal)\b' <<<"$help" |
      tr -d ' |' | sort -u); do
      grep -qF -- "$word" <<<"$text" || fail "the manual page $page does not name $word"
    done
    grep -qF "lunvera $version" <<<"$text" || fail "the manual page $page is not of version $version"
  done
  # The Czech page is in Czech: its section headings are those of a Czech manual page.
  gzip -dc "$prefix/share/man/cs/man1/lunvera.1.gz" | grep -qx '.SH POUŽITÍ' || fail "the Czech manual page"
  gzip -dc "$prefix/share/doc/lunvera/changelog.gz" | head -n1 | grep -qF "lunvera ($version)" ||
    fail "the changelog's newest entry is not version $version"
  ;;

run)
  prefix=$tmp/prefix
  install_into "$prefix"
  mkdir -p "$tmp/home" "$tmp/config/lunvera" "$tmp/empty" "$tmp/runtime"
  chmod 700 "$tmp/runtime"
  printf '[LogONms]\r\nIP=10.9.8.7\r\nSQLport=1501\r\n[Web]\r\nHost=web.invalid\r\nPort=3311\r\n' \
    >"$tmp/config/lunvera/lunvera.ini"
  printf '[LogONms]\nIP=10.1.1.1\n[Web]\nHost=given.invalid\n' >"$tmp/given.ini"
  # Starts the installed program on the offscreen platform and waits until standard error holds `expected`
  # (the line the settings log writes, and what is not set up yet); the program is ended then.
  check_start() {
    local name=$1 config=$2 expected=$3
    shift 3
    local err=$tmp/$name.err
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$tmp/home" XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$tmp/runtime" \
      QT_QPA_PLATFORM=offscreen \
      QT_LOGGING_RULES="lunvera.settings.info=true" "$prefix/bin/lunvera" "$@" 2>"$err" &
    local pid=$!
    pids+=("$pid")
    for _ in $(seq 200); do
      grep -qF -- "$(tail -n1 <<<"$expected")" "$err" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    sleep 0.2
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    # The offscreen platform's own notices are not the program's.
    same "$name" "$expected" "$(grep -v '^This plugin does not support' "$err")"
  }
  # What the program says at start when the office has not set it up yet (also in its window).
  not_set_up() { # PATH missing|incomplete [IP]
    if [ "$2" = missing ]; then
      printf 'Program ještě není nastaven: soubor nastavení neexistuje.\n%s\nVytvořte ho a vyplňte v něm tyto klíče:\n' "$1"
      printf '  ICO v oddílu [LogONms]: IČO školy, osm číslic\n'
      printf '  IP v oddílu [LogONms]: adresa serveru jídelny v síti školy\n'
    else
      printf 'Program ještě není nastaven. Soubor nastavení\n%s\nneobsahuje tyto klíče, nebo v nich je ještě DOPLNTE-…:\n' "$1"
      printf '  ICO v oddílu [LogONms]: IČO školy, osm číslic\n'
    fi
    printf '  Password v oddílu [LogONms]: heslo k databázi jídelny\n  Password v oddílu [Web]: heslo k webové databázi\n'
    [ -z "${3:-}" ] || printf 'Zkontrolujte i klíč IP v oddílu [LogONms]: adresa serveru jídelny je teď „%s“.\n' "$3"
    printf 'Ostatní klíče mají výchozí hodnoty stejné pro všechny školy; všechny popisuje příručka pro správce.'
  }
  check_start "configuration folder" "$tmp/config" \
    "lunvera.settings: settings file $tmp/config/lunvera/lunvera.ini canteen 10.9.8.7:1501 web web.invalid:3311
$(not_set_up "$tmp/config/lunvera/lunvera.ini" incomplete 10.9.8.7)"
  check_start "file given" "$tmp/config" \
    "lunvera.settings: settings file $tmp/given.ini canteen 10.1.1.1:1433 web given.invalid:3306
$(not_set_up "$tmp/given.ini" incomplete 10.1.1.1)" --settings "$tmp/given.ini"
  check_start "file given but missing" "$tmp/config" \
    "lunvera.settings: settings file $tmp/missing.ini canteen 192.168.1.10:1433 web mysql.stravne-online.cz:3306
$(not_set_up "$tmp/missing.ini" missing)" --settings "$tmp/missing.ini"
  if [ -e /etc/lunvera/lunvera.ini ]; then
    echo "skipped the run without any settings file: /etc/lunvera/lunvera.ini exists on this machine"
  else
    # A program that updates itself makes its file beside itself, where its update keeps it.
    check_start "no settings file" "$tmp/empty" \
      "lunvera.settings: settings file $prefix/bin/lunvera.ini canteen 192.168.1.10:1433 web mysql.stravne-online.cz:3306
$(not_set_up "$prefix/bin/lunvera.ini" missing)"
  fi
  # A file beside the program comes first; with the ICO and both passwords filled in nothing more is said.
  printf '[LogONms]\nICO=60418273\nIP=10.1.1.1\nPassword=c\n[Web]\nHost=given.invalid\nPassword=w\n' >"$prefix/bin/lunvera.ini"
  check_start "beside the program" "$tmp/config" \
    "lunvera.settings: settings file $prefix/bin/lunvera.ini canteen 10.1.1.1:1433 web given.invalid:3306"
  ;;

deb)
  # Built as scripts/package.sh builds it: the program alone, the package's (it never updates itself).
  cmake -S "$source" -B "$tmp/package" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DLUNVERA_PACKAGED=ON \
    >/dev/null
  cmake --build "$tmp/package" -j"$(nproc)" >/dev/null
  cpack --config "$tmp/package/CPackConfig.cmake" -B "$tmp" -G DEB >/dev/null
  debs=("$tmp"/lunvera_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "one package expected: ${debs[*]}"
  deb=${debs[0]}
  dpkg-deb -I "$deb"
  dpkg-deb -c "$deb"
  same "package files" "$(sed 's|^|./usr/|' <<<"$files")" "$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ {print $6}' | sort)"
  same "owners" "root/root" "$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)"
  same "fields" "lunvera $(dpkg --print-architecture) misc" \
    "$(dpkg-deb -f "$deb" Package Architecture Section | sed 's/^[^:]*: //' | paste -sd' ')"
  depends=$(dpkg-deb -f "$deb" Depends)
  names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
  # Each library the program links, found by dpkg-shlibdeps, and the display plugins and translations Qt loads at
  # run time.
  # The fonts the windows' fixed layout is drawn for.
  for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libmariadb3 libsybdb5 libcurl4 libsodium23 \
    qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-extra; do
    grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
  done
  if grep -qE 'gtest|gmock|sqlite' <<<"$names"; then fail "Depends names a test library: $depends"; fi
  # The package's dependencies resolve on this system as "apt-get install" would resolve them.
  apt-get install -s "$deb" >"$tmp/apt.out" 2>&1 || {
    cat "$tmp/apt.out"
    fail "apt-get cannot install the package"
  }
  grep -q '^Inst lunvera ' "$tmp/apt.out" || fail "apt-get would not install lunvera: $(cat "$tmp/apt.out")"
  # Debian's own checks of a package: no error, no warning.
  lintian --fail-on error,warning "$deb" >"$tmp/lintian.out" 2>&1 || {
    cat "$tmp/lintian.out"
    fail "lintian finds errors or warnings"
  }

  # The package's program run by root, with a newer signed release on the update server: it writes nothing into
  # its folder, fetches only the version file (into the cache folder) and starts nothing.
  [ "$(id -u)" -eq 0 ] || fail "the packaged program's update check must run as root (run the tests as root)"
  root=$tmp/root
  dpkg-deb -x "$deb" "$root"
  "$source/tests/check_guides.sh" "$root/usr/share/doc/lunvera" || fail "the package's guides"
  www=$tmp/www/soubory
  mkdir -p "$www" "$tmp/home"
  printf '#!/bin/sh\ntouch "%s"\n' "$tmp/setup-started" >"$www/revivazoz.exe"
  printf 'lunvera\r\nlunvera.exe %s.000\r\n' "$(date -d tomorrow '+%Y-%m-%d %H:%M:%S')" >"$www/revivazoz.ver"
  key=$("$build/tools/sign-tool" keygen "$tmp/update.key")
  "$build/tools/sign-tool" sign "$tmp/update.key" "$www/revivazoz.exe" "$www/revivazoz.ver"
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$tmp/www" >"$tmp/http.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q 'port [0-9]' "$tmp/http.out" && break; sleep 0.1; done
  port=$(sed -nE 's/.*port ([0-9]+).*/\1/p' "$tmp/http.out" | head -n1)
  [ -n "$port" ] || fail "the update server did not start: $(cat "$tmp/http.out")"
  printf '[LogONms]\nICO=60418273\n[Update]\nHost=127.0.0.1:%s\nPublicKey=%s\n' "$port" "$key" >"$tmp/update.ini"
  listing() { (cd "$1" && find . -printf '%p %m %s %T@\n' | sort); }
  before=$(listing "$root")
  for args in "" "--install"; do
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$tmp/home" XDG_CACHE_HOME="$tmp/cache" XDG_STATE_HOME="$tmp/state" \
      QT_QPA_PLATFORM=offscreen "$root/usr/bin/lunvera" check-update --settings "$tmp/update.ini" $args \
      >>"$tmp/update.out" 2>&1 || fail "check-update $args: $(cat "$tmp/update.out")"
  done
  sleep 0.5  # a setup program started in the background would have run by now
  same "update check output" "Je k dispozici nová verze programu.
Program je nainstalován z balíčku: aktualizujte balíček lunvera správcem balíčků.
Kontrola nové verze
Je k dispozici nová verze programu.
Program je nainstalován z balíčku: aktualizujte balíček lunvera správcem balíčků." \
    "$(cat "$tmp/update.out")"
  same "the program's folder after the update checks" "$before" "$(listing "$root")"
  same "the cache folder" "revivazoz.ver
verze.log" "$(ls -A "$tmp/cache/lunvera")"
  same "requests" "GET /soubory/revivazoz.ver
GET /soubory/revivazoz.ver" "$(grep -oE '"GET [^ ]+' "$tmp/http.out" | tr -d '"')"
  [ ! -e "$tmp/setup-started" ] || fail "the setup program was started"
  ;;

program-only)
  # A pkg-config that knows no SQLite, beside GoogleTest and Qt Test made unfindable.
  printf '#!/bin/sh\nfor a in "$@"; do case "$a" in sqlite3*) exit 1;; esac; done\nexec pkg-config "$@"\n' \
    >"$tmp/pkg-config"
  chmod +x "$tmp/pkg-config"
  without=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON
    -DPKG_CONFIG_EXECUTABLE="$tmp/pkg-config")
  # With the tests the missing dependencies are noticed, so this setting does hide them.
  if cmake -S "$source" -B "$tmp/with-tests" -DBUILD_TESTING=ON "${without[@]}" >"$tmp/with.out" 2>&1; then
    fail "a build with tests configured without GoogleTest and SQLite"
  fi
  cmake -S "$source" -B "$tmp/program" -DBUILD_TESTING=OFF "${without[@]}" >"$tmp/program.out" 2>&1 || {
    cat "$tmp/program.out"
    fail "the program alone does not configure without the tests' dependencies"
  }
  same "targets" "documents
lunvera
lunvera_base
lunvera_cli
lunvera_db
lunvera_ops
lunvera_run
lunvera_shell
lunvera_window
sign-tool" "$(cmake --build "$tmp/program" --target help | sed -n 's/^\.\.\. //p' | cut -d' ' -f1 |
    grep -vE '^(all|clean|depend|edit_cache|rebuild_cache|install.*|list_install_components|package.*)$|_autogen|\.(o|i|s)$' |
    sort)"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "ok: $mode"
