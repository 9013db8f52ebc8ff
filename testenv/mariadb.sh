#!/usr/bin/env bash
# Throwaway MariaDB server for tests and demos; everything it writes stays inside DIR.
#
#   mariadb.sh start DIR [--tls[=NAMES]]
#                          start (or report) the server of DIR: data in DIR/data, socket DIR/mysqld.sock,
#                          TCP on 127.0.0.1 at the port written to DIR/port, pid in DIR/pid, log in DIR/error.log.
#                          On the first start the web schema is loaded into database "stravne" and the web
#                          user is created with all rights on `stravne%`.*.
#                          --tls: the server offers TLS. At the start a fresh test CA (DIR/tls/ca.pem) signs a
#                          server certificate for NAMES (subjectAltName entries, default
#                          "IP:127.0.0.1,DNS:localhost"); clients verify the server with DIR/tls/ca.pem. Keys and
#                          certificates are made by openssl in DIR at every start and never leave it.
#   mariadb.sh stop DIR    stop the server of DIR and wait until it has ended.
#
# The server keeps its default limits (max_allowed_packet 16 MiB); a test that needs another limit sets it on a
# server of its own (tests/support/scoped_mariadb.h).
# Root logs in without a password over the socket and 127.0.0.1 (loopback only, throwaway data).
# The general query log goes to the table mysql.general_log (emptied at every start), so tests can read
# exactly what a connection sent.
set -u

WEB_USER=dazedivEZE
WEB_PASSWORD=HJBkolider
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SCHEMA=$HERE/web_schema.sql

die() { echo "mariadb.sh: $*" >&2; exit 1; }

usage() { die "usage: mariadb.sh start DIR [--tls[=NAMES]] | stop DIR"; }

[ $# -ge 2 ] && [ $# -le 3 ] || usage
ACTION=$1
TLS_NAMES=
case ${3:-} in
  "") ;;
  --tls) TLS_NAMES="IP:127.0.0.1,DNS:localhost" ;;
  --tls=?*) TLS_NAMES=${3#--tls=} ;;
  *) usage ;;
esac
[ -z "$TLS_NAMES" ] || [ "$ACTION" = start ] || usage
mkdir -p "$2" || die "cannot create $2"
DIR=$(cd "$2" && pwd)
DATA=$DIR/data
SOCK=$DIR/mysqld.sock
PIDFILE=$DIR/pid
PORTFILE=$DIR/port
LOG=$DIR/error.log

[ ${#SOCK} -lt 108 ] || die "socket path too long for a unix socket: $SOCK"

client() { mariadb --no-defaults --protocol=socket -S "$SOCK" -uroot "$@"; }

serverPid() {
  local pid
  [ -s "$PIDFILE" ] || return 1
  pid=$(cat "$PIDFILE" 2>/dev/null) || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
  echo "$pid"
}

answers() { mariadb-admin --no-defaults --protocol=socket -S "$SOCK" -uroot --connect-timeout=2 ping >/dev/null 2>&1; }

reachInfo() {
  echo "MariaDB running: pid $(cat "$PIDFILE"), port $(cat "$PORTFILE") on 127.0.0.1, socket $SOCK"
  echo "  root (no password): mariadb --no-defaults -S $SOCK -uroot stravne"
  echo "  web user:           mariadb --no-defaults -h 127.0.0.1 -P $(cat "$PORTFILE") -u$WEB_USER -p$WEB_PASSWORD stravne"
}

freePort() {
  local port used
  used=$(ss -Htln 2>/dev/null | awk '{print $4}' | sed 's/.*://')
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 40000))
    grep -qx "$port" <<<"$used" || { echo "$port"; return 0; }
  done
  return 1
}

initialise() {
  local userOpt=()
  [ "$(id -u)" -eq 0 ] && userOpt=(--user=root)
  mariadb-install-db --no-defaults "${userOpt[@]}" --datadir="$DATA" --auth-root-authentication-method=normal \
    --skip-test-db --skip-name-resolve --innodb-doublewrite=0 --innodb-flush-method=nosync --skip-sync-frm \
    --innodb-use-native-aio=0 >"$DIR/install.log" 2>&1 || { cat "$DIR/install.log" >&2; rm -rf "$DATA"; die "mariadb-install-db failed"; }
}

# A test CA and a server certificate it signs for $TLS_NAMES, made anew in DIR/tls (EC P-256, valid 30 days).
makeCertificates() {
  local tls=$DIR/tls
  rm -rf "$tls" && mkdir -p "$tls" && chmod 700 "$tls" || return 1
  (
    cd "$tls" || exit 1
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca-key.pem -out ca.pem \
      -days 30 -subj "/CN=lunvera test CA" \
      && openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server-key.pem \
        -out server.csr -subj "/CN=lunvera test server" \
      && printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' \
        "$TLS_NAMES" >server.ext \
      && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 30 \
        -extfile server.ext -out server.pem
  ) >"$DIR/tls.log" 2>&1 || { cat "$DIR/tls.log" >&2; return 1; }
}

launch() {
  local port=$1 userOpt=() tlsOpt=()
  [ "$(id -u)" -eq 0 ] && userOpt=(--user=root)
  [ -n "$TLS_NAMES" ] && tlsOpt=(--ssl-ca="$DIR/tls/ca.pem" --ssl-cert="$DIR/tls/server.pem" --ssl-key="$DIR/tls/server-key.pem")
  rm -f "$SOCK" "$PIDFILE"
  echo "$port" >"$PORTFILE"
  # setsid and closed standard streams: the caller (for example CTest) must not wait for the server.
  setsid mariadbd --no-defaults "${userOpt[@]}" --datadir="$DATA" --socket="$SOCK" --pid-file="$PIDFILE" \
    --port="$port" --bind-address=127.0.0.1 --skip-name-resolve --log-error="$LOG" --tmpdir="$DIR" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --innodb-buffer-pool-size=128M --innodb-flush-log-at-trx-commit=2 \
    --innodb-use-native-aio=0 --innodb-doublewrite=0 --innodb-flush-method=nosync --skip-sync-frm --log-output=TABLE --general-log=ON --skip-log-bin "${tlsOpt[@]}" \
    </dev/null >>"$DIR/mariadbd.out" 2>&1 &
  local child=$!
  for _ in $(seq 1 200); do
    if answers; then return 0; fi
    kill -0 "$child" 2>/dev/null || serverPid >/dev/null || return 1
    sleep 0.05
  done
  return 1
}

start() {
  if serverPid >/dev/null && answers; then
    reachInfo
    return 0
  fi
  [ -d "$DATA/mysql" ] || initialise
  if [ -n "$TLS_NAMES" ]; then makeCertificates || die "cannot make the test certificates"; fi
  local started=
  for _ in 1 2 3; do
    port=$(freePort) || die "no free port found"
    if launch "$port"; then started=1; break; fi
    # A port taken between the choice and the bind: try another one.
    grep -q -i "bind on tcp/ip port" "$LOG" 2>/dev/null || break
  done
  [ -n "$started" ] || { tail -n 20 "$LOG" >&2; die "server did not start (log: $LOG)"; }

  client -e "TRUNCATE TABLE mysql.general_log" || die "cannot empty the general log"
  if [ -z "$(client -N -e "SHOW DATABASES LIKE 'stravne'")" ]; then
    client -e "CREATE DATABASE stravne CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci" \
      && client stravne <"$SCHEMA" || die "cannot load $SCHEMA"
  fi
  client <<SQL || die "cannot create the web user"
DELETE FROM mysql.global_priv WHERE User='';
CREATE USER IF NOT EXISTS 'root'@'127.0.0.1';
GRANT ALL ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;
CREATE USER IF NOT EXISTS '$WEB_USER'@'localhost' IDENTIFIED BY '$WEB_PASSWORD';
CREATE USER IF NOT EXISTS '$WEB_USER'@'127.0.0.1' IDENTIFIED BY '$WEB_PASSWORD';
GRANT ALL ON \`stravne%\`.* TO '$WEB_USER'@'localhost';
GRANT ALL ON \`stravne%\`.* TO '$WEB_USER'@'127.0.0.1';
FLUSH PRIVILEGES;
SQL
  reachInfo
}

stop() {
  local pid
  if ! pid=$(serverPid); then
    rm -f "$PIDFILE"
    echo "MariaDB of $DIR is not running"
    return 0
  fi
  kill -TERM "$pid"
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || { rm -f "$PIDFILE"; return 0; }
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null
  rm -f "$PIDFILE"
  die "server $pid did not stop in 30 s; killed"
}

case $ACTION in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
