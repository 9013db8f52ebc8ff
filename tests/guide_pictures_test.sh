#!/usr/bin/env bash
# scripts/guide-pictures.sh makes, from the Linux program of BUILD, every picture of the Linux program the guides
# show, each cut to its window together with the window manager's frame (the main window's picture is taller than
# its client area by the title bar), and no picture besides.
#   tests/guide_pictures_test.sh SOURCE BUILD
set -uo pipefail
src=$1
build=$2
out=$build/guide-pictures-test
rm -rf "$out"
LUNVERA_BUILD=$build "$src/scripts/guide-pictures.sh" "$out" || { echo "guide-pictures.sh failed" >&2; exit 1; }
faults=0
fault() {
  echo "$*" >&2
  faults=1
}
# The pictures of the Linux program the guides show; the Windows ones come from the Windows build.
expected=$(sed -n 's/.*<img src="\([^"]*\)".*/\1/p' "$src"/docs/prirucka-*.html | grep -v '^windows-' | sort -u)
made=$(cd "$out" && ls -- *.png | sort)
[ "$expected" = "$made" ] ||
  fault "pictures made: $(echo "$made" | tr "\n" " "); the guides show: $(echo "$expected" | tr "\n" " ")"
size() { identify -format '%w %h\n' "$out/$1" 2>/dev/null; }
# Client areas: the main window 532 x 134, a box at least 150 x 60; the frame adds a title bar above.
while read -r picture width height; do
  read -r w h <<<"$(size "$picture")"
  [ -n "$w" ] || { fault "$picture: no picture"; continue; }
  [ "$w" -ge "$width" ] && [ "$h" -ge "$height" ] || fault "$picture: $w x $h, less than $width x $height"
  [ "$w" -le 1024 ] && [ "$h" -le 700 ] || fault "$picture: $w x $h, the whole screen rather than a window"
done <<'SIZES'
main-window.png 532 150
settings-dialog.png 532 200
confirmation-box.png 150 75
error-box.png 300 75
SIZES
[ "$faults" = 0 ] && rm -rf "$out"
exit $faults
