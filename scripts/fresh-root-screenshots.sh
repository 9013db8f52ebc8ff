#!/usr/bin/env bash
# Pictures of every window and dialog of the package's program on a fresh Debian 12: installs the package with
# apt into ROOT (a root made by "debootstrap --variant=minbase bookworm ROOT"; nothing else installed there) and
# runs it there against the sample school's servers, on a virtual display with a window manager of this machine.
#
#   scripts/fresh-root-screenshots.sh ROOT PACKAGE.deb OUTDIR
#
# Needs root (chroot), Xvfb, openbox, xdotool and ImageMagick here, and the project built in build/ (the sample
# servers). Prints the font the layout resolves to in ROOT; the pictures go to OUTDIR.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: fresh-root-screenshots.sh ROOT PACKAGE.deb OUTDIR" >&2; exit 2; }
root=$(realpath "$1")
deb=$(realpath "$2")
out=$(realpath -m "$3")
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
scratch=$(mktemp -d /tmp/lunvera-fresh-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$src/scripts/demo-servers.sh" stop "$scratch/demo" >/dev/null 2>&1 || true
  umount "$root/tmp/.X11-unix" 2>/dev/null || true
  umount "$root/proc" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The package, as an office computer gets it.
mountpoint -q "$root/proc" || mount --bind /proc "$root/proc"
cp "$deb" "$root/tmp/"
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" >"$out/apt.log"
echo "font for the layout: $(chroot "$root" fc-match 'DejaVu Sans Condensed')"

# The display and the window manager; the program in ROOT reaches the display through its socket.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
mkdir -p "$root/tmp/.X11-unix"
mountpoint -q "$root/tmp/.X11-unix" || mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

# The sample school's servers, and the settings file where the README puts it.
"$src/scripts/demo-servers.sh" start "$scratch/demo" >/dev/null
mkdir -p "$root/root/.config/lunvera" "$root/root/skola"
cp "$scratch/demo/bin/lunvera.ini" "$root/root/.config/lunvera/lunvera.ini"
# A settings file whose web server is down, for the error box.
sed 's/^Port=.*/Port=1/' "$scratch/demo/bin/lunvera.ini" >"$root/root/down.ini"

export DISPLAY=$display
shot() { sleep 1.5; import -window root "$out/$1.png"; echo "$out/$1.png"; }
run() {  # starts the program in ROOT with its arguments; waits for its main window
  chroot "$root" env -i HOME=/root DISPLAY="$display" LANG=C.UTF-8 PATH=/usr/bin:/bin sh -c 'cd /root/skola && exec lunvera "$@"' lunvera "$@" &
  pids+=($!)
  for _ in $(seq 100); do
    win=$(xdotool search --name 'Internetové odhlašování' 2>/dev/null | head -n1) && [ -n "$win" ] && break
    sleep 0.2
  done
  sleep 1
}
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }  # in the main window's client area
key() { xdotool key "$1"; }

run
shot 1-main-window
click 452 98 && shot 3-version-check && key Return
sleep 1
click 68 98 && shot 2-settings-dialog && key Escape
sleep 1
click 130 45 && shot 5-confirmation && key Return
shot 6-protocol-viewer && key Escape
click 390 45 && sleep 8 && shot 7-upload-done && key Return
kill "${pids[-1]}" 2>/dev/null || true
sleep 1
run --settings /root/down.ini
click 130 45 && shot 8-error-box && key Return
