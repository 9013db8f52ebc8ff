#!/usr/bin/env bash
# Shows what the demo's sample school holds now: the web tables and the canteen views. Run it before and after
# pressing a button to see the data move.
#   ./scripts/demo-show.sh [web|canteen]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/demo-run
[ -f "$dir/state" ] || { echo "The demo is not running (start ./scripts/demo.sh first)." >&2; exit 1; }
# shellcheck disable=SC1091
. "$dir/state"
what=${1:-all}

if [ "$what" = all ] || [ "$what" = web ]; then
  echo "===== web database (MariaDB, stravne) ====="
  for t in skola zmeny zaci prehled objed uhrady jidelnicek; do
    echo "--- $t"
    mariadb --no-defaults -S "$WEB_SOCKET" -uroot --default-character-set=utf8mb4 --table stravne \
      -e "SELECT * FROM $t ORDER BY 1,2 LIMIT 40"
  done
fi
if [ "$what" = all ] || [ "$what" = canteen ]; then
  echo "===== canteen database (TDS test server) ====="
  for t in kqzaci kqprehled kqobjed kquhrady kqjidelnicek kqzmeny; do
    echo "--- dba.$t"
    echo "select * from dba.$t" | TDSVER=7.4 bsqldb -S "127.0.0.1:$TDS_PORT" -U sa -P demo-canteen \
      -D TORAS_RADAZAD_BRELO -q -t '|' 2>&1 || true
  done
fi
