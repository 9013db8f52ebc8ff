#!/usr/bin/env bash
# Takes a picture of the program as a person sees it: the built program runs on a virtual X display (Xvfb) in a
# scratch folder with the shipped lunvera.ini beside it, and ImageMagick's `import` captures its window.
#
#   scripts/screenshot.sh OUT.png [--settings|--confirm|--error]
#
#   (no option)  the main window right after start-up.
#   --settings   the settings dialog: a throwaway MariaDB server (testenv/mariadb.sh) with a sample row of the
#                school is started, the web connection is pointed at it through the scratch lunvera.ini, and a
#                click on "nastavení" is sent through the X test extension.
#   --confirm    the confirmation box "Změny zapsány. Zobrazit protokol?" with its "Ano" and "Ne": the sample
#                school's servers (scripts/demo-servers.sh) are started and "načíst změny z internetu" is clicked.
#   --error      an error box with its Czech hint: the web connection points at a loopback port where nothing
#                listens and "načíst změny z internetu" is clicked.
#
# The program is taken from $LUNVERA_PROGRAM, else from build/lunvera or the newest build*/lunvera of the work tree.
# There is no window manager on the virtual display, so the pictures show the client areas without the title bar
# and frame that a desktop would draw (the settings dialog draws its own title bar).
set -euo pipefail

die() { echo "screenshot.sh: $*" >&2; exit 1; }

[ $# -ge 1 ] || die "usage: screenshot.sh OUT.png [--settings|--confirm|--error]"
OUT=$(realpath -m "$1")
MODE=${2:-main}
case $MODE in main | --settings | --confirm | --error) ;; *) die "unknown option $MODE" ;; esac

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PROGRAM=${LUNVERA_PROGRAM:-}
if [ -z "$PROGRAM" ]; then
  if [ -x "$ROOT/build/lunvera" ]; then
    PROGRAM=$ROOT/build/lunvera
  else
    PROGRAM=$(ls -t "$ROOT"/build*/lunvera 2>/dev/null | head -1 || true)
  fi
fi
[ -n "$PROGRAM" ] && [ -x "$PROGRAM" ] || die "no built program (build the target lunvera or set LUNVERA_PROGRAM)"
command -v xvfb-run >/dev/null || die "xvfb-run is missing"
command -v import >/dev/null || die "ImageMagick's import is missing"

SCRATCH=$(mktemp -d /tmp/lunvera-shot.XXXXXX)
DB=$SCRATCH/db
DEMO=$SCRATCH/demo
cleanup() {
  [ -d "$DB" ] && "$ROOT/testenv/mariadb.sh" stop "$DB" >/dev/null 2>&1 || true
  [ -d "$DEMO" ] && "$ROOT/scripts/demo-servers.sh" stop "$DEMO" >/dev/null 2>&1 || true
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

# The program and its settings file lie in BIN; it runs in WORK.
BIN=$SCRATCH
WORK=$SCRATCH
cp "$PROGRAM" "$SCRATCH/lunvera"
cp "$ROOT/app/lunvera.ini" "$SCRATCH/lunvera.ini"

if [ "$MODE" = --settings ]; then
  "$ROOT/testenv/mariadb.sh" start "$DB" >/dev/null || die "the MariaDB server did not start"
  PORT=$(cat "$DB/port")
  mariadb --no-defaults --protocol=socket -S "$DB/mysqld.sock" -uroot stravne -e "
    DELETE FROM skola WHERE ICO='60418273';
    INSERT INTO skola (ICO, poslzmena, precteno, ZAPSANO, STOP_OD, STOP_DO, VYLUKA_OD, VYLUKA_DO)
    VALUES ('60418273', '2016-01-04 07:05:09', '2016-01-04 07:30:00', '2016-01-04 07:31:12', '08:00', '13:30',
            '2016-02-01', '2016-02-05');"
  # The shipped file with the web connection pointed at the throwaway server.
  {
    printf '[LogONms]\r\nICO=60418273\r\nPassword=Kpt#5093\r\n\r\n'
    printf '[Web]\r\nHost=127.0.0.1\r\nPort=%s\r\nPassword=HJBkolider\r\nCompress=0\r\n' "$PORT"
  } >"$SCRATCH/lunvera.ini"
elif [ "$MODE" = --confirm ]; then
  LUNVERA_BUILD=$(dirname "$(realpath "$PROGRAM")") "$ROOT/scripts/demo-servers.sh" start "$DEMO" >/dev/null ||
    die "the sample school's servers did not start"
  BIN=$DEMO/bin
  WORK=$DEMO/work
elif [ "$MODE" = --error ]; then
  # A loopback port on which nothing listens: bound for a moment to find it, then closed.
  PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  {
    printf '[LogONms]\r\nICO=60418273\r\nPassword=Kpt#5093\r\n\r\n'
    printf '[Web]\r\nHost=127.0.0.1\r\nPort=%s\r\nPassword=HJBkolider\r\n' "$PORT"
  } >"$SCRATCH/lunvera.ini"
fi

# Runs inside the virtual display: start the program, wait for its main window, optionally click, capture.
cat >"$SCRATCH/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -euo pipefail
BIN=$1
cd "$2"
MODE=$3
OUT=$4
"$BIN/lunvera" >program.log 2>&1 &
PID=$!
trap 'kill $PID 2>/dev/null || true' EXIT

# "0x200006 "title": ("lunvera" "lunvera")  532x134+245+316  +245+316" -> id, or geometry
windowLine() { xwininfo -root -tree | grep -F '("lunvera" "lunvera")' | grep -F "$1" | head -1; }
for _ in $(seq 1 100); do
  LINE=$(windowLine "komunikace" || true)
  [ -n "$LINE" ] && break
  sleep 0.1
done
[ -n "$LINE" ] || { echo "the main window did not appear" >&2; cat program.log >&2; exit 1; }
sleep 1  # first paint
TARGET=$(awk '{print $1}' <<<"$LINE")

if [ "$MODE" != main ]; then
  # Absolute position of the main window, then a click in the middle of Button3 (25, 78, 86 x 41) or of Button1
  # (25, 25, 210 x 41).
  read -r X Y < <(awk '{print $NF}' <<<"$LINE" | sed 's/^+//; s/+/ /')
  if [ "$MODE" = --settings ]; then
    CLICK_X=$((X + 25 + 43)) CLICK_Y=$((Y + 78 + 20))
  else
    CLICK_X=$((X + 25 + 105)) CLICK_Y=$((Y + 25 + 20))
  fi
  python3 - "$CLICK_X" "$CLICK_Y" <<'PY'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
xtst.XTestFakeMotionEvent(display, -1, int(sys.argv[1]), int(sys.argv[2]), 0)
x11.XFlush(display)
time.sleep(0.2)
xtst.XTestFakeButtonEvent(display, 1, 1, 0)
xtst.XTestFakeButtonEvent(display, 1, 0, 0)
x11.XFlush(display)
PY
  # The settings dialog is the program's other window; a message box is titled "lunvera".
  if [ "$MODE" = --settings ]; then
    PICK=(-vF komunikace)
  else
    PICK=(-E '^[[:space:]]*0x[0-9a-f]+ "lunvera":')
  fi
  TARGET=""
  for _ in $(seq 1 300); do
    # The newest mapped window of the program that fits.
    for id in $(xwininfo -root -children | grep -F '("lunvera" "lunvera")' | grep "${PICK[@]}" | awk '{print $1}'); do
      xwininfo -id "$id" | grep -q 'IsViewable' && TARGET=$id
    done
    [ -n "$TARGET" ] && break
    sleep 0.1
  done
  [ -n "$TARGET" ] || { echo "the window to take did not appear" >&2; cat program.log >&2; exit 1; }
  sleep 1
fi
import -window "$TARGET" "$OUT"
INSIDE
chmod +x "$SCRATCH/inside.sh"

xvfb-run -a -s "-screen 0 1024x768x24" "$SCRATCH/inside.sh" "$BIN" "$WORK" "$MODE" "$OUT"
echo "wrote $OUT"
