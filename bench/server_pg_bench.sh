#!/usr/bin/env bash
# The score server on PostgreSQL against itself on SQLite, loopback only, in
# one run behind the same nginx: table fetches per second through nginx with
# two instances sharing a throw-away PostgreSQL cluster, and with one
# instance on an SQLite file (fetches come from memory either way: the
# ratio shows what the second instance and the proxy cost or gain); uploads
# per second through nginx on each (every upload a password check with a
# cheap hash, then one transaction); and how long a record stored through
# one instance takes to be served by the other. Prints figures and ratios;
# decides nothing.
#
#   bash bench/server_pg_bench.sh [build-dir]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
DURATION=${BENCH_SECONDS:-6}
CONNS=64
UPLOADS=${BENCH_UPLOADS:-450}  # per run; levels 1..2 UPLOADS, at most max_level

for tool in wrk curl; do command -v "$tool" > /dev/null || apt-get install -y "$tool" > /dev/null; done
cmake --build "$BUILD" --target thornwick_server server_deploy_client > /dev/null
SERVER=$BUILD/thornwick_server
CLIENT=$BUILD/tests/server/server_deploy_client
[ -x "$CLIENT" ] || CLIENT=$(find "$BUILD" -name server_deploy_client -type f | head -1)
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
source tests/server/pg_cluster.sh

WORK=$(mktemp -d)
chmod 755 "$WORK"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2> /dev/null || true; done
  [ -f "$WORK/nginx.pid" ] && kill "$(cat "$WORK/nginx.pid")" 2> /dev/null
  pg_cluster_stop
  wait 2> /dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# PostgreSQL as an operator would run it: every commit flushed to disk.
PG_FSYNC=on pg_cluster_start "$WORK/pg" > "$WORK/pg.out" || { cat "$WORK/pg.out"; exit 1; }

# Limits lifted (every request comes from 127.0.0.1), a cheap hash: the
# figures are about the store and the serving, not argon2id.
loadtest_server_conf > "$WORK/server.conf"
echo "audit_log =" >> "$WORK/server.conf"
# The two PostgreSQL instances share this machine's two cores: one polling
# thread each, as many in all as the one SQLite instance has.
sed "s/^threads = 2/threads = ${PG_THREADS:-1}/" "$WORK/server.conf" > "$WORK/half.conf"
start_server() {  # NAME DB CONF: sets STARTED_PORT
  # The database through the environment, as the unit gives it.
  THORNWICK_DATABASE_URL=$2 "$SERVER" --port 0 --bind 127.0.0.1 --config "$WORK/$3.conf" > "$WORK/$1.out" 2>&1 &
  PIDS+=("$!")
  STARTED_PORT=""
  for _ in $(seq 100); do
    STARTED_PORT=$(sed -n 's/.*listening on .*:\([0-9]*\)$/\1/p' "$WORK/$1.out" 2> /dev/null || true)
    [ -n "$STARTED_PORT" ] && grep -q "scores in" "$WORK/$1.out" && return 0
    sleep 0.05
  done
  cat "$WORK/$1.out"
  exit 1
}
start_server sqlite "$WORK/scores.db" server
SQLITE=$STARTED_PORT
start_server pga "$PG_URL" half
PGA=$STARTED_PORT
start_server pgb "$PG_URL" half
PGB=$STARTED_PORT

# One nginx (a worker per core, as a balancer runs), two front doors: one
# to the SQLite instance, one balancing the two PostgreSQL instances.
LB_SQLITE=$(pg_free_port)
LB_PG=$(pg_free_port)
nginx_conf_head "$WORK" auto > "$WORK/nginx.conf"
cat >> "$WORK/nginx.conf" << CONF
  upstream one_sqlite { server 127.0.0.1:$SQLITE; keepalive 64; }
  upstream two_pg { server 127.0.0.1:$PGA; server 127.0.0.1:$PGB; keepalive 64; }
  server { listen 127.0.0.1:$LB_SQLITE; location / { proxy_pass http://one_sqlite; } }
  server { listen 127.0.0.1:$LB_PG; location / { proxy_pass http://two_pg; } }
}
CONF
"$NGINX" -e "$WORK/nginx/error.log" -c "$WORK/nginx.conf" -p "$WORK/nginx"

# ---- uploads ---------------------------------------------------------------------
# Each upload to a table of its own (table 100 level + 1), 8 at a time;
# the fetches below read table 101, the same one record in both databases.
uploads_per_second() {  # PORT ACCOUNT FIRST-LEVEL
  "$CLIENT" login "$1" "$2" benchpass > /dev/null
  local start end
  start=$(date +%s%N)
  "$CLIENT" burst "$1" "$2" benchpass "$3" "$UPLOADS" 8 > "$WORK/burst.out"
  end=$(date +%s%N)
  local stored
  stored=$(grep -c ' stored$' "$WORK/burst.out" || true)
  [ "$stored" = "$UPLOADS" ] || echo "  (only $stored of $UPLOADS uploads stored)" >&2
  awk -v n="$UPLOADS" -v ns=$((end - start)) 'BEGIN { printf "%.0f", n / (ns / 1e9) }'
}
echo "uploads: $UPLOADS through nginx, 8 at a time" >&2
UP_SQLITE=$(uploads_per_second "$LB_SQLITE" Bench 1)
echo "  one instance on SQLite (WAL, synchronous=NORMAL):            $UP_SQLITE uploads/s" >&2
UP_PG=$(uploads_per_second "$LB_PG" Bench 1)
echo "  two instances on PostgreSQL (each commit flushed):           $UP_PG uploads/s" >&2
# SQLite's setting flushes at checkpoints, not at each commit; PostgreSQL's
# like of it is synchronous_commit = off (a crash of the machine may lose
# the last moments, never consistency).
pg_cluster_sql "ALTER DATABASE scores SET synchronous_commit = off" > /dev/null
kill "${PIDS[1]}" "${PIDS[2]}"
wait "${PIDS[1]}" "${PIDS[2]}" 2> /dev/null || true
start_server pga "$PG_URL" half
PGA=$STARTED_PORT
start_server pgb "$PG_URL" half
PGB=$STARTED_PORT
sed -i "s/server 127.0.0.1:[0-9]*; server 127.0.0.1:[0-9]*;/server 127.0.0.1:$PGA; server 127.0.0.1:$PGB;/" "$WORK/nginx.conf"
"$NGINX" -e "$WORK/nginx/error.log" -c "$WORK/nginx.conf" -p "$WORK/nginx" -s reload
sleep 0.5
UP_PG_ASYNC=$(uploads_per_second "$LB_PG" Bench2 $((UPLOADS + 1)))
echo "  two instances on PostgreSQL (synchronous_commit = off):      $UP_PG_ASYNC uploads/s" >&2

# ---- fetches ---------------------------------------------------------------------
TABLE=/vurezar/tables/269/101.txt
fetches() {  # PORT: requests/s; 0 (and a warning) when any fetch failed
  wrk -t2 -c"$CONNS" -d"${DURATION}s" "http://127.0.0.1:$1$TABLE" > "$WORK/wrk.out"
  if grep -q -E 'Non-2xx|Socket errors' "$WORK/wrk.out"; then
    echo "  fetches failed: $(grep -E 'Non-2xx|Socket errors' "$WORK/wrk.out" | xargs)" >&2
    echo 0
  else
    awk '/Requests\/sec/ { print $2 }' "$WORK/wrk.out"
  fi
}
better() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > a) ? b : a }'; }
# Other work on the machine skews single runs: the two take turns, four
# times, each going first twice, and the better run of each counts.
echo "table fetches through nginx: $CONNS connections, ${DURATION}s, the better of four turns" >&2
echo "  (the same table both ways: $(curl -s "http://127.0.0.1:$LB_SQLITE$TABLE" | wc -c) and" \
  "$(curl -s "http://127.0.0.1:$LB_PG$TABLE" | wc -c) bytes)" >&2
F_SQLITE=0 F_PG=0
measure_sqlite() {
  rps=$(fetches "$LB_SQLITE")
  echo "  one instance on SQLite ($round):       $rps fetches/s" >&2
  F_SQLITE=$(better "$F_SQLITE" "$rps")
}
measure_pg() {
  rps=$(fetches "$LB_PG")
  echo "  two instances on PostgreSQL ($round):  $rps fetches/s" >&2
  F_PG=$(better "$F_PG" "$rps")
}
for round in 1 2 3 4; do
  if [ $((round % 2)) = 1 ]; then measure_sqlite; measure_pg; else measure_pg; measure_sqlite; fi
done

# ---- propagation -----------------------------------------------------------------
# Stored through one instance, polled every 10 ms at the other.
"$CLIENT" login "$PGA" Runner benchpass > /dev/null
LAGS=()
for level in 901 902 903 904 905; do
  start=$(date +%s%N)
  "$CLIENT" upload "$PGA" Runner benchpass "$level" > /dev/null
  for _ in $(seq 1000); do
    "$CLIENT" fetch "$PGB" $((100 * level + 1)) | grep -q '^200 .*Runner' && break
    sleep 0.01
  done
  LAGS+=($((($(date +%s%N) - start) / 1000000)))
done
echo "propagation from one instance to the other: ${LAGS[*]} ms" >&2

echo
echo "fetches, two instances on PostgreSQL / one on SQLite (goal >= 0.9): $(awk -v a="$F_PG" -v b="$F_SQLITE" 'BEGIN { printf "%.2f", a / b }')"
echo "uploads, two instances on PostgreSQL / one on SQLite:               $(awk -v a="$UP_PG" -v b="$UP_SQLITE" 'BEGIN { printf "%.2f", a / b }')" \
  "(synchronous_commit = off: $(awk -v a="$UP_PG_ASYNC" -v b="$UP_SQLITE" 'BEGIN { printf "%.2f", a / b }'))"
echo "slowest propagation of five (goal < 1000 ms):                        $(printf '%s\n' "${LAGS[@]}" | sort -n | tail -1) ms"
