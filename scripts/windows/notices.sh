#!/usr/bin/env bash
# Writes the third-party notices of the Windows program folder: dist/windows/third-party-notices.txt (the
# components, their versions and sources), then the copyright and licence file of each component as Debian ships
# it for the same source, then the full texts of the licences those files name. UTF-8 with a byte order mark and
# CR LF, so that Notepad on any Windows shows it right.
#
#   scripts/windows/notices.sh OUT_FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$1

# component title | Debian package whose copyright file covers it
components=(
  "Qt 6.4.2 (qtbase)|libqt6core6"
  "Qt 6.4.2 translations (qttranslations)|qt6-translations-l10n"
  "MariaDB Connector/C (the mariadb source)|libmariadb3"
  "FreeTDS|freetds-common"
  "OpenSSL|libssl3"
  "libcurl|libcurl4"
  "libsodium|libsodium23"
  "MinGW-w64 runtime: GCC's libgcc and libstdc++|gcc-mingw-w64-base"
  "MinGW-w64 runtime: winpthreads (the mingw-w64 source)|mingw-w64-common"
  "NSIS (the setup program's and the uninstaller's own code)|nsis"
  "DejaVu fonts|fonts-dejavu-core"
)
# The licences the files above refer to for the parts that are shipped.
licences=(Apache-2.0 CC0-1.0 GPL-2 GPL-3 LGPL-2 LGPL-2.1 LGPL-3)

missing=()
for c in "${components[@]}"; do [ -f "/usr/share/doc/${c#*|}/copyright" ] || missing+=("${c#*|}"); done
for l in "${licences[@]}"; do [ -f "/usr/share/common-licenses/$l" ] || missing+=("common-licenses/$l"); done
[ ${#missing[@]} -eq 0 ] || { echo "notices.sh: no copyright file of: ${missing[*]}" >&2; exit 1; }

rule() { printf '%s\n' "$(printf '=%.0s' $(seq 1 100))"; }
{
  printf '\xef\xbb\xbf'
  cat "$root/dist/windows/third-party-notices.txt"
  printf '\n\nPart 2: copyright and licence of each component\n'
  printf -- '-----------------------------------------------\n'
  printf 'As Debian records them for the source of the same version; /usr/share/common-licenses/NAME stands for\n'
  printf 'the licence NAME of part 3.\n'
  for c in "${components[@]}"; do
    printf '\n'
    rule
    printf '%s\n' "${c%|*}"
    rule
    cat "/usr/share/doc/${c#*|}/copyright"
  done
  printf '\n\nPart 3: the licences\n'
  printf -- '--------------------\n'
  for l in "${licences[@]}"; do
    printf '\n'
    rule
    printf '%s\n' "$l"
    rule
    cat "/usr/share/common-licenses/$l"
  done
} | sed 's/\r$//; s/$/\r/' >"$out"
