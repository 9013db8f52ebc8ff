#!/usr/bin/env bash
# Makes the pictures the Czech guides show from the program as it is built, each cropped to the window or box it
# shows with the frame a desktop draws around it: the program runs on a virtual display (Xvfb) with a window
# manager (openbox) against the sample school's servers (scripts/demo-servers.sh), xdotool clicks its buttons and
# ImageMagick cuts each window out of the screen.
#
#   scripts/guide-pictures.sh [--windows] [--note[=NOTEDIR]] [OUTDIR]
#
#   OUTDIR      where the pictures go; docs/ by default. Always: main-window.png, settings-dialog.png,
#               confirmation-box.png, error-box.png (the Linux program of build/, or of $LUNVERA_BUILD).
#   --windows   also windows-setup.png (the setup program's first page), windows-main-window.png and
#               windows-protocol-notepad.png (the protocol in Notepad): the setup program of the Windows build
#               (dist/windows/lunvera-*-setup.exe, made by scripts/windows/build.sh) installed under Wine in a
#               fresh prefix in a scratch folder, on the same display.
#   --note      also, in NOTEDIR (default build/note-pictures/, outside docs/), for each system done: the boxes and
#               the main window's status line after a refused and after a finished upload, while connecting to a
#               silent canteen server and while waiting for it, the error box for it, the first-start box (on
#               Linux also without any settings file) and the version check's box when the update server cannot
#               be reached (linux-*.png, windows-*.png). Not guide pictures: they show what the program says at
#               those moments.
#
# On Linux the program runs in a private mount namespace (when the script runs as root) in which a scratch folder
# is /home, so that its settings file is /home/kancelar/.config/lunvera/lunvera.ini, as an office's would be, and the
# error box shows no temporary path. The web database's and canteen server's addresses in the boxes are
# 127.0.0.1 with the default ports 3306 and 1433 where those are free.
set -euo pipefail

die() { echo "guide-pictures.sh: $*" >&2; exit 1; }

windows=
note=
out=
for arg in "$@"; do
  case $arg in
    --windows) windows=yes ;;
    --note) note=default ;;
    --note=*) note=${arg#--note=} ;;
    -*) die "unknown option $arg (usage: guide-pictures.sh [--windows] [--note[=NOTEDIR]] [OUTDIR])" ;;
    *) [ -z "$out" ] || die "one OUTDIR only"; out=$arg ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${out:-$root/docs}")
build=$(realpath -m "${LUNVERA_BUILD:-$root/build}")
for f in lunvera testenv/sample-school testenv/tds-test-server tools/sign-tool; do
  [ -x "$build/$f" ] || die "no $build/$f: build the targets lunvera sample-school tds-test-server sign-tool"
done
for tool in Xvfb openbox xdotool xwininfo import convert python3; do
  command -v "$tool" >/dev/null || die "$tool is missing"
done
setup=
if [ -n "$windows" ]; then
  setup=$(ls -t "$root"/dist/windows/lunvera-*-setup.exe 2>/dev/null | head -n 1 || true)
  [ -n "$setup" ] || die "no dist/windows/lunvera-*-setup.exe: run scripts/windows/build.sh"
  [ -x /usr/lib/wine/wine64 ] || die "Wine (wine64) is missing"
fi
[ "$note" != default ] || note=$build/note-pictures
[ -z "$note" ] || { note=$(realpath -m "$note"); mkdir -p "$note"; }
mkdir -p "$out"

started=$(date +%s)
say() { echo "guide-pictures: $* ($(($(date +%s) - started)) s)"; }

scratch=$(mktemp -d /tmp/lunvera-pictures.XXXXXX)
pids=()
winePrefix=  # the scratch Wine prefix, once made
cleanup() {
  set +e
  [ -n "$winePrefix" ] && WINEPREFIX=$winePrefix /usr/lib/wine/wineserver -k 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  "$root/scripts/demo-servers.sh" stop "$scratch/demo" >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT

# --- The display and the window manager -----------------------------------------------------------------------------
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 1 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || die "Xvfb did not start"
DISPLAY=:$(head -n 1 "$scratch/display")
export DISPLAY
openbox >"$scratch/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# A loopback port: the given one when nothing listens on it, else one the system picks; closed when it is used.
closedPort() {
  python3 - "$1" <<'PY'
import socket, sys
s = socket.socket()
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
PY
}
# A canteen server that takes the connection and never answers; prints its port.
python3 -u - >"$scratch/silent.out" 2>&1 <<'PY' &
import socket
s = socket.socket()
try:
    s.bind(("127.0.0.1", 1433))
except OSError:
    s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1])
held = []
while True:
    held.append(s.accept()[0])
PY
pids+=($!)
for _ in $(seq 1 50); do [ -s "$scratch/silent.out" ] && break; sleep 0.1; done
silentPort=$(head -n 1 "$scratch/silent.out")
webClosed=$(closedPort 3306)
updateClosed=$(closedPort 8443)

# Settings files derived from the sample school's (ASCII, so both systems read them alike).
setKey() { # FILE SECTION KEY VALUE: sets KEY in SECTION (added at the section's end when missing)
  python3 - "$@" <<'PY'
import sys
path, section, key, value = sys.argv[1:]
lines = open(path, encoding="latin-1").read().replace("\r\n", "\n").split("\n")
out, inside, done = [], False, False
for line in lines:
    if line.startswith("["):
        if inside and not done:
            while out and out[-1] == "":
                out.pop()
            out.append(f"{key}={value}")
            out.append("")
            done = True
        inside = line.strip() == f"[{section}]"
    elif inside and line.split("=", 1)[0] == key:
        line, done = f"{key}={value}", True
    out.append(line)
if not done:
    out += [f"[{section}]", f"{key}={value}"] if not inside else [f"{key}={value}"]
open(path, "w", encoding="latin-1", newline="").write("\r\n".join(out).rstrip("\r\n") + "\r\n")
PY
}
mkdir -p "$scratch/ini"
freshSchool() { # the sample school's servers afresh (each system's run changes both databases) and its settings
  "$root/scripts/demo-servers.sh" stop "$scratch/demo" >/dev/null 2>&1 || true
  LUNVERA_BUILD=$build "$root/scripts/demo-servers.sh" start "$scratch/demo" >/dev/null ||
    die "the sample school's servers did not start"
  cp "$scratch/demo/bin/lunvera.ini" "$scratch/ini/good.ini"
  cp "$scratch/ini/good.ini" "$scratch/ini/web-down.ini"
  setKey "$scratch/ini/web-down.ini" Web Port "$webClosed"
  cp "$scratch/ini/good.ini" "$scratch/ini/silent-canteen.ini"
  setKey "$scratch/ini/silent-canteen.ini" LogONms SQLport "$silentPort"
  setKey "$scratch/ini/silent-canteen.ini" LogONms ConnectTimeout 8
  setKey "$scratch/ini/silent-canteen.ini" LogONms StatementTimeout 8
  cp "$scratch/ini/good.ini" "$scratch/ini/update-down.ini"
  setKey "$scratch/ini/update-down.ini" Update Host "127.0.0.1:$updateClosed"
  say "the sample school's servers ready"
}

# --- Finding, clicking and taking windows ---------------------------------------------------------------------------
mainTitle="Internetové odhlašování - komunikace"
rootId=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')

visibleWindows() { xdotool search --onlyvisible --name '.' 2>/dev/null | sort -u || true; }
windowNamed() { # REGEX [SECONDS]: waits for a visible window with that title, prints its id
  local id
  for _ in $(seq 1 $((${2:-30} * 5))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
newWindow() { # BEFORE [SECONDS]: waits for a visible window not in the list BEFORE (ids, one a line), prints it
  local id
  for _ in $(seq 1 $((${2:-30} * 5))); do
    id=$(comm -13 <(echo "$1") <(visibleWindows) | tail -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
windowGone() { # ID: waits up to 30 s for that window to go
  for _ in $(seq 1 150); do
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.2
  done
  return 1
}
frameOf() { # ID: the top-level window that holds it (the window manager's frame)
  local id=$1 parent
  while :; do
    parent=$(xwininfo -id "$id" -children | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [ -z "$parent" ] || [ "$((parent))" -eq "$((rootId))" ] && break
    id=$parent
  done
  echo "$id"
}
shot() { # ID FILE [SETTLE]: the window with its frame, after SETTLE seconds (default 1.5) for it to paint
  local frame geometry
  sleep "${3:-1.5}"
  frame=$(frameOf "$1")
  geometry=$(xwininfo -id "$frame" | awk '
    /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF}
    END {if (x < 0) {w += x; x = 0} if (y < 0) {h += y; y = 0} printf "%dx%d+%d+%d", w, h, x, y}')
  import -window root -crop "$geometry" +repage "$scratch/shot.png"
  # Small and the same for the same screen: no metadata, no time chunk, a palette of the colours it has.
  convert "$scratch/shot.png" -strip -define png:exclude-chunks=date,time -colors 256 +dither "PNG8:$2"
  say "$2 ($geometry)"
}
click() { # ID X Y, in the window's client area, once the window has the focus and a box before it has gone
  sleep 0.5
  xdotool windowactivate --sync "$1" 2>/dev/null || true
  xdotool mousemove --window "$1" "$2" "$3" sleep 0.2 click 1
}
# The main window's buttons: Button1 import, Button2 upload, Button3 settings, Button4 version check.
clickImport() { click "$main" 130 45; }
clickUpload() { click "$main" 390 45; }
clickSettings() { click "$main" 68 98; }
clickUpdate() { click "$main" 452 98; }
key() { xdotool windowactivate --sync "$1" key "$2" 2>/dev/null || xdotool key "$2"; }  # ID KEY
boxAfter() { # BEFORE ACTION...: runs ACTION, waits for the window it opens, prints its id
  local before=$1 id
  shift
  "$@"
  id=$(newWindow "$before" "${BOX_WAIT:-30}") || { echo "no window after $*" >&2; return 1; }
  echo "$id"
}

# --- The program on either system --------------------------------------------------------------------------------
# Linux: the office's home folder holds the program (a copy of its own in "lunvera"), the settings file where a
# packaged program looks for it and the working folder "skola".
office=$scratch/home/kancelar
mkdir -p "$office/.config/lunvera" "$office/skola" "$office/lunvera"
cp "$build/lunvera" "$office/lunvera/lunvera"
privateHome=
if [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; then privateHome=yes; fi

programPid=
startProgram() { # INI|none: the program of $system with that settings file; sets main to its main window
  if [ "$system" = linux ]; then
    rm -f "$office/.config/lunvera/lunvera.ini"
    if [ "$1" != none ]; then
      cp "$1" "$office/.config/lunvera/lunvera.ini"
      chmod 600 "$office/.config/lunvera/lunvera.ini"
    fi
    if [ -n "$privateHome" ]; then
      unshare -m --propagation private sh -c 'mount --bind "$1" /home && cd /home/kancelar/skola &&
        exec env HOME=/home/kancelar XDG_CONFIG_HOME= /home/kancelar/lunvera/lunvera' sh "$scratch/home" \
        >>"$scratch/linux.log" 2>&1 &
    else
      (cd "$office/skola" && exec env HOME="$office" XDG_CONFIG_HOME= "$office/lunvera/lunvera") \
        >>"$scratch/linux.log" 2>&1 &
    fi
  else
    cp "$1" "$installed/lunvera.ini"
    (cd "$winWork" && wine "$installed/lunvera.exe") >>"$scratch/windows.log" 2>&1 &
  fi
  programPid=$!
  pids+=("$programPid")
  disown "$programPid"  # ended on purpose: no notice from the shell
  main=$(windowNamed "^$mainTitle\$" 60) ||
    { cat "$scratch/$system.log" >&2; die "the $system main window did not appear"; }
  sleep 1
}
stopProgram() {
  if [ "$system" = linux ]; then
    kill "$programPid" 2>/dev/null || true
  else
    /usr/lib/wine/wineserver -k 2>/dev/null || true
  fi
  windowGone "$main" || true
  sleep 0.5
}

# Every picture of one system ($system: linux or windows); the note's are named after the system.
pictures() {
  local before box dialog notepad n=$note/$system
  # An office's morning: the window, the settings, an upload refused while changes wait on the web, the import
  # with its question and its protocol, the upload.
  startProgram "$scratch/ini/good.ini"
  before=$(visibleWindows)
  if [ "$system" = linux ]; then
    shot "$main" "$out/main-window.png"
    dialog=$(boxAfter "$before" clickSettings)
    shot "$dialog" "$out/settings-dialog.png"
    key "$dialog" Escape
    windowGone "$dialog"
  else
    shot "$main" "$out/windows-main-window.png" 2
  fi
  if [ -n "$note" ]; then
    box=$(boxAfter "$before" clickUpload)
    shot "$box" "$n-upload-refused-box.png"
    key "$box" Return
    windowGone "$box"
    shot "$main" "$n-upload-refused-status.png"
  fi
  box=$(boxAfter "$before" clickImport)
  if [ "$system" = linux ]; then
    shot "$box" "$out/confirmation-box.png"
    key "$box" Escape  # "Ne": the Linux protocol window is not a picture of the guides
    windowGone "$box"
  else
    sleep 1
    key "$box" Return  # "Ano": the protocol in Notepad, which the program waits for
    notepad=$(windowNamed '^izmeny.txt - ' 60) || die "Notepad did not show the protocol"
    shot "$notepad" "$out/windows-protocol-notepad.png" 3
    key "$notepad" alt+F4
    windowGone "$notepad"
    sleep 1
  fi
  if [ -n "$note" ]; then
    box=$(BOX_WAIT=300 boxAfter "$before" clickUpload)
    shot "$box" "$n-upload-done-box.png"
    key "$box" Return
    windowGone "$box"
    shot "$main" "$n-upload-done-status.png"
  fi
  stopProgram

  # The error box: the web database is not running (nothing listens on its port).
  if [ "$system" = linux ]; then
    startProgram "$scratch/ini/web-down.ini"
    before=$(visibleWindows)
    box=$(boxAfter "$before" clickImport)
    shot "$box" "$out/error-box.png"
    key "$box" Return
    stopProgram
  fi

  [ -n "$note" ] || return 0
  # A canteen server that does not answer: the status line while the upload connects and waits, then its box.
  startProgram "$scratch/ini/silent-canteen.ini"
  before=$(visibleWindows)
  clickUpload
  shot "$main" "$n-silent-canteen-connecting-status.png" 1
  shot "$main" "$n-silent-canteen-waiting-status.png" 3
  box=$(newWindow "$before" 60) || die "no box for the silent canteen server"
  shot "$box" "$n-silent-canteen-box.png"
  key "$box" Return
  stopProgram

  # The first start with the shipped settings file's gaps.
  before=$(visibleWindows)
  startProgram "$scratch/ini/first-start-$system.ini"
  box=$(newWindow "$(printf '%s\n%s\n' "$before" "$main" | sort -u)" 30) || die "no first-start box"
  shot "$box" "$n-first-start-box.png"
  stopProgram
  if [ "$system" = linux ]; then
    # A package installs no settings file: the first start finds none.
    before=$(visibleWindows)
    startProgram none
    box=$(newWindow "$(printf '%s\n%s\n' "$before" "$main" | sort -u)" 30) || die "no first-start box"
    shot "$box" "$n-first-start-no-file-box.png"
    stopProgram
  fi

  # The version check when the update server cannot be reached.
  startProgram "$scratch/ini/update-down.ini"
  clickUpdate
  box=$(windowNamed '^Stravné$' 60) || die "no box of the version check"
  shot "$box" "$n-update-connection-error-box.png"
  key "$box" Return
  stopProgram
}

system=linux
freshSchool
cp "$root/dist/lunvera.ini.example" "$scratch/ini/first-start-linux.ini"
pictures
say "Linux pictures done"

[ -n "$windows" ] || exit 0
# --- Windows: the setup program and the installed program under Wine ---------------------------------------------
# Wine takes the Windows locale (Czech, code page 1250) from the Unix one: a private copy of cs_CZ.UTF-8.
locales=${LUNVERA_WIN64_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lunvera/win64}/locale
if [ ! -d "$locales/cs_CZ.UTF-8" ]; then
  locales=$scratch/locale
  mkdir -p "$locales" && localedef -i cs_CZ -f UTF-8 "$locales/cs_CZ.UTF-8"
fi
# A fresh prefix in the scratch folder; the Windows account is named as an office's would be.
winePrefix=$scratch/wine
export WINEPREFIX=$winePrefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine() {
  USER=kancelar LOGNAME=kancelar LOCPATH=$locales LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8 /usr/lib/wine/wine64 "$@"
}
wine wineboot -i >/dev/null 2>&1
/usr/lib/wine/wineserver -w
windowsUser=$(ls "$WINEPREFIX/drive_c/users" | grep -vx Public | head -n 1)
installed=$WINEPREFIX/drive_c/users/$windowsUser/AppData/Local/Programs/lunvera
winWork=$scratch/wskola
mkdir -p "$winWork"
say "Wine prefix ready (account $windowsUser)"

# The setup program's first page, then the installation as the guide for the IT person describes it.
(wine "$setup" >>"$scratch/windows.log" 2>&1 &)
page=$(windowNamed 'instalace' 60) || die "the setup program's window did not appear"
shot "$page" "$out/windows-setup.png" 3
/usr/lib/wine/wineserver -k
sleep 1
wine "$setup" /S >>"$scratch/windows.log" 2>&1 || die "the setup program failed"
/usr/lib/wine/wineserver -w
[ -f "$installed/lunvera.exe" ] || die "the setup program installed no $installed/lunvera.exe"
cp "$installed/lunvera.ini" "$scratch/ini/first-start-windows.ini"

system=windows
freshSchool
pictures
say "Windows pictures done"
