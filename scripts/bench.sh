#!/usr/bin/env bash
# Benchmark of the change import and the upload against the servers' own floors, optionally across a simulated
# link.
#
#   scripts/bench.sh [--rtt MS] [--rate BYTES_PER_SECOND] [--tls] [size]
#     size: small, large (default) or a scale of large (0.1 is ten times smaller)
#     --rtt MS: put the link simulator (testenv/link-sim) in front of both servers, adding MS milliseconds of
#               round trip to every request of the program and of the floors (default 0: no simulator)
#     --rate B: the web database is across the internet: its link carries at most B bytes a second each way
#               (2 Mbit/s is 250000) with the --rtt round trip, and the canteen stays on the office's network
#               (no simulator in front of it). Adds the link floor: the web requests' bytes compressed (gzip -6,
#               as the compressed protocol packs them) divided by the rate, plus a round trip per web request
#               and two for connecting, each round trip lasting the link's --rtt plus the web server's time to
#               answer (its own client replaying the whole scripts on loopback, without the link: a request is
#               executed only once it has arrived whole, and a client that keeps its transaction safe sends the
#               next only after the answer), plus the canteen's own replay time (measured in each pair). The
#               floor without the server's time (bytes and --rtt alone) is shown beside it.
#     --tls: the web server offers TLS (testenv/mariadb.sh --tls); each pair runs the program twice, without TLS
#               (SslMode=DISABLED) and with SslMode=VERIFY_IDENTITY and the test CA, and reports both against
#               the floors and the TLS run against the run in clear; the physical floor is measured a second time
#               with TLS (the `mariadb` client verifying the server as the program does), so what TLS costs the
#               servers' own clients stands beside what it costs the program.
#
# Starts a throwaway MariaDB and a TDS test server in a temporary folder, loads the sample school, and for each
# operation:
#   1. a capture run: the program runs once with the general query log and the TDS server's batch log on; the
#      statements it sent become replay scripts for the servers' own clients, in two shapes: one request per
#      statement (the statement floor: what the program sent before it batched) and one request per run of
#      statements without rows, queries alone (the physical floor: `mariadb` and `bsqldb` sending whole
#      scripts);
#   2. measured pairs (BENCH_RUNS, default 7) with the logs off, each side on freshly reloaded data: the program
#      (lunvera-bench, a fresh process per run: wall time, its CPU time, peak memory) and the physical floor,
#      in alternating order (program first in odd pairs, floor first in even ones); the statement floor too in
#      every pair at --rtt 0 and in the first pair only otherwise (BENCH_STATEMENT_FLOOR=all|first|none), as it
#      costs a round trip per statement. Each side reports its wall time, its clients' CPU and the servers' CPU.
#   3. for the upload, pairs (BENCH_WINDOW_RUNS, default 3) of a run through the real main window (offscreen
#      platform) and one through the window-less shell, in alternating order.
#   4. when a Windows build is at hand (the program folder BENCH_WINDOWS, default dist/windows/lunvera of
#      scripts/windows/build.sh; BENCH_WINDOWS=none skips it), pairs (BENCH_WINDOWS_RUNS, default 5) of the Linux
#      command line program (lunvera) and the Windows one (lunvera.com under Wine, Czech Windows locale, its own
#      Wine prefix BENCH_BUILD/wine-bench kept between runs), each on freshly reloaded data with a settings file
#      pointing at the same servers, in alternating order, and in each pair an empty "lunvera.com --version" run
#      for Wine's own start; the ratio that counts is the Windows run less Wine's start over the Linux run. The
#      payments stage ("úhrady", from its status line to the next stage's) is timed on both sides from the
#      programs' status lines.
# Prints last, per operation, the ratios to the floors and the peak memory next to its largest single request
# (multi-statement request or batch). The ratio that counts is the median of the pairs' ratios; the best times
# and the medians are shown beside it. Environment: BENCH_BUILD (build folder, default build-bench), BENCH_RUNS,
# BENCH_OPS (default "import upload"), BENCH_STATEMENT_FLOOR, BENCH_WINDOW_RUNS, BENCH_KEEP=1 keeps the temporary folder,
# BENCH_WINDOWS, BENCH_WINDOWS_RUNS, BENCH_LINUX (the Linux program of those pairs, default BENCH_BUILD/lunvera),
# BENCH_PREBUILT=1 takes the programs in BENCH_BUILD as they are (no build step),
# BENCH_WRAP runs the capture run under a command (for example
# "valgrind --tool=callgrind --callgrind-out-file=/tmp/op.%p").
set -euo pipefail

RTT=0
RATE=0
TLS=0
while [ $# -gt 0 ]; do
  case $1 in
    --rtt) [ $# -ge 2 ] || { echo "bench: --rtt needs milliseconds" >&2; exit 2; }; RTT=$2; shift 2 ;;
    --rate) [ $# -ge 2 ] || { echo "bench: --rate needs bytes a second" >&2; exit 2; }; RATE=$2; shift 2 ;;
    --tls) TLS=1; shift ;;
    *) break ;;
  esac
done
[[ $RTT =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "bench: --rtt needs milliseconds, not '$RTT'" >&2; exit 2; }
[[ $RATE =~ ^[0-9]+$ ]] || { echo "bench: --rate needs whole bytes a second, not '$RATE'" >&2; exit 2; }
SIZE=${1:-large}
LINKED=$(awk -v r="$RTT" -v b="$RATE" 'BEGIN { print (r > 0 || b > 0) ? 1 : 0 }')
# With a rate the simulated link is the internet's, in front of the web database only.
CANTEEN_LINKED=$LINKED
[ "$RATE" -gt 0 ] && CANTEEN_LINKED=0
if [ -z "${BENCH_STATEMENT_FLOOR:-}" ]; then
  if [ "$LINKED" = 1 ]; then BENCH_STATEMENT_FLOOR=first; else BENCH_STATEMENT_FLOOR=all; fi
fi
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=../testenv/tds-start.sh
. "$ROOT/testenv/tds-start.sh"
BUILD=${BENCH_BUILD:-$ROOT/build-bench}
RUNS=${BENCH_RUNS:-7}
WINDOW_RUNS=${BENCH_WINDOW_RUNS:-3}
WINDOW_SUMMARY=
ICO=60418273
WEB_USER=dazedivEZE
WEB_PASSWORD=HJBkolider
WEB_DB=stravne_bench
CANTEEN_DB=TORAS_RADAZAD_BRELO
CANTEEN_USER=sa
CANTEEN_PASSWORD='Kpt#5093'

say() { echo "bench: $*" >&2; }
die() { say "$*"; exit 1; }

if [ "${BENCH_PREBUILT:-0}" != 1 ]; then
  "$ROOT/scripts/install-deps.sh"
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$BUILD" -j2 --target lunvera-bench lunvera tds-test-server sample-school link-sim >/dev/null \
    || die "build failed (cmake --build $BUILD)"
fi
BENCH=$BUILD/bench/lunvera-bench
TDS=$BUILD/testenv/tds-test-server
SAMPLE=$BUILD/testenv/sample-school
LINK=$BUILD/testenv/link-sim

LINUX_CLI=${BENCH_LINUX:-$BUILD/lunvera}
WINDOWS_DIR=${BENCH_WINDOWS:-$ROOT/dist/windows/lunvera}
WINDOWS_RUNS=${BENCH_WINDOWS_RUNS:-5}
{ [ "$WINDOWS_DIR" != none ] && [ -f "$WINDOWS_DIR/lunvera.com" ] && [ "$WINDOWS_RUNS" -gt 0 ]; } || WINDOWS_DIR=

TMP=$(mktemp -d /tmp/lvbench.XXXXXX)
MYDIR=$TMP/m
# The journal and the run locks of the runs stay in the temporary folder.
export XDG_STATE_HOME=$TMP/state
TDS_PID=
WEB_RELAY_PID=
CANTEEN_RELAY_PID=
cleanup() {
  [ -n "$WINDOWS_DIR" ] && [ -n "${WINEPREFIX:-}" ] && /usr/lib/wine/wineserver -k 2>/dev/null
  for pid in "$CANTEEN_RELAY_PID" "$WEB_RELAY_PID" "$TDS_PID"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  "$ROOT/testenv/mariadb.sh" stop "$MYDIR" >/dev/null 2>&1 || true
  if [ "${BENCH_KEEP:-0}" = 1 ]; then say "kept $TMP"; else rm -rf "$TMP"; fi
}
trap cleanup EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# ---- servers and data -------------------------------------------------------------------------------------

say "generating the sample school, size $SIZE"
"$SAMPLE" --size "$SIZE" --web "$TMP/web.sql" --canteen "$TMP/canteen.sql"
{ cat "$ROOT/testenv/canteen_schema.sql"; printf '\nGO\n'; cat "$TMP/canteen.sql"; } >"$TMP/canteen-init.sql"

TLS_OPT=()
[ "$TLS" = 1 ] && TLS_OPT=(--tls)
"$ROOT/testenv/mariadb.sh" start "$MYDIR" "${TLS_OPT[@]}" >/dev/null || die "MariaDB did not start"
WEB_PORT=$(cat "$MYDIR/port")
root() { mariadb --no-defaults --protocol=socket -S "$MYDIR/mysqld.sock" -uroot "$@"; }
# The log's argument column holds 16 MB (MEDIUMTEXT); a large school's INSERTs may be longer.
root -e "SET GLOBAL general_log=OFF; ALTER TABLE mysql.general_log MODIFY argument LONGTEXT NOT NULL"

# Starts the link simulator in front of 127.0.0.1:$1 (further options after it); sets RELAY_PID and RELAY_PORT.
# It announces its port as the TDS test server does, so tdsStart starts it (keeping the TDS server's TDS_PID and
# TDS_PORT as they were).
startRelay() {
  local tdsPid=${TDS_PID:-} tdsPort=${TDS_PORT:-} target=$1
  shift
  tdsStart "$LINK" "$(mktemp "$TMP/relay.XXXXXX")" --to "127.0.0.1:$target" --rtt "$RTT" "$@" \
    || die "link simulator did not start"
  RELAY_PID=$TDS_PID RELAY_PORT=$TDS_PORT
  TDS_PID=$tdsPid TDS_PORT=$tdsPort
}
# Where the program and the floors reach the servers: through the link simulator when there is a round trip.
WEB_LINK_PORT=$WEB_PORT
if [ "$LINKED" = 1 ]; then
  startRelay "$WEB_PORT" --rate "$RATE"
  WEB_RELAY_PID=$RELAY_PID WEB_LINK_PORT=$RELAY_PORT
fi

# CPU seconds (user and system) the processes $@ have used so far.
cpuOf() {
  local ticks=0 pid
  for pid in "$@"; do
    ticks=$((ticks + $(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat")))
  done
  awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", t / hz }'
}
mariadbPid() { cat "$MYDIR/pid"; }

cat >"$TMP/freetds.conf" <<EOF
[global]
  tds version = 7.4
  client charset = UTF-8
EOF
export FREETDSCONF=$TMP/freetds.conf

# Starts the TDS test server on DB file $1 with further options; sets TDS_PID and CANTEEN_PORT.
startCanteen() {
  local db=$1
  shift
  tdsStart "$TDS" "$TMP/tds.out" --db "$db" --database "$CANTEEN_DB" "$@" || die "TDS test server did not start"
  CANTEEN_PORT=$TDS_PORT
  CANTEEN_LINK_PORT=$CANTEEN_PORT
  if [ "$CANTEEN_LINKED" = 1 ]; then
    startRelay "$CANTEEN_PORT"
    CANTEEN_RELAY_PID=$RELAY_PID CANTEEN_LINK_PORT=$RELAY_PORT
  fi
}
stopCanteen() {
  if [ -n "$CANTEEN_RELAY_PID" ]; then
    kill "$CANTEEN_RELAY_PID" 2>/dev/null || true
    wait "$CANTEEN_RELAY_PID" 2>/dev/null || true
    CANTEEN_RELAY_PID=
  fi
  [ -n "$TDS_PID" ] || return 0
  kill "$TDS_PID" 2>/dev/null || true
  wait "$TDS_PID" 2>/dev/null || true
  TDS_PID=
}

say "loading the canteen sample"
t0=$(now)
startCanteen "$TMP/canteen-pristine.db" --init "$TMP/canteen-init.sql"
stopCanteen
say "  canteen loaded in $(elapsed "$t0" "$(now)") s"

# Fresh data for operation $1 (import: the sample as generated; upload: the same with its changes read, so the
# pre-check lets it through); $2 = "log" turns both servers' statement logs on.
reset() {
  local op=$1 log=${2:-}
  stopCanteen
  root -e "SET GLOBAL general_log=OFF; DROP DATABASE IF EXISTS $WEB_DB;
           CREATE DATABASE $WEB_DB CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"
  root "$WEB_DB" <"$ROOT/testenv/web_schema.sql"
  root "$WEB_DB" <"$TMP/web.sql"
  [ "$op" = upload ] && root "$WEB_DB" -e "UPDATE skola SET precteno=poslzmena WHERE ICO='$ICO'"
  cp "$TMP/canteen-pristine.db" "$TMP/canteen.db"
  if [ "$log" = log ]; then
    rm -f "$TMP/tds.log"
    startCanteen "$TMP/canteen.db" --log "$TMP/tds.log"
    root -e "TRUNCATE TABLE mysql.general_log; SET GLOBAL general_log=ON"
  else
    startCanteen "$TMP/canteen.db"
  fi
}

# Writes the settings file $1 that points the program at the servers as they run now, its web connection with
# SslMode $2 (default DISABLED) and the test CA; $3 "windows" writes the CA's path as Wine reads it.
writeSettings() {
  local file=$1 mode=${2:-DISABLED} ca=$MYDIR/tls/ca.pem
  [ "${3:-}" = windows ] && ca=Z:$ca
  cat >"$file" <<INI
[LogONms]
ICO=$ICO
IP=127.0.0.1
SQLport=$CANTEEN_LINK_PORT
User=$CANTEEN_USER
Password=$CANTEEN_PASSWORD
Database=$CANTEEN_DB

[Web]
Host=127.0.0.1
Port=$WEB_LINK_PORT
User=$WEB_USER
Password=$WEB_PASSWORD
Database=$WEB_DB
SslMode=$mode
SslCa=$ca
INI
  chmod 600 "$file"
}

# Runs operation $1 in a fresh process (under the command $2 when given; with SslMode $3, default DISABLED);
# prints its report line followed by " server_cpu_s=<seconds>" (both servers' CPU during the run). The upload
# through the main window (upload-window) takes the servers from a settings file, as the program does.
program() {
  local op=$1 wrap=${2:-} mode=${3:-DISABLED} out=$TMP/program.out before args
  args=(--web-host 127.0.0.1 --web-port "$WEB_LINK_PORT" --web-user "$WEB_USER" --web-password "$WEB_PASSWORD"
    --web-db "$WEB_DB" --web-ssl-mode "$mode" --web-ssl-ca "$MYDIR/tls/ca.pem" --canteen-port "$CANTEEN_LINK_PORT"
    --canteen-user "$CANTEEN_USER" --canteen-password "$CANTEEN_PASSWORD" --canteen-db "$CANTEEN_DB")
  if [ "$op" = upload-window ]; then
    writeSettings "$TMP/lunvera.ini" "$mode"
    args=(--settings "$TMP/lunvera.ini")
  fi
  before=$(cpuOf "$(mariadbPid)" "$TDS_PID")
  (cd "$TMP/work" && $wrap "$BENCH" "$op" "${args[@]}") \
    >"$out" 2>"$TMP/program.err" || { cat "$out" "$TMP/program.err" >&2; die "$op failed"; }
  echo "$(head -n 1 "$out") server_cpu_s=$(awk -v a="$before" -v b="$(cpuOf "$(mariadbPid)" "$TDS_PID")" 'BEGIN { printf "%.3f", b - a }')"
}
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }

# A floor of operation $1: the servers' clients replay the captured scripts of shape $2 ("" one request per
# statement, ".scripts" one per script) through web port $3 (default: the program's), the web client with TLS
# as the program's VERIFY_IDENTITY when $4 is "tls"; prints "web canteen client_cpu server_cpu" (wall seconds
# of each client, then the clients' user and system time together, then the servers' CPU).
floor() {
  local op=$1 shape=$2 webPort=${3:-$WEB_LINK_PORT} tls=${4:-} t0 t1 t2 before ssl=(--skip-ssl)
  [ "$tls" = tls ] && ssl=(--ssl --ssl-ca="$MYDIR/tls/ca.pem" --ssl-verify-server-cert)
  before=$(cpuOf "$(mariadbPid)" "$TDS_PID")
  t0=$(now)
  /usr/bin/time -f '%U %S' -o "$TMP/floor-web.cpu" \
    mariadb --no-defaults -h 127.0.0.1 -P "$webPort" -u"$WEB_USER" -p"$WEB_PASSWORD" --compress "${ssl[@]}" \
    --max-allowed-packet=1G --binary-mode --delimiter='$$lunvera$$' --default-character-set=latin1 -B -N \
    "$WEB_DB" <"$TMP/$op-web.sql$shape" >/dev/null 2>"$TMP/floor-web.err" \
    || { cat "$TMP/floor-web.err" >&2; die "$op: the web replay failed"; }
  t1=$(now)
  /usr/bin/time -f '%U %S' -o "$TMP/floor-canteen.cpu" \
    bsqldb -S "127.0.0.1:$CANTEEN_LINK_PORT" -U "$CANTEEN_USER" -P "$CANTEEN_PASSWORD" -D "$CANTEEN_DB" -q \
    -i "$TMP/$op-canteen.sql$shape" -o /dev/null -e "$TMP/floor-canteen.err" || true
  t2=$(now)
  # bsqldb reports failed batches (and nothing else here) in its error file.
  if [ -s "$TMP/floor-canteen.err" ]; then cat "$TMP/floor-canteen.err" >&2; die "$op: the canteen replay failed"; fi
  echo "$(elapsed "$t0" "$t1") $(elapsed "$t1" "$t2") $(cat "$TMP/floor-web.cpu" "$TMP/floor-canteen.cpu" | awk '{ s += $1 + $2 } END { printf "%.3f", s }') $(awk -v a="$before" -v b="$(cpuOf "$(mariadbPid)" "$TDS_PID")" 'BEGIN { printf "%.3f", b - a }')"
}

# One measured floor of shape $2 for operation $1 on fresh data (named $3; with TLS when $4 is "tls"); sets
# F_TOTAL, F_CANTEEN and F_TEXT, its part of the line.
measureFloor() {
  local op=$1 shape=$2 name=$3 tls=${4:-} fweb fcanteen fcpu fserver
  reset "$op"
  read -r fweb fcanteen fcpu fserver <<<"$(floor "$op" "$shape" "$WEB_LINK_PORT" "$tls")"
  F_TOTAL=$(awk -v a="$fweb" -v b="$fcanteen" 'BEGIN { printf "%.3f", a + b }')
  F_CANTEEN=$fcanteen
  F_TEXT=$(printf '%s %7.3f s (web %.3f + canteen %.3f; client cpu %6.3f s, server cpu %6.3f s)' "$name" "$F_TOTAL" \
    "$fweb" "$fcanteen" "$fcpu" "$fserver")
}

# The web server's own work for operation $1: its client replays the whole scripts on loopback, without the
# link, on fresh data; sets SERVER_WEB (seconds).
measureServerWork() {
  local op=$1 fweb rest
  reset "$op"
  read -r fweb rest <<<"$(floor "$op" .scripts "$WEB_PORT")"
  SERVER_WEB=$fweb
}

# The web link's share of the link floor for operation $1 (after its capture) without the server's time:
# compressed request bytes over the rate (LINK_BYTES_S) plus the round trips' --rtt (LINK_TRIPS_S); sets
# LINK_BYTES, LINK_TRIPS and LINK_WEB, their sum (seconds).
linkFloor() {
  local op=$1
  LINK_BYTES=$(gzip -6 -c "$TMP/$op-web.sql" | wc -c)
  LINK_TRIPS=$(($(field requests "$web") + 2))
  LINK_BYTES_S=$(awk -v b="$LINK_BYTES" -v r="$RATE" 'BEGIN { printf "%.3f", b / r }')
  LINK_TRIPS_S=$(awk -v n="$LINK_TRIPS" -v t="$RTT" 'BEGIN { printf "%.3f", n * t / 1000 }')
  LINK_WEB=$(awk -v a="$LINK_BYTES_S" -v b="$LINK_TRIPS_S" 'BEGIN { printf "%.3f", a + b }')
}

# ---- the Windows program under Wine -------------------------------------------------------------------------

# Prints each line of its input after the moment it arrived (seconds since the epoch): the programs write a
# status line when it is shown.
stampLines() {
  local line t
  while IFS= read -r line || [ -n "$line" ]; do
    t=${EPOCHREALTIME/,/.}
    printf '%s %s\n' "$t" "${line%$'\r'}"
  done
}

# The seconds of the payments stage in the stamped output $1: from its status line "úhrady" to the next stage's
# (or the run's end $2); "-" when the run has no such stage. With $3 "build", only until its script is sent
# ("úhrady - odesílám data"): the canteen's rows read and the statements built.
paymentsStage() {
  awk -v end="$2" -v part="${3:-}" '
    { t = $1; sub(/^[^ ]* /, "") }
    start == "" && $0 == "úhrady" { start = t; next }
    start != "" && stop == "" && $0 == "úhrady - odesílám data" { sending = t; if (part == "build") stop = t; next }
    start != "" && stop == "" && index($0, "úhrady") != 1 { stop = t }
    END {
      if (start == "") { print "-"; exit }
      if (stop == "") stop = (part == "build" && sending != "") ? sending : end
      printf "%.3f", stop - start
    }' "$1"
}

# Runs the command line program of side $2 ("linux": lunvera, "windows": lunvera.com under Wine) for operation $1
# on fresh data, or with $2 "start" Wine's own start (an empty "lunvera.com --version"); sets CLI_WALL (seconds),
# CLI_STAGE and CLI_BUILD (the payments stage and its reading and building part, see paymentsStage). Its status
# lines, each after the moment it came, stay in $TMP/cli-<operation>-<side>-<pair $3>.out.
cliRun() {
  local op=$1 side=$2 out=$TMP/cli-$1-$2-$3.out t0 t1
  [ "$side" = start ] || reset "$op"
  writeSettings "$TMP/cli.ini" DISABLED "$side"
  t0=$(now)
  case $side in
    linux) (cd "$TMP/work" && LC_ALL=C.UTF-8 "$LINUX_CLI" "$op" --settings "$TMP/cli.ini") ;;
    windows) (cd "$TMP/work" && wineRun "$WINDOWS_DIR/lunvera.com" "$op" --settings "Z:$TMP/cli.ini") ;;
    start) wineRun "$WINDOWS_DIR/lunvera.com" --version ;;
  esac 2>&1 </dev/null | stampLines >"$out" || { cat "$out" >&2; die "$op: the $side program failed"; }
  t1=$(now)
  CLI_WALL=$(elapsed "$t0" "$t1")
  CLI_STAGE=$(paymentsStage "$out" "$t1")
  CLI_BUILD=$(paymentsStage "$out" "$t1" build)
}

# Wine with a Czech Windows (code page 1250, as the office's), in a prefix of its own made once, its server kept
# running between the runs so that each run's start is the program's, not the prefix's.
wineRun() { LOCPATH=$WINE_LOCALES LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8 /usr/lib/wine/wine64 "$@"; }
startWine() {
  # shellcheck source=windows/prefix.sh
  . "$ROOT/scripts/windows/prefix.sh"
  "$ROOT/scripts/windows/install-packages.sh"
  WINE_LOCALES=$windowsCache/locale
  [ -d "$WINE_LOCALES/cs_CZ.UTF-8" ] || { mkdir -p "$WINE_LOCALES" && localedef -i cs_CZ -f UTF-8 "$WINE_LOCALES/cs_CZ.UTF-8"; }
  export WINEPREFIX=$BUILD/wine-bench WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/.made" ]; then
    rm -rf "$WINEPREFIX"
    wineRun wineboot -i >/dev/null 2>&1 || die "Wine: the prefix $WINEPREFIX could not be made"
    /usr/lib/wine/wineserver -w
    touch "$WINEPREFIX/.made"
  fi
  # A server of this prefix that runs already (persistent or not) serves as well.
  /usr/lib/wine/wineserver -p 2>/dev/null || true
  wineRun "$WINDOWS_DIR/lunvera.com" --version >/dev/null 2>&1 || die "Wine: $WINDOWS_DIR/lunvera.com --version failed"
  say "Windows program: $WINDOWS_DIR/lunvera.com ($(date -r "$WINDOWS_DIR/lunvera.com" '+%F %T')) under $(wineRun --version)"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
best() { printf '%s\n' "$@" | sort -g | head -n 1; }

mkdir -p "$TMP/work"
[ -z "$WINDOWS_DIR" ] || startWine
declare -A SUMMARY WINDOWS_SUMMARY
for op in ${BENCH_OPS:-import upload}; do
  say "$op: capture run"
  reset "$op" log
  line=$(program "$op" "${BENCH_WRAP:-}")
  root -e "SET GLOBAL general_log=OFF"
  thread=$(field web_thread "$line")
  web=$("$BENCH" capture-web --web-host 127.0.0.1 --web-port "$WEB_PORT" --web-user root --thread "$thread" \
        --out "$TMP/$op-web.sql") || die "$op: web capture failed"
  canteen=$("$BENCH" capture-canteen --log "$TMP/tds.log" --out "$TMP/$op-canteen.sql") \
    || die "$op: canteen capture failed"
  largest=$(( $(field largest "$web") > $(field largest "$canteen") ? $(field largest "$web") : $(field largest "$canteen") ))
  printf '%-7s sent: web %s statements in %s requests (%s bytes, largest %s), canteen %s statements in %s batches (%s bytes, largest %s)\n' \
    "$op" "$(field statements "$web")" "$(field requests "$web")" "$(field bytes "$web")" "$(field largest "$web")" \
    "$(field statements "$canteen")" "$(field requests "$canteen")" "$(field bytes "$canteen")" "$(field largest "$canteen")"

  if [ "$RATE" -gt 0 ]; then
    linkFloor "$op"
    printf '%-7s web link: %s bytes compressed, %s round trips: %.3f s at %s bytes/s and %s ms, without the server'"'"'s time\n' "$op" "$LINK_BYTES" \
      "$LINK_TRIPS" "$LINK_WEB" "$RATE" "$RTT"
  fi

  programs=() physicals=() statementFloors=() ratios=() statementRatios=() peak=0
  tlsPrograms=() tlsRatios=() tlsToClear=() linkFloors=() linkRatios=() tlsLinkRatios=()
  tlsPhysicals=() tlsPhysicalRatios=() floorTlsToClear=()
  serverFloors=() serverRatios=() tlsServerRatios=()
  sides="program floors"
  [ "$TLS" = 1 ] && sides="program program-tls floors"
  for run in $(seq 1 "$RUNS"); do
    # The program first in odd pairs, the floors first in even ones: a drift of the machine's load hits both.
    order=$sides
    ((run % 2)) || order=$(tr ' ' '\n' <<<"$sides" | tac | tr '\n' ' ')
    tls_text=
    for side in $order; do
      if [ "$side" = program ] || [ "$side" = program-tls ]; then
        reset "$op"
        if [ "$side" = program ]; then line=$(program "$op"); else line=$(program "$op" "" VERIFY_IDENTITY); fi
        sideWall=$(field wall_s "$line")
        rss=$(field maxrss_kb "$line")
        sideText=$(printf '%7.3f s (cpu %6.3f s, server cpu %6.3f s, peak %6.1f MB)' "$sideWall" \
          "$(field cpu_s "$line")" "$(field server_cpu_s "$line")" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')")
        if [ "$side" = program ]; then
          wall=$sideWall p_text="program $sideText"
        else
          tlsWall=$sideWall tls_text=" | program with TLS $sideText"
        fi
        [ "$rss" -gt "$peak" ] && peak=$rss
      else
        measureFloor "$op" .scripts "physical floor"
        physical=$F_TOTAL phys_text=$F_TEXT canteenFloor=$F_CANTEEN
        if [ "$TLS" = 1 ]; then
          measureFloor "$op" .scripts "physical floor with TLS" tls
          tlsPhysical=$F_TOTAL phys_text+=" | $F_TEXT"
        fi
        [ "$RATE" -gt 0 ] && measureServerWork "$op"
        stmt_text=
        statementFloor=
        if [ "$BENCH_STATEMENT_FLOOR" = all ] || { [ "$BENCH_STATEMENT_FLOOR" = first ] && [ "$run" = 1 ]; }; then
          measureFloor "$op" "" "statement floor"
          statementFloor=$F_TOTAL stmt_text=" | $F_TEXT"
        fi
      fi
    done
    ratio=$(awk -v a="$wall" -v b="$physical" 'BEGIN { printf "%.2f", a / b }')
    programs+=("$wall") physicals+=("$physical") ratios+=("$ratio")
    link_text=
    if [ "$RATE" -gt 0 ]; then
      linkTotal=$(awk -v a="$LINK_WEB" -v b="$canteenFloor" 'BEGIN { printf "%.3f", a + b }')
      serverTotal=$(awk -v a="$linkTotal" -v b="$SERVER_WEB" 'BEGIN { printf "%.3f", a + b }')
      linkFloors+=("$linkTotal") serverFloors+=("$serverTotal")
      linkRatios+=("$(awk -v a="$wall" -v b="$linkTotal" 'BEGIN { printf "%.2f", a / b }')")
      serverRatios+=("$(awk -v a="$wall" -v b="$serverTotal" 'BEGIN { printf "%.2f", a / b }')")
      link_text=$(printf ' | link floor %.3f s (bytes %.3f + round trips %.3f + the web server'"'"'s answers %.3f + canteen %.3f; without the answers %.3f s)' \
        "$serverTotal" "$LINK_BYTES_S" "$LINK_TRIPS_S" "$SERVER_WEB" "$canteenFloor" "$linkTotal")
    fi
    if [ "$TLS" = 1 ]; then
      tlsPrograms+=("$tlsWall")
      tlsRatios+=("$(awk -v a="$tlsWall" -v b="$physical" 'BEGIN { printf "%.2f", a / b }')")
      tlsToClear+=("$(awk -v a="$tlsWall" -v b="$wall" 'BEGIN { printf "%.2f", a / b }')")
      tlsPhysicals+=("$tlsPhysical")
      tlsPhysicalRatios+=("$(awk -v a="$tlsWall" -v b="$tlsPhysical" 'BEGIN { printf "%.2f", a / b }')")
      floorTlsToClear+=("$(awk -v a="$tlsPhysical" -v b="$physical" 'BEGIN { printf "%.2f", a / b }')")
      if [ "$RATE" -gt 0 ]; then
        tlsLinkRatios+=("$(awk -v a="$tlsWall" -v b="$linkTotal" 'BEGIN { printf "%.2f", a / b }')")
        tlsServerRatios+=("$(awk -v a="$tlsWall" -v b="$serverTotal" 'BEGIN { printf "%.2f", a / b }')")
      fi
      tls_text="$tls_text (TLS / clear $(awk -v a="$tlsWall" -v b="$wall" 'BEGIN { printf "%.2f", a / b }'))"
    fi
    sratio=
    if [ -n "$statementFloor" ]; then
      sratio=$(awk -v a="$wall" -v b="$statementFloor" 'BEGIN { printf "%.2f", a / b }')
      statementFloors+=("$statementFloor") statementRatios+=("$sratio")
    fi
    printf '%-7s run %s: %s%s | %s%s%s | ratio %s%s\n' "$op" "$run" "$p_text" "$tls_text" "$phys_text" "$stmt_text" \
      "$link_text" "$ratio" "${sratio:+ (to the statement floor $sratio)}"
  done
  if [ "$op" = upload ] && [ "$WINDOW_RUNS" -gt 0 ]; then
    # The real main window's upload beside the window-less one, each on fresh data, in alternating order.
    wratios=() wlines=
    for run in $(seq 1 "$WINDOW_RUNS"); do
      for side in $( ((run % 2)) && echo "upload-window upload" || echo "upload upload-window"); do
        reset upload
        line=$(QT_QPA_PLATFORM=offscreen program "$side")
        if [ "$side" = upload ]; then swall=$(field wall_s "$line") scpu=$(field cpu_s "$line");
        else wwall=$(field wall_s "$line") wcpu=$(field cpu_s "$line"); fi
      done
      wratio=$(awk -v w="$wwall" -v s="$swall" 'BEGIN { printf "%.2f", w / s }')
      wratios+=("$wratio")
      printf 'upload  window run %s: main window %.3f s (cpu %.3f s) / window-less %.3f s (cpu %.3f s); ratio %s\n' \
        "$run" "$wwall" "$wcpu" "$swall" "$scpu" "$wratio"
    done
    WINDOW_SUMMARY=$(awk -v r="$(median "${wratios[@]}")" -v n="$WINDOW_RUNS" 'BEGIN {
      printf "upload  main window / window-less: ratio %.2f (median of %d pairs) (goal 1.2: %s)", r, n, (r <= 1.2) ? "met" : "NOT met" }')
  fi
  if [ -n "$WINDOWS_DIR" ]; then
    # The Windows program under Wine beside the Linux one, both through their command line, on fresh data, in
    # alternating order; Wine's own start is measured in every pair and taken off the Windows run.
    xratios=() xlinux=() xwindows=() xstarts=() xlstage=() xwstage=() xlbuild=() xwbuild=()
    for run in $(seq 1 "$WINDOWS_RUNS"); do
      order="linux windows start"
      ((run % 2)) || order="start windows linux"
      for side in $order; do
        cliRun "$op" "$side" "$run"
        case $side in
          linux) lwall=$CLI_WALL lstage=$CLI_STAGE lbuild=$CLI_BUILD ;;
          windows) wwall=$CLI_WALL wstage=$CLI_STAGE wbuild=$CLI_BUILD ;;
          start) swall=$CLI_WALL ;;
        esac
      done
      xratio=$(awk -v w="$wwall" -v s="$swall" -v l="$lwall" 'BEGIN { printf "%.2f", (w - s) / l }')
      xratios+=("$xratio") xlinux+=("$lwall") xwindows+=("$wwall") xstarts+=("$swall")
      stage_text=
      if [ "$lstage" != - ]; then
        xlstage+=("$lstage") xwstage+=("$wstage") xlbuild+=("$lbuild") xwbuild+=("$wbuild")
        stage_text=$(printf ' | úhrady: Linux %.3f s (read and built %.3f s), Windows %.3f s (read and built %.3f s)' \
          "$lstage" "$lbuild" "$wstage" "$wbuild")
      fi
      printf '%-7s Windows pair %s: Linux %.3f s | Windows under Wine %.3f s, Wine'"'"'s start %.3f s | (Windows - start) / Linux %s%s\n' \
        "$op" "$run" "$lwall" "$wwall" "$swall" "$xratio" "$stage_text"
    done
    WINDOWS_SUMMARY[$op]=$(awk -v op="$op" -v r="$(median "${xratios[@]}")" -v n="$WINDOWS_RUNS" \
      -v l="$(median "${xlinux[@]}")" -v w="$(median "${xwindows[@]}")" -v s="$(median "${xstarts[@]}")" 'BEGIN {
      printf "%-7s Windows under Wine / Linux, Wine'"'"'s start taken off: ratio %.2f (median of %d pairs) (goal 1.25: %s); medians: Linux %.3f s, Windows %.3f s, Wine'"'"'s start %.3f s", op, r, n, (r <= 1.25) ? "met" : "NOT met", l, w, s }')
    if [ ${#xlstage[@]} -gt 0 ]; then
      WINDOWS_SUMMARY[$op]+=$'\n'$(awk -v op="$op" -v l="$(median "${xlstage[@]}")" -v w="$(median "${xwstage[@]}")" \
        -v lb="$(median "${xlbuild[@]}")" -v wb="$(median "${xwbuild[@]}")" -v n="$WINDOWS_RUNS" 'BEGIN {
        printf "%-7s payments stage (úhrady), medians of %d: Linux %.3f s (read and built %.3f s), Windows %.3f s (read and built %.3f s)", op, n, l, lb, w, wb }')
    fi
  fi
  [ "$RUNS" -gt 0 ] || continue
  # The decisive ratio is the median of the pairs' own ratios: a program run and its floor run follow each
  # other, so they share the machine's load, which on a shared machine moves both by more than the difference.
  goal=$( [ "$LINKED" = 1 ] && echo 1.5 || echo 1.25 )
  SUMMARY[$op]=$(awk -v op="$op" -v pbest="$(best "${programs[@]}")" -v pmed="$(median "${programs[@]}")" \
    -v fbest="$(best "${physicals[@]}")" -v fmed="$(median "${physicals[@]}")" -v r="$(median "${ratios[@]}")" \
    -v n="$RUNS" -v goal="$goal" -v linked="$LINKED" \
    -v sn="${#statementRatios[@]}" -v sr="$( [ ${#statementRatios[@]} -gt 0 ] && median "${statementRatios[@]}")" \
    -v sf="$( [ ${#statementFloors[@]} -gt 0 ] && median "${statementFloors[@]}")" \
    -v rss="$peak" -v big="$largest" '
  BEGIN {
    mb = 1048576; peak = rss * 1024; limit = 4 * big + 100 * mb
    printf "%-7s program %.3f s / physical floor %.3f s (best of %d; medians %.3f / %.3f); ratio %.2f (median of %d pairs)", op, pbest, fbest, n, pmed, fmed, r, n
    if (linked) printf " (goal %s: %s)", goal, (r <= goal) ? "met" : "NOT met"
    printf "\n"
    if (sn > 0) {
      printf "%-7s statement floor %.3f s (median of %d); ratio %.2f", op, sf, sn, sr
      if (!linked) printf " (goal %s: %s)", goal, (sr <= goal) ? "met" : "NOT met"
      printf "\n"
    }
    printf "%-7s peak memory %.1f MB, largest request %.2f MB, limit 4x+100 MB = %.1f MB (%s)\n", op, peak / mb, big / mb, limit / mb, (peak <= limit) ? "met" : "NOT met"
  }')
  if [ "$RATE" -gt 0 ]; then
    SUMMARY[$op]+=$'\n'$(awk -v op="$op" -v f="$(median "${linkFloors[@]}")" -v r="$(median "${linkRatios[@]}")" \
      -v sf="$(median "${serverFloors[@]}")" -v sr="$(median "${serverRatios[@]}")" -v n="$RUNS" \
      -v bytes="$LINK_BYTES_S" -v trips="$LINK_TRIPS" -v rtt="$RTT" \
      'BEGIN { printf "%-7s link floor %.3f s: the compressed bytes at the rate %.3f s, %d round trips of %s ms each plus the web server'"'"'s time to answer them, the canteen (medians of %d); without the server'"'"'s time %.3f s; program without TLS / it %.2f (without the server'"'"'s time %.2f)", op, sf, bytes, trips, rtt, n, f, sr, r }')
  fi
  if [ "$TLS" = 1 ]; then
    SUMMARY[$op]+=$'\n'$(awk -v op="$op" -v best="$(best "${tlsPrograms[@]}")" -v med="$(median "${tlsPrograms[@]}")" \
      -v c="$(median "${tlsToClear[@]}")" -v r="$(median "${tlsRatios[@]}")" -v n="$RUNS" \
      'BEGIN { printf "%-7s program with TLS (VERIFY_IDENTITY) %.3f s (best; median %.3f); TLS / clear %.2f (median of %d pairs) (goal 1.1: %s); TLS / physical floor %.2f", op, best, med, c, n, (c <= 1.1) ? "met" : "NOT met", r }')
    if [ "$RATE" -gt 0 ]; then
      SUMMARY[$op]+=$(awk -v r="$(median "${tlsLinkRatios[@]}")" -v sr="$(median "${tlsServerRatios[@]}")" \
        'BEGIN { printf "; TLS / link floor %.2f (goal 1.3: %s; without the server'"'"'s time %.2f)", sr, (sr <= 1.3) ? "met" : "NOT met", r }')
    fi
    # The servers' own clients with TLS: what TLS costs them on the same link, and the program against them.
    SUMMARY[$op]+=$'\n'$(awk -v op="$op" -v f="$(median "${tlsPhysicals[@]}")" -v c="$(median "${floorTlsToClear[@]}")" \
      -v r="$(median "${tlsPhysicalRatios[@]}")" -v n="$RUNS" \
      'BEGIN { printf "%-7s physical floor with TLS %.3f s (median of %d); its TLS / clear %.2f; program with TLS / it %.2f", op, f, n, c, r }')
  fi
done
stopCanteen

echo "size $SIZE, round trip $RTT ms, web link rate ${RATE} bytes/s (0: unlimited), TLS $([ "$TLS" = 1 ] && echo on || echo off), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for op in ${BENCH_OPS:-import upload}; do
  [ -z "${SUMMARY[$op]:-}" ] || echo "${SUMMARY[$op]}"
  [ -z "${WINDOWS_SUMMARY[$op]:-}" ] || echo "${WINDOWS_SUMMARY[$op]}"
done
[ -z "$WINDOW_SUMMARY" ] || echo "$WINDOW_SUMMARY"
