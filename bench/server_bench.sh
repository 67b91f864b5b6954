#!/usr/bin/env bash
# Score server benchmark, loopback only: table fetches per second against
# nginx serving the same table as a static file in the same run; the same
# fetches with 20 registrations running beside them, and with 100 slow
# clients and the registrations beside them; a trickle attack from 16
# loopback addresses (127.0.0.x) against a server with its default limits,
# with fetches made as the game makes them; and logins per second with the
# cost of one password hash. Prints figures and ratios; decides nothing.
#
#   bash bench/server_bench.sh [build-dir]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
DURATION=${BENCH_SECONDS:-10}
CONNS=100

# The benchmark's own tools.
for tool in wrk:wrk nginx:nginx-light curl:curl; do
  command -v "${tool%%:*}" >/dev/null || apt-get install -y "${tool#*:}" >/dev/null
done
cmake --build "$BUILD" --target thornwick_server bench_server_tools >/dev/null
SERVER=$BUILD/thornwick_server
TOOLS=$BUILD/bench/bench_server_tools

WORK=$(mktemp -d)
chmod 755 "$WORK"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# ---- the score server ----------------------------------------------------------
# wrk makes all its connections from 127.0.0.1, so this server lets one
# address hold them all, and every limit on password checks is lifted.
cat > "$WORK/server.conf" <<CONF
threads = 2
max_connections_per_address = 256
attempts_per_address_per_minute = 1000000
failures_per_address_per_minute = 1000000
failures_per_address_and_name_per_minute = 1000000
registrations_per_address_per_hour = 1000000
motd = Benchmark
CONF
start_server() {  # name: runs it on $WORK/name.conf; sets STARTED_PID and STARTED_PORT
  "$SERVER" --port 0 --bind 127.0.0.1 --config "$WORK/$1.conf" --db "$WORK/scores.db" > "$WORK/$1.out" 2>&1 &
  STARTED_PID=$!
  PIDS+=("$STARTED_PID")
  for _ in $(seq 50); do grep -q listening "$WORK/$1.out" && break; sleep 0.1; done
  STARTED_PORT=$(sed -n 's/.*listening on .*:\([0-9]*\)$/\1/p' "$WORK/$1.out")
  [ -n "$STARTED_PORT" ] || { cat "$WORK/$1.out"; exit 1; }
}
start_server server
SERVER_PID=$STARTED_PID
PORT=$STARTED_PORT
"$TOOLS" seed "$PORT" BenchUser benchpass 30 || { cat "$WORK/server.out"; exit 1; }
TABLE=/vurezar/tables/269/1.txt

# ---- nginx with the same table as a static file --------------------------------
mkdir -p "$WORK/www/vurezar/tables/269" "$WORK/nginx"
curl -s "http://127.0.0.1:$PORT$TABLE" > "$WORK/www$TABLE"
chmod -R a+rX "$WORK/www"
NGINX_PORT=$("$TOOLS" freeport)
cat > "$WORK/nginx/nginx.conf" <<CONF
worker_processes 2;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $WORK/nginx;
  proxy_temp_path $WORK/nginx;
  fastcgi_temp_path $WORK/nginx;
  uwsgi_temp_path $WORK/nginx;
  scgi_temp_path $WORK/nginx;
  default_type text/plain;
  server { listen 127.0.0.1:$NGINX_PORT; root $WORK/www; }
}
CONF
nginx -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" &
PIDS+=("$!")
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$NGINX_PORT$TABLE" >/dev/null && break; sleep 0.1; done
cmp -s "$WORK/www$TABLE" <(curl -s "http://127.0.0.1:$NGINX_PORT$TABLE") || { echo "nginx does not serve the table"; exit 1; }

# ---- runs ----------------------------------------------------------------------
# wrk figures: requests/s, and errors (socket errors plus non-2xx answers).
better() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > a) ? b : a }'; }
wrk_errors() {  # wrk output file
  awk '/Socket errors/ {gsub(",", ""); s += $4 + $6 + $8 + $10} /Non-2xx/ {s += $NF} END {print s + 0}' "$1"
}
run_wrk() {  # label url [extra wrk args...]
  local label=$1 url=$2
  shift 2
  wrk -t2 -c"$CONNS" -d"${DURATION}s" -H "Connection: keep-alive" "$@" "$url" > "$WORK/wrk.out"
  local rps errors
  rps=$(awk '/Requests\/sec/ {print $2}' "$WORK/wrk.out")
  errors=$(wrk_errors "$WORK/wrk.out")
  printf '%-44s %10s req/s   errors %s\n' "$label" "$rps" "$errors" >&2
  echo "$rps $errors"
}

# Other work on the machine skews single runs: the two servers take turns,
# twice, and the better run of each counts.
echo "table fetches: $CONNS connections, ${DURATION}s each, 2 wrk threads" >&2
OURS=0 NGX=0 OURS_ERR=0 NGX_ERR=0
for round in 1 2; do
  read -r rps err < <(run_wrk "thornwick_server table fetch ($round)" "http://127.0.0.1:$PORT$TABLE")
  OURS=$(better "$OURS" "$rps")
  OURS_ERR=$((OURS_ERR + err))
  read -r rps err < <(run_wrk "nginx static file, same bytes ($round)" "http://127.0.0.1:$NGINX_PORT$TABLE")
  NGX=$(better "$NGX" "$rps")
  NGX_ERR=$((NGX_ERR + err))
done

# ---- fetches with registrations beside them ----------------------------------
"$TOOLS" logins 20000 benchpass > "$WORK/logins.txt"
login_load() {  # seconds connections: distinct users, so each is a registration
  LOGIN_PATHS="$WORK/logins.txt" wrk -t1 -c"$2" -d"$1s" --timeout 10s -s bench/server_login.lua \
    "http://127.0.0.1:$PORT/" > "$WORK/logins.out" 2>&1
}
# Alone and beside take turns, twice, and the better run of each counts, so
# that other work on the machine skews both alike.
ALONE=0 BESIDE=0 BESIDE_ERR=0
for round in 1 2; do
  read -r rps _ < <(run_wrk "thornwick_server fetch, alone ($round)" "http://127.0.0.1:$PORT$TABLE")
  ALONE=$(better "$ALONE" "$rps")
  login_load $((DURATION + 3)) 20 &
  LOGIN_PID=$!
  sleep 2
  read -r rps err < <(run_wrk "thornwick_server fetch, 20 registrations beside ($round)" "http://127.0.0.1:$PORT$TABLE")
  wait "$LOGIN_PID" || true
  BESIDE=$(better "$BESIDE" "$rps")
  BESIDE_ERR=$((BESIDE_ERR + err))
  echo "  registrations meanwhile: $(awk '/Requests\/sec/ {print $2}' "$WORK/logins.out") per second;" \
    "$(wrk_errors "$WORK/logins.out") answered \"busy\" (a check waits 5 s at most) or not in time" >&2
done

# ---- 100 slow clients and 20 registrations beside ------------------------------
# The slow clients come from another loopback address, as from another host.
"$TOOLS" slow "$PORT" 100 $((DURATION + 4)) 127.0.0.2 > "$WORK/slow.out" &
SLOW_PID=$!
login_load $((DURATION + 3)) 20 &
LOGIN_PID=$!
sleep 2
read -r BOTH BOTH_ERR < <(run_wrk "thornwick_server fetch, 100 slow + 20 registering" "http://127.0.0.1:$PORT$TABLE")
wait "$SLOW_PID" "$LOGIN_PID" || true
cat "$WORK/slow.out" >&2

# ---- the trickle attack against the default limits ------------------------------
# A second server as deployed (default connection limits, per-address cap
# and request deadline) on the same database; 16 addresses x 64 connections
# trickle a byte a second each. Fetches as the game makes them: a new
# HTTP/1.0 connection for each, from 127.0.0.1.
cat > "$WORK/default.conf" <<CONF
threads = 2
motd = Benchmark
CONF
start_server default
DEFAULT_PID=$STARTED_PID
DPORT=$STARTED_PORT
echo >&2
echo "trickle attack: 16 addresses x 64 connections against the default limits" >&2
read -r GAME_ALONE GAME_ALONE_ERR < <("$TOOLS" fetch "$DPORT" 8 "$DURATION" "$TABLE")
printf '%-44s %10s req/s   errors %s\n' "game-like fetches, alone" "$GAME_ALONE" "$GAME_ALONE_ERR" >&2
SOURCES=()
for i in $(seq 2 17); do SOURCES+=("127.0.0.$i"); done
"$TOOLS" slow "$DPORT" 1024 $((DURATION + 8)) "${SOURCES[@]}" > "$WORK/trickle.out" &
TRICKLE_PID=$!
sleep 6  # past the first request deadline: the attack at its full strength
read -r GAME_ATT GAME_ATT_ERR < <("$TOOLS" fetch "$DPORT" 8 "$DURATION" "$TABLE")
printf '%-44s %10s req/s   errors %s\n' "game-like fetches, under the trickle attack" "$GAME_ATT" "$GAME_ATT_ERR" >&2
wait "$TRICKLE_PID" || true
cat "$WORK/trickle.out" >&2
kill -HUP "$DEFAULT_PID"
sleep 0.3
grep "counters:" "$WORK/default.out" | tail -1 | sed 's/^thornwick_server counters: /  server: /' >&2

echo >&2
"$SERVER" --hash-cost --config "$WORK/server.conf" >&2
"$TOOLS" logins 5000 benchpass Last > "$WORK/logins2.txt"
CONNS=4
read -r LOG LOG_ERR < <(LOGIN_PATHS="$WORK/logins2.txt" run_wrk "logins (4 connections, distinct users)" \
  "http://127.0.0.1:$PORT/" -s bench/server_login.lua --timeout 10s)
echo "server peak memory: $(awk '/VmHWM/ {print $2, $3}' /proc/$SERVER_PID/status)" >&2

echo >&2
ratio() {  # label a b goal
  awk -v l="$1" -v a="$2" -v b="$3" -v g="$4" 'BEGIN { printf "%-58s %.2f (goal >= %s)\n", l, (b > 0 ? a / b : 0), g }' >&2
}
ratio "table fetch ratio thornwick_server / nginx:" "$OURS" "$NGX" 1
ratio "fetch rate kept with 20 registrations beside:" "$BESIDE" "$ALONE" 0.8
ratio "with 100 slow clients and 20 registrations, / nginx:" "$BOTH" "$NGX" 1
ratio "game-like fetch rate kept under the trickle attack:" "$GAME_ATT" "$GAME_ALONE" 0.8
echo "errors: fetch $OURS_ERR, nginx $NGX_ERR, with registrations $BESIDE_ERR, with slow clients and registrations $BOTH_ERR," \
  "game-like alone $GAME_ALONE_ERR, under the trickle attack $GAME_ATT_ERR, logins $LOG_ERR" >&2
