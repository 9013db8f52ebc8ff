#!/usr/bin/env bash
# Checks a folder of installed guides: both Czech guides are there, declared and valid UTF-8, and every picture
# and every other file a guide refers to lies beside it. Prints each fault and exits 1 when there is one.
#   tests/check_guides.sh DIR
set -uo pipefail
dir=$1
faults=0
fault() {
  echo "guides in $dir: $*" >&2
  faults=1
}
for guide in prirucka-kancelar.html prirucka-spravce.html; do
  file=$dir/$guide
  [ -f "$file" ] || { fault "no $guide"; continue; }
  grep -q '<meta charset="utf-8">' "$file" || fault "$guide declares no UTF-8"
  iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1 || fault "$guide is not valid UTF-8"
  # Pictures and links to files (not to a place on the same page, not to the web).
  for target in $(grep -oE '(src|href)="[^"#:]+' "$file" | sed 's/^[a-z]*="//' | sort -u); do
    [ -f "$dir/$target" ] || fault "$guide refers to $target, which is not there"
  done
done
exit $faults
