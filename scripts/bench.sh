#!/usr/bin/env bash
# Benchmark of the change import and the upload against the servers' own floor.
#
#   scripts/bench.sh [size]      size: small, large (default) or a scale of large (0.1 is ten times smaller)
#
# Starts a throwaway MariaDB and a TDS test server in a temporary folder, loads the sample school, and for each
# operation:
#   1. a capture run: the program runs once with the general query log and the TDS server's batch log on; the
#      statements it sent become replay scripts for the servers' own clients;
#   2. measured runs (BENCH_RUNS, default 7) with the logs off, each on freshly reloaded data: the program
#      (lunvera-bench, a fresh process per run: wall time of the operation, peak memory of the process), then
#      the floor: `mariadb` replaying the web statements and `bsqldb` the canteen batches, one request each.
# Prints last, per operation, the ratio to its floor and the peak memory next to its largest single request
# (statement or batch). The ratio that counts is the median of the runs' ratios (a program run over the floor
# run right after it); the best times and the medians are shown beside it. Environment: BENCH_BUILD (build folder, default build-bench),
# BENCH_RUNS, BENCH_OPS (default "import upload"), BENCH_KEEP=1 keeps the temporary folder, BENCH_WRAP runs the
# capture run under a command (for example "valgrind --tool=callgrind --callgrind-out-file=/tmp/op.%p").
set -euo pipefail

SIZE=${1:-large}
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=../testenv/tds-start.sh
. "$ROOT/testenv/tds-start.sh"
BUILD=${BENCH_BUILD:-$ROOT/build-bench}
RUNS=${BENCH_RUNS:-7}
ICO=60418273
WEB_USER=dazedivEZE
WEB_PASSWORD=HJBkolider
WEB_DB=stravne_bench
CANTEEN_DB=TORAS_RADAZAD_BRELO
CANTEEN_USER=sa
CANTEEN_PASSWORD='Kpt#5093'

say() { echo "bench: $*" >&2; }
die() { say "$*"; exit 1; }

"$ROOT/scripts/install-deps.sh"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -j2 --target lunvera-bench tds-test-server sample-school >/dev/null \
  || die "build failed (cmake --build $BUILD)"
BENCH=$BUILD/bench/lunvera-bench
TDS=$BUILD/testenv/tds-test-server
SAMPLE=$BUILD/testenv/sample-school

TMP=$(mktemp -d /tmp/lvbench.XXXXXX)
MYDIR=$TMP/m
TDS_PID=
cleanup() {
  [ -n "$TDS_PID" ] && kill "$TDS_PID" 2>/dev/null && wait "$TDS_PID" 2>/dev/null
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

"$ROOT/testenv/mariadb.sh" start "$MYDIR" >/dev/null || die "MariaDB did not start"
WEB_PORT=$(cat "$MYDIR/port")
root() { mariadb --no-defaults --protocol=socket -S "$MYDIR/mysqld.sock" -uroot "$@"; }
# The log's argument column holds 16 MB (MEDIUMTEXT); a large school's INSERTs may be longer.
root -e "SET GLOBAL general_log=OFF; ALTER TABLE mysql.general_log MODIFY argument LONGTEXT NOT NULL"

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
}
stopCanteen() {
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

# Runs operation $1 in a fresh process (under the command $2 when given); prints its report line.
program() {
  local op=$1 wrap=${2:-} out=$TMP/program.out
  (cd "$TMP/work" && $wrap "$BENCH" "$op" --web-host 127.0.0.1 --web-port "$WEB_PORT" --web-user "$WEB_USER" \
      --web-password "$WEB_PASSWORD" --web-db "$WEB_DB" --canteen-port "$CANTEEN_PORT" \
      --canteen-user "$CANTEEN_USER" --canteen-password "$CANTEEN_PASSWORD" --canteen-db "$CANTEEN_DB") \
    >"$out" 2>"$TMP/program.err" || { cat "$out" "$TMP/program.err" >&2; die "$op failed"; }
  head -n 1 "$out"
}
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }

# The floor of operation $1: the servers' clients replay the captured scripts; prints "web canteen cpu" (wall
# seconds of each client, then their user and system time together).
floor() {
  local op=$1 t0 t1 t2
  t0=$(now)
  /usr/bin/time -f '%U %S' -o "$TMP/floor-web.cpu" \
    mariadb --no-defaults -h 127.0.0.1 -P "$WEB_PORT" -u"$WEB_USER" -p"$WEB_PASSWORD" --compress \
    --max-allowed-packet=1G --binary-mode --delimiter='$$lunvera$$' --default-character-set=latin1 -B -N \
    "$WEB_DB" <"$TMP/$op-web.sql" >/dev/null 2>"$TMP/floor-web.err" \
    || { cat "$TMP/floor-web.err" >&2; die "$op: the web replay failed"; }
  t1=$(now)
  /usr/bin/time -f '%U %S' -o "$TMP/floor-canteen.cpu" \
    bsqldb -S "127.0.0.1:$CANTEEN_PORT" -U "$CANTEEN_USER" -P "$CANTEEN_PASSWORD" -D "$CANTEEN_DB" -q \
    -i "$TMP/$op-canteen.sql" -o /dev/null -e "$TMP/floor-canteen.err" || true
  t2=$(now)
  # bsqldb reports failed batches (and nothing else here) in its error file.
  if [ -s "$TMP/floor-canteen.err" ]; then cat "$TMP/floor-canteen.err" >&2; die "$op: the canteen replay failed"; fi
  echo "$(elapsed "$t0" "$t1") $(elapsed "$t1" "$t2") $(cat "$TMP/floor-web.cpu" "$TMP/floor-canteen.cpu" | awk '{ s += $1 + $2 } END { printf "%.3f", s }')"
}

mkdir -p "$TMP/work"
declare -A SUMMARY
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
  printf '%-7s requests: web %s statements (%s bytes, largest %s), canteen %s batches (%s bytes, largest %s)\n' \
    "$op" "$(field statements "$web")" "$(field bytes "$web")" "$(field largest "$web")" \
    "$(field statements "$canteen")" "$(field bytes "$canteen")" "$(field largest "$canteen")"

  programs= floors= ratios= peak=0
  for run in $(seq 1 "$RUNS"); do
    reset "$op"
    line=$(program "$op")
    wall=$(field wall_s "$line")
    cpu=$(field cpu_s "$line")
    rss=$(field maxrss_kb "$line")
    reset "$op"
    read -r fweb fcanteen fcpu <<<"$(floor "$op")"
    ftotal=$(awk -v a="$fweb" -v b="$fcanteen" 'BEGIN { printf "%.3f", a + b }')
    ratio=$(awk -v a="$wall" -v b="$ftotal" 'BEGIN { printf "%.2f", a / b }')
    printf '%-7s run %s: program %7.3f s (cpu %6.3f s, peak %6.1f MB) | floor %7.3f s (web %.3f + canteen %.3f; cpu %6.3f s) | ratio %s\n' \
      "$op" "$run" "$wall" "$cpu" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$ftotal" "$fweb" "$fcanteen" "$fcpu" "$ratio"
    programs+="$wall " floors+="$ftotal " ratios+="$ratio "
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  [ "$RUNS" -gt 0 ] || continue
  programs=$(printf '%s\n' $programs | sort -g | tr '\n' ' ')
  floors=$(printf '%s\n' $floors | sort -g | tr '\n' ' ')
  ratios=$(printf '%s\n' $ratios | sort -g | tr '\n' ' ')
  # The decisive ratio is the median of the runs' own ratios: a program run and its floor run follow each
  # other, so they share the machine's load, which on a shared machine moves both by more than the difference.
  SUMMARY[$op]=$(awk -v op="$op" -v ps="$programs" -v fs="$floors" -v rs="$ratios" -v rss="$peak" -v big="$largest" '
  function median(a, n) { return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  BEGIN {
    n = split(ps, p, " "); split(fs, f, " "); split(rs, r, " ")
    mb = 1048576; peak = rss * 1024; limit = 4 * big + 100 * mb
    printf "%-7s program %.3f s / floor %.3f s (best of %d; medians %.3f / %.3f); ratio %.2f (median of %d runs; best/best %.2f) (goal 1.25: %s)\n", op, p[1], f[1], n, median(p, n), median(f, n), median(r, n), n, p[1] / f[1], (median(r, n) <= 1.25) ? "met" : "NOT met"
    printf "%-7s peak memory %.1f MB, largest script %.2f MB, limit 4x+100 MB = %.1f MB (%s)\n", op, peak / mb, big / mb, limit / mb, (peak <= limit) ? "met" : "NOT met"
  }')
done
stopCanteen

[ "$RUNS" -gt 0 ] || exit 0
echo "size $SIZE, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for op in ${BENCH_OPS:-import upload}; do echo "${SUMMARY[$op]}"; done
