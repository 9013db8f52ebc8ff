#!/usr/bin/env bash
# Starts or stops the sample school's servers for the demo (and for the demo's own test):
#   demo-servers.sh start DIR   fresh DIR: MariaDB web database, TDS canteen database, local update server,
#                               DIR/bin/lunvera with its lunvera.ini pointing at them, DIR/work as working directory
#   demo-servers.sh stop DIR    stops what start started
# Expects the project built in build/. LUNVERA_SAMPLE_TODAY (yyyy-mm-dd) dates the sample school, else today.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUNVERA_BUILD:-$root/build}
[ $# -eq 2 ] || { echo "usage: demo-servers.sh start|stop DIR" >&2; exit 2; }
action=$1
dir=$2
# shellcheck source=../testenv/tds-start.sh
. "$root/testenv/tds-start.sh"

stopAll() {
  [ -d "$dir" ] || return 0
  for f in "$dir/tds.pid" "$dir/http.pid"; do
    if [ -s "$f" ]; then
      kill -TERM "$(cat "$f")" 2>/dev/null || true
      rm -f "$f"
    fi
  done
  [ -d "$dir/mariadb" ] && "$root/testenv/mariadb.sh" stop "$dir/mariadb" >/dev/null || true
}

waitForLine() {  # file pattern: wait up to 20 s for a line matching pattern, print it
  for _ in $(seq 1 400); do
    if grep -m1 -E "$2" "$1" 2>/dev/null; then return 0; fi
    sleep 0.05
  done
  echo "demo-servers.sh: no '$2' in $1:" >&2
  cat "$1" >&2 || true
  return 1
}

start() {
  stopAll
  rm -rf "$dir"
  mkdir -p "$dir/bin" "$dir/work" "$dir/www/soubory"
  dir=$(cd "$dir" && pwd)

  # The sample school, generated for today (or the day asked for).
  "$build/testenv/sample-school" --size small --today "${LUNVERA_SAMPLE_TODAY:-$(date +%F)}" --web "$dir/web.sql" \
    --canteen "$dir/canteen.sql"

  # Web database.
  "$root/testenv/mariadb.sh" start "$dir/mariadb" >/dev/null
  local sock=$dir/mariadb/mysqld.sock webPort
  webPort=$(cat "$dir/mariadb/port")
  mariadb --no-defaults -S "$sock" -uroot --default-character-set=utf8mb4 stravne <"$dir/web.sql"

  # Canteen database.
  cat "$root/testenv/canteen_schema.sql" "$dir/canteen.sql" >"$dir/canteen-init.sql"
  tdsStart "$build/testenv/tds-test-server" "$dir/tds.out" --db "$dir/canteen.sqlite" --database TORAS_RADAZAD_BRELO \
    --user sa --password demo-canteen --log "$dir/canteen.log" --init "$dir/canteen-init.sql"
  echo "$TDS_PID" >"$dir/tds.pid"
  local tdsPort=$TDS_PORT

  # Update server: a newer release with a signed sample setup program that only shows a message.
  local publicKey
  publicKey=$("$build/tools/sign-tool" keygen "$dir/update.key")
  cat >"$dir/www/soubory/revivazoz.exe" <<'SETUP'
#!/bin/sh
# Sample setup program of the demo: it installs nothing.
msg="Ukázkový instalační program: aktualizace by proběhla zde."
if command -v xmessage >/dev/null 2>&1; then xmessage -center "$msg"; else echo "$msg"; fi
SETUP
  printf 'lunvera\r\nlunvera.exe %s.000\r\n' "$(date -d tomorrow '+%Y-%m-%d %H:%M:%S')" >"$dir/www/soubory/revivazoz.ver"
  # The signature binds the setup program to the release line of the version file.
  "$build/tools/sign-tool" sign "$dir/update.key" "$dir/www/soubory/revivazoz.exe" "$dir/www/soubory/revivazoz.ver"
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$dir/www" >"$dir/http.out" 2>&1 &
  echo $! >"$dir/http.pid"
  local httpPort
  httpPort=$(waitForLine "$dir/http.out" 'port [0-9]+' | sed -E 's/.*port ([0-9]+).*/\1/')

  # The program with its settings file.
  cp "$build/lunvera" "$dir/bin/lunvera"
  cat >"$dir/bin/lunvera.ini" <<INI
[LogONms]
ICO=60418273
IP=127.0.0.1
User=sa
Password=demo-canteen
SQLport=$tdsPort
Database=TORAS_RADAZAD_BRELO

[Web]
Host=127.0.0.1
Port=$webPort
User=dazedivEZE
Password=HJBkolider
Database=stravne

[Update]
Host=127.0.0.1:$httpPort
PublicKey=$publicKey
INI
  chmod 600 "$dir/bin/lunvera.ini"
  cat >"$dir/state" <<STATE
WEB_SOCKET=$sock
WEB_PORT=$webPort
TDS_PORT=$tdsPort
HTTP_PORT=$httpPort
STATE
  echo "Sample school ready: web database 127.0.0.1:$webPort, canteen database 127.0.0.1:$tdsPort, update server 127.0.0.1:$httpPort"
}

case $action in
  start) start ;;
  stop) stopAll ;;
  *) echo "usage: demo-servers.sh start|stop DIR" >&2; exit 2 ;;
esac
