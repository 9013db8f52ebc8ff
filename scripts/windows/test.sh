#!/usr/bin/env bash
# The Windows tests, under Wine, when a Windows dependency prefix is at hand (LUNVERA_WIN64_PREFIX, else the one
# deps.sh built, else ../shared/windows/lunvera-win64-prefix-*.tar.xz beside the clone, with deps.sh's TLS layer
# when its FreeTDS lacks TLS); otherwise one line says they were skipped. Run by scripts/test.sh after the Linux tests:
#   scripts/windows/test.sh [LINUX_BUILD]     LINUX_BUILD (default build/) holds the Linux test servers and program
# 1. the Windows build of the shared tests of base/, db/, import and upload, against a MariaDB server and TDS test
#    servers of the Linux build on 127.0.0.1;
# 2. lunvera.com sync of the sample school beside the Linux program's: both databases, the protocol and the
#    statements on both wires must come out the same;
# 3. the setup program installing silently, an update keeping lunvera.ini, the installed program's main window on
#    Xvfb (picture build-win64/windows-main-window.png), its import showing the protocol in Notepad and its upload
#    leaving both databases as the Linux sync of 2. left them, the self-update starting a signed setup program and
#    refusing an unsigned one, the uninstaller;
# 4. the release as an office receives it: the Authenticode signatures of lunvera.exe, lunvera.com, the setup
#    program and the uninstaller (a CA and code-signing certificate made here), the guides with their pictures and
#    the third-party notices in the zip and the installed folder, the Start-menu entry opening the settings file.
# 5. the console: lunvera.com's Czech text read back from a pseudo-terminal; the start of a program whose settings
#    lack the passwords (picture build-win64/windows-not-set-up.png); a release with a wrong signature called so;
# 6. the web connection's TLS through Windows' own certificate check: REQUIRED encrypting without a check,
#    VERIFY_CA and VERIFY_IDENTITY refusing a server whose CA Windows does not trust, and SslCa, which Wine 8
#    cannot take (see the README).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
linuxBuild=$(cd "${1:-$root/build}" && pwd)
# shellcheck source=prefix.sh
. "$here/prefix.sh"

# With a shared archive whose FreeTDS lacks TLS, deps.sh (run by build.sh) builds its TLS layer once.
if [ -z "${LUNVERA_WIN64_PREFIX:-}" ] && ! sharedPrefixArchive >/dev/null && ! windowsPrefix >/dev/null 2>&1; then
  echo "Windows tests skipped: no Windows dependency prefix (set LUNVERA_WIN64_PREFIX to a folder or .tar.xz, or" \
    "run scripts/windows/deps.sh)"
  exit 0
fi

started=$(date +%s)
say() { echo "windows: $* ($(($(date +%s) - started)) s)"; }
"$here/install-packages.sh"

build=$root/build-win64
work=$build/wine-test
rm -rf "$work" && mkdir -p "$work"
pids=()
servers=()
cleanup() {
  set +e
  [ -n "${WINEPREFIX:-}" ] && /usr/lib/wine/wineserver -k 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for dir in "${servers[@]}"; do "$root/scripts/demo-servers.sh" stop "$dir" >/dev/null 2>&1; done
  "$root/testenv/mariadb.sh" stop "$build/testdb/mariadb" >/dev/null 2>&1
  "$root/testenv/mariadb.sh" stop "$work/tls-mariadb" >/dev/null 2>&1
}
trap cleanup EXIT

# --- Build: the program, its folder, zip and setup program, and the test programs ------------------------------
# Signed with a code-signing certificate of a CA made for this run.
signing=$work/codesign
mkdir -p "$signing"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$signing/ca.key" -out "$signing/ca.pem" -days 2 \
  -subj "/CN=lunvera test CA" -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign \
  2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$signing/signer.key" -out "$signing/signer.csr" \
  -subj "/CN=lunvera test publisher" 2>/dev/null
printf 'basicConstraints=CA:false\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' \
  >"$signing/signer.ext"
openssl x509 -req -in "$signing/signer.csr" -CA "$signing/ca.pem" -CAkey "$signing/ca.key" -CAcreateserial \
  -days 2 -extfile "$signing/signer.ext" -out "$signing/signer.pem" 2>/dev/null
LUNVERA_CODESIGN_CERT=$signing/signer.pem LUNVERA_CODESIGN_KEY=$signing/signer.key LUNVERA_WIN64_TESTS=ON \
  LUNVERA_LINUX_BUILD=$linuxBuild "$here/build.sh" "$build" >"$work/build.out"
program=$(grep -m1 '/lunvera$' "$work/build.out")
zip=$(grep -m1 -- '-win64\.zip$' "$work/build.out")
setup=$(grep -m1 -- '-setup\.exe$' "$work/build.out")
prefix=$("$here/deps.sh" | tail -n 1)
say "built $(basename "$setup")"

# --- Wine: a fresh 64-bit prefix, Czech Windows (code page 1250), a virtual display with a window manager -------
# Wine takes the Windows locale from the Unix one; a private copy of cs_CZ.UTF-8 leaves the machine's untouched.
locales=$windowsCache/locale
[ -d "$locales/cs_CZ.UTF-8" ] || { mkdir -p "$locales" && localedef -i cs_CZ -f UTF-8 "$locales/cs_CZ.UTF-8"; }
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine() { LOCPATH=$locales LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8 /usr/lib/wine/wine64 "$@"; }
display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
sleep 1
openbox >/dev/null 2>&1 &
pids+=($!)
wine wineboot -i >/dev/null 2>&1
/usr/lib/wine/wineserver -w
windowsUser=$(ls "$WINEPREFIX/drive_c/users" | grep -vx Public | head -n 1)
profile=$WINEPREFIX/drive_c/users/$windowsUser
say "Wine prefix ready"

failures=()
fail() { failures+=("$*"); echo "windows: FAILED: $*" >&2; }

# --- 1. The shared tests ----------------------------------------------------------------------------------------
"$root/testenv/mariadb.sh" start "$build/testdb/mariadb" >/dev/null
mkdir -p "$work/tmp"
export LUNVERA_WINE_TMP=$work/tmp
export WINEPATH="$prefix/bin;$prefix/lib/mariadb;/usr/lib/gcc/x86_64-w64-mingw32/12-posix;/usr/x86_64-w64-mingw32/lib"
# A read-only folder is a POSIX mode here; on Windows rights are ACLs, which those two tests do not set.
posixOnly=-ChangeImportTest.UnwritableProtocolSendsNothingToTheCanteen:UploadTest.UnwritableWorkingFolderLeavesAResentDinerOnTheWeb
for t in $(cat "$build/windows-tests.txt" | tr ';' ' '); do
  t0=$(date +%s)
  if (cd "$build/tests/windows" && timeout 900 env LOCPATH="$locales" LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8 \
    /usr/lib/wine/wine64 "$t.exe" --gtest_filter="$posixOnly" >"$work/$t.log" 2>&1); then
    echo "windows: $t passed in $(($(date +%s) - t0)) s"
  else
    fail "$t (log: $work/$t.log)"
    grep -E '^\[  FAILED  \]|Failure' "$work/$t.log" | head -n 20 >&2 || true
  fi
done
unset WINEPATH
"$root/testenv/mariadb.sh" stop "$build/testdb/mariadb" >/dev/null
say "shared tests done"

# --- 2. A whole sync of the sample school, Windows beside Linux ----------------------------------------------------
linux=$work/sync-linux
windows=$work/sync-windows
servers+=("$linux" "$windows")
# Every sample school of this run holds the same data, dated to the same day, so their databases compare.
export LUNVERA_SAMPLE_TODAY=${LUNVERA_SAMPLE_TODAY:-$(date +%F)}
for dir in "$linux" "$windows"; do
  LUNVERA_BUILD=$linuxBuild "$root/scripts/demo-servers.sh" start "$dir" >/dev/null
done
syncStart=$(date '+%Y-%m-%d %H:%M:%S')
(cd "$linux/work" && LC_ALL=C.UTF-8 "$linux/bin/lunvera" sync --settings "$linux/bin/lunvera.ini" >"$work/sync-linux.out" 2>&1) ||
  fail "Linux sync (exit $?, $work/sync-linux.out)"
(cd "$windows/work" && wine "$program/lunvera.com" sync --settings "Z:$windows/bin/lunvera.ini" \
  >"$work/sync-windows.out" 2>&1) || fail "Windows sync (exit $?, $work/sync-windows.out)"
syncEnd=$(date '+%Y-%m-%d %H:%M:%S')
# What the run changed, with the time stamps of the two runs (they ran one after the other) made one.
masked() { python3 "$here/mask_times.py" "$syncStart" "$syncEnd"; }
dumpDatabases() { # DIR SIDE FROM TO: the sample school's databases in DIR as $work/SIDE-{web,canteen}.txt, masked
  mariadb-dump --no-defaults -S "$1/mariadb/mysqld.sock" -uroot --skip-dump-date --skip-comments --order-by-primary \
    stravne | python3 "$here/mask_times.py" "$3" "$4" >"$work/$2-web.txt"
  sqlite3 "$1/canteen.sqlite" .dump | python3 "$here/mask_times.py" "$3" "$4" >"$work/$2-canteen.txt"
}
for side in linux windows; do
  dir=$work/sync-$side
  dumpDatabases "$dir" "$side" "$syncStart" "$syncEnd"
  mariadb --no-defaults -S "$dir/mariadb/mysqld.sock" -uroot -N --raw -e "SELECT argument FROM mysql.general_log
    WHERE command_type = 'Query' AND user_host LIKE 'dazedivEZE%' ORDER BY event_time, thread_id" | masked \
    >"$work/$side-web-wire.txt"
  masked <"$dir/canteen.log" >"$work/$side-canteen-wire.txt"
  masked <"$dir/work/izmeny.txt" >"$work/$side-protocol.txt" 2>/dev/null || fail "sync: no protocol from $side"
done
for part in web canteen web-wire canteen-wire protocol; do
  cmp -s "$work/linux-$part.txt" "$work/windows-$part.txt" ||
    fail "sync: $part differs (diff $work/linux-$part.txt $work/windows-$part.txt)"
done
grep -q $'\xe8' "$work/windows-protocol.txt" || fail "sync: no Windows-1250 letter in the protocol"
say "sync compared: web $(wc -l <"$work/windows-web-wire.txt") statements, canteen $(grep -c '^=== batch' \
  "$work/windows-canteen-wire.txt") batches"

# --- 3. Setup program, installed program, self-update, uninstaller -------------------------------------------------
installed=$profile/AppData/Local/Programs/lunvera
menuEntry="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Internetové odhlašování.lnk"
wine "$setup" /S && /usr/lib/wine/wineserver -w || fail "setup /S (exit $?)"
for f in lunvera.exe lunvera.com lunvera.ini uninstall.exe platforms/qwindows.dll translations/qtbase_cs.qm \
  fonts/DejaVuSans.ttf libsybdb-5.dll libiconv-2.dll libmariadb.dll libcurl-4.dll libsodium-23.dll \
  libstdc++-6.dll libwinpthread-1.dll; do
  [ -f "$installed/$f" ] || fail "setup: no $f installed"
done
[ -f "$menuEntry" ] || fail "setup: no Start-menu entry"
menuSettings="${menuEntry%.lnk} – nastavení.lnk"
[ -f "$menuSettings" ] || fail "setup: no Start-menu entry for the settings file"
[ -f "${menuEntry%.lnk} – příručka.lnk" ] || fail "setup: no Start-menu entry for the guide"
menuCheck="${menuEntry%.lnk} – kontrola nastavení.lnk"
[ -f "$menuCheck" ] || fail "setup: no Start-menu entry for the check of the settings"
cmp -s "$program/lunvera.ini" "$installed/lunvera.ini" || fail "setup: the settings file installed is not the shipped one"
# An update keeps the school's settings.
printf '[LogONms]\r\nICO=12345678\r\n' >"$installed/lunvera.ini"
wine "$setup" /S && /usr/lib/wine/wineserver -w || fail "setup /S over an installation (exit $?)"
[ "$(cat "$installed/lunvera.ini")" = "$(printf '[LogONms]\r\nICO=12345678\r\n')" ] || fail "update: lunvera.ini changed"
cp "$windows/bin/lunvera.ini" "$installed/lunvera.ini"
wine "$installed/lunvera.com" --help >/dev/null 2>&1 || fail "installed lunvera.com --help"
say "installed"

# The installed program's window against a sample school of its own, found by its Czech title, and its picture;
# then its import: "Ano" opens the protocol in Notepad, which the program waits for; then its upload. Both
# databases must then hold what the Linux sync of 2. left in its own.
gui=$work/gui
servers+=("$gui")
LUNVERA_BUILD=$linuxBuild "$root/scripts/demo-servers.sh" start "$gui" >/dev/null
cp "$gui/bin/lunvera.ini" "$installed/lunvera.ini"
guiStart=$(date '+%Y-%m-%d %H:%M:%S')
(cd "$gui/work" && wine "$installed/lunvera.exe" >/dev/null 2>&1 &)
windowNamed() { # TITLE: waits up to 30 s for a window with that title (a regular expression), prints its id
  local id
  for _ in $(seq 1 60); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n 1) && [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}
windowGone() { # ID: waits up to 30 s for that window to go
  for _ in $(seq 1 60); do
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    sleep 0.5
  done
  return 1
}
boxOver() { # MAIN: waits up to 30 s for a box over the main window MAIN, prints its id. A box's title is the
  # program's name, which under Wine the main window also bears for a moment after it is made.
  local id
  for _ in $(seq 1 60); do
    id=$(xdotool search --name "^lunvera\$" 2>/dev/null | grep -vx "$1" | head -n 1) && [ -n "$id" ] &&
      { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}
# After the import: Notepad closed, "odeslat data na internet" clicked, its box answered, the program closed, and
# both databases of the window's sample school compared with the Linux sync's.
windowUpload() {
  local notepad box
  notepad=$(windowNamed "^izmeny.txt - ") && xdotool windowactivate --sync "$notepad" key alt+F4
  windowGone "$notepad" || { fail "window import: Notepad did not close"; return; }
  sleep 1
  # The box's title is the program's name ("lunvera"), as with every box of the window.
  xdotool windowactivate --sync "$main" mousemove --window "$main" 390 45 click 1
  if box=$(boxOver "$main"); then
    sleep 1
    import -window root "$build/windows-upload-box.png"
    xdotool windowactivate --sync "$box" key Return
    windowGone "$box" || fail "window upload: its box did not close"
  else
    fail "window upload: no box after 'odeslat data na internet'"
    return
  fi
  xdotool windowactivate --sync "$main" key alt+F4
  windowGone "$main" || { fail "window upload: the program did not close"; return; }
  guiEnd=$(date '+%Y-%m-%d %H:%M:%S')
  # The box says "Přeneseno na server." only when the upload ended well, as its journal line says.
  (cd "$gui/work" && wine "$installed/lunvera.com" journal >"$work/gui-journal.out" 2>&1) || true
  grep -E 'upload.*hotovo' "$work/gui-journal.out" >/dev/null ||
    fail "window upload: no finished upload in the journal ($work/gui-journal.out)"
  dumpDatabases "$gui" window "$guiStart" "$guiEnd"
  for part in web canteen; do
    cmp -s "$work/linux-$part.txt" "$work/window-$part.txt" ||
      fail "window import and upload: $part differs from the Linux sync" \
        "(diff $work/linux-$part.txt $work/window-$part.txt)"
  done
  say "window import and upload compared with the Linux sync: $build/windows-upload-box.png"
}
# The Start-menu entry opens the settings file in Notepad.
# (Wine's start opens a shortcut by its Windows path; by its Unix path it fails to find a handler.)
wine start "C:\\users\\$windowsUser\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\$(basename "$menuSettings")" \
  >/dev/null 2>&1
if notepad=$(windowNamed "^lunvera.ini - "); then
  xdotool windowactivate --sync "$notepad" key alt+F4
  windowGone "$notepad" || fail "Start-menu settings entry: Notepad did not close"
  say "Start-menu settings entry: Notepad showed lunvera.ini"
else
  fail "Start-menu settings entry: Notepad did not show lunvera.ini"
fi
title="Internetové odhlašování - komunikace"
if main=$(windowNamed "^$title\$"); then
  sleep 2
  import -window root "$build/windows-main-window.png"
  say "main window: $build/windows-main-window.png"
  # "načíst změny z internetu" has the focus; the box after the import answers "Ano" to Enter.
  xdotool windowactivate --sync "$main" key space
  # The protocol is written before the box asks whether to show it.
  for _ in $(seq 1 60); do [ -s "$gui/work/izmeny.txt" ] && break; sleep 0.5; done
  sleep 2
  xdotool key Return
  if windowNamed "^izmeny.txt - " >/dev/null; then
    sleep 1
    import -window root "$build/windows-protocol-notepad.png"
    xdotool search --name "^$title\$" >/dev/null || fail "the program did not wait for Notepad"
    grep -q $'\xe8' "$gui/work/izmeny.txt" || fail "window import: no Windows-1250 letter in the protocol"
    say "protocol in Notepad: $build/windows-protocol-notepad.png"
    windowUpload
  else
    fail "window import: Notepad did not show izmeny.txt"
  fi
else
  fail "main window: no window titled '$title'"
fi
/usr/lib/wine/wineserver -k
sleep 1
cp "$windows/bin/lunvera.ini" "$installed/lunvera.ini"

# The self-update: the update server serves this setup program, signed; then with a signature of another file.
www=$windows/www/soubory
cp "$setup" "$www/revivazoz.exe"
"$linuxBuild/tools/sign-tool" sign "$windows/update.key" "$www/revivazoz.exe" "$www/revivazoz.ver"
(cd "$windows/work" && wine "$installed/lunvera.com" check-update --install >"$work/update.out" 2>&1) ||
  fail "check-update --install with a signed setup program (exit $?, $work/update.out)"
found=
for _ in $(seq 1 40); do
  found=$(xdotool search --name "instalace" 2>/dev/null | head -n 1) && [ -n "$found" ] && break
  sleep 0.5
done
[ -n "$found" ] || fail "self-update: the setup program's window did not open"
[ -n "$found" ] && import -window root "$build/windows-setup-started.png"
/usr/lib/wine/wineserver -k
sleep 1
head -c 64 /dev/zero >"$www/revivazoz.exe.sig"
rm -f "$installed/revivazoz.exe"
if (cd "$windows/work" && wine "$installed/lunvera.com" check-update --install >"$work/update-unsigned.out" 2>&1); then
  fail "check-update --install accepted a setup program with a wrong signature"
fi
[ ! -e "$installed/revivazoz.exe" ] || fail "self-update: a refused setup program was left in the program folder"
grep -qF "Stažená nová verze není správně podepsána, proto nebyla nainstalována." "$work/update-unsigned.out" ||
  fail "self-update: a wrong signature is not called so ($work/update-unsigned.out)"
say "self-update checked"

# --- 4. The release as received: signatures, guides, notices -------------------------------------------------
# What a release folder holds for the office: the guides with every picture they show, the copyright and the
# third-party notices naming every DLL shipped.
checkRelease() { # DIR WHAT
  "$root/tests/check_guides.sh" "$1/dokumentace" || fail "$2: the guides"
  local f dll
  for f in copyright.txt THIRD-PARTY-NOTICES.txt; do [ -s "$1/$f" ] || fail "$2: no $f"; done
  # The copyright is written for Windows: it names no Linux path.
  ! grep -q '/usr/' "$1/copyright.txt" || fail "$2: copyright.txt points to a Linux path"
  head -c 3 "$1/THIRD-PARTY-NOTICES.txt" | cmp -s - <(printf '\xef\xbb\xbf') || fail "$2: the notices have no BOM"
  # Each DLL by its path in the folder (platforms\qwindows.dll), or its folder's "*.dll" (plugin\*.dll).
  for dll in $(cd "$1" && find . -name '*.dll' | sed 's|^\./||; s|/|\\|g' | sort); do
    grep -qF -e "$dll" -e "${dll%\\*}\\*.dll" "$1/THIRD-PARTY-NOTICES.txt" || fail "$2: the notices do not name $dll"
  done
  [ ! -e "$1/README.txt" ] || fail "$2: the developers' README is shipped"
}
rm -rf "$work/unzipped" && mkdir -p "$work/unzipped" && unzip -q "$zip" -d "$work/unzipped"
checkRelease "$work/unzipped/lunvera" zip
checkRelease "$installed" "installed folder"
unzip -Z1 "$zip" | grep -E 'dokumentace/|NOTICES|copyright' | sort >"$work/zip-documents.txt"
say "zip documents: $(tr '\n' ' ' <"$work/zip-documents.txt")"
# Authenticode: each of the four files verifies against the test CA; a file changed after signing, or checked
# against another CA, does not.
for f in "$program/lunvera.exe" "$program/lunvera.com" "$setup" "$installed/uninstall.exe"; do
  osslsigncode verify -CAfile "$signing/ca.pem" -in "$f" >"$work/verify.out" 2>&1 ||
    fail "Authenticode: $(basename "$f") does not verify ($(tail -n 3 "$work/verify.out" | tr '\n' ' '))"
done
cp "$program/lunvera.exe" "$work/changed.exe"
printf 'x' | dd of="$work/changed.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
if osslsigncode verify -CAfile "$signing/ca.pem" -in "$work/changed.exe" >/dev/null 2>&1; then
  fail "Authenticode: a file changed after signing verifies"
fi
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$signing/other.key" -out "$signing/other.pem" -days 2 \
  -subj "/CN=another CA" 2>/dev/null
if osslsigncode verify -CAfile "$signing/other.pem" -in "$setup" >/dev/null 2>&1; then
  fail "Authenticode: the setup program verifies against another CA"
fi
say "release checked"

# --- 5. Console, first start ------------------------------------------------------------------------------------
# Czech letters reach a console as characters, not as bytes in the console's code page: lunvera.com in a
# pseudo-terminal, whose Unix side is UTF-8.
rm -f "$work/console.txt"
script -qfec "env LOCPATH=$locales LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8 /usr/lib/wine/wine64 '$installed/lunvera.com' --help" \
  "$work/console.txt" >/dev/null 2>&1 || true
for text in "Použití: lunvera" "načte změny z internetu do jídelny" "číslo verze programu"; do
  grep -aqF "$text" "$work/console.txt" || fail "console: \"$text\" does not read back (see $work/console.txt)"
done
# A whole sync of the sample school of 2. in the pseudo-terminal: its status lines and last box read back too.
script -qfec "cd '$windows/work' && env LOCPATH=$locales LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8 /usr/lib/wine/wine64 '$installed/lunvera.com' sync --settings 'Z:$windows/bin/lunvera.ini'" \
  "$work/console-sync.txt" >/dev/null 2>&1 || true
for text in "noví strávníci" "Přeneseno na server."; do
  grep -aqF "$text" "$work/console-sync.txt" || fail "console: \"$text\" of a sync does not read back (see $work/console-sync.txt)"
done
/usr/lib/wine/wineserver -k || true
sleep 1
# The settings file as the release ships it (passwords still to be filled in): the window says so at start, and
# the box is pictured.
cp "$work/unzipped/lunvera/lunvera.ini" "$installed/lunvera.ini"
(cd "$work" && wine "$installed/lunvera.exe" >/dev/null 2>&1 &)
if main=$(windowNamed "^$title\$") && box=$(boxOver "$main"); then
  sleep 2
  import -window root "$build/windows-not-set-up.png"
  xdotool windowactivate --sync "$box" key Escape
  windowGone "$box" || fail "first start: the box did not close on Escape"
  say "first start: $build/windows-not-set-up.png"
else
  fail "first start: no box for the settings file as shipped"
fi
/usr/lib/wine/wineserver -k || true
sleep 1

# --- 6. TLS through Windows' certificate check ------------------------------------------------------------------
# A login with a wrong password: "Access denied" comes only after the server's certificate passed the check, which
# VERIFY_CA and VERIFY_IDENTITY make before the login. The test CA is in no store Wine trusts (Wine's root store
# is the Linux host's, left as it is).
tlsLogin() { # MODE CA-LINE: prints what the command said
  printf '[LogONms]\r\nICO=60418273\r\nIP=127.0.0.1\r\nSQLport=9\r\nPassword=kanc-heslo-1\r\n[Web]\r\nHost=127.0.0.1\r\nPort=%s\r\nUser=dazedivEZE\r\nPassword=spatne-heslo-2\r\nSslMode=%s\r\n%s\r\n' \
    "$(cat "$tlsServer/port")" "$1" "$2" >"$work/tls.ini"
  (cd "$work" && wine "$installed/lunvera.com" upload --settings "Z:$work/tls.ini" 2>&1 | tr -d '\r') || true
}
tlsExpect() { # WHAT OUTPUT TEXT
  grep -qF "$3" <<<"$2" || fail "TLS: $1: expected \"$3\", got: $(head -n 2 <<<"$2" | tr '\n' ' ')"
}
tlsServer=$work/tls-mariadb
"$root/testenv/mariadb.sh" start "$tlsServer" --tls >/dev/null
denied="Access denied for user 'dazedivEZE'"
refused="TLS/SSL error: Server certificate validation failed"
tlsExpect "REQUIRED checks nothing" "$(tlsLogin REQUIRED "")" "$denied"
tlsExpect "VERIFY_CA, a CA Windows does not trust" "$(tlsLogin VERIFY_CA "")" "$refused"
tlsExpect "VERIFY_IDENTITY, a CA Windows does not trust" "$(tlsLogin VERIFY_IDENTITY "")" "$refused"
# SslCa: Wine 8 refuses the chain engine Connector/C asks for (README); Windows 10 and 11 take it.
sslCa=$(tlsLogin VERIFY_IDENTITY "SslCa=Z:$tlsServer/tls/ca.pem")
if grep -qF "$denied" <<<"$sslCa"; then
  say "TLS: SslCa accepted (this Wine takes Connector/C's chain engine)"
else
  tlsExpect "VERIFY_IDENTITY with SslCa under Wine 8" "$sslCa" "CertCreateCertificateChainEngine failed. Invalid parameter"
fi
"$root/testenv/mariadb.sh" stop "$tlsServer" >/dev/null
/usr/lib/wine/wineserver -k || true
say "TLS through the Windows store checked"

wine "$installed/uninstall.exe" /S && /usr/lib/wine/wineserver -w || fail "uninstall (exit $?)"
sleep 2
/usr/lib/wine/wineserver -w
[ ! -e "$installed/lunvera.exe" ] || fail "uninstall: lunvera.exe is still there"
[ ! -e "$menuEntry" ] || fail "uninstall: the Start-menu entry is still there"
[ ! -e "$menuSettings" ] || fail "uninstall: the Start-menu entry for the settings file is still there"
[ ! -e "$menuCheck" ] || fail "uninstall: the Start-menu entry for the check of the settings is still there"
[ -f "$installed/lunvera.ini" ] || fail "uninstall: the school's lunvera.ini was removed"

say "done"
if [ ${#failures[@]} -gt 0 ]; then
  printf 'windows: %d failed:\n' ${#failures[@]} >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "windows: all passed in $(($(date +%s) - started)) s"
