#!/usr/bin/env bash
# Renders the PNG icons and the Windows .ico from dist/lunvera.svg after the drawing changed; they are kept in the
# repository so that a build needs no renderer. Uses rsvg-convert (Debian package librsvg2-bin), installed when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v rsvg-convert >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y -qq librsvg2-bin >/dev/null
fi
for size in 48 128; do
  rsvg-convert -w "$size" -h "$size" dist/lunvera.svg -o "dist/lunvera-$size.png"
done
# The Windows icon (program file, Start menu, setup program): the sizes Windows asks for, in one .ico.
for size in 16 32 48 256; do
  rsvg-convert -w "$size" -h "$size" dist/lunvera.svg -o "dist/windows/lunvera-$size.tmp.png"
done
convert dist/windows/lunvera-{16,32,48,256}.tmp.png dist/windows/lunvera.ico
rm -f dist/windows/lunvera-*.tmp.png
