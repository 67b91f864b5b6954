#!/usr/bin/env bash
# A real deployment on one machine: a throw-away PostgreSQL cluster, two
# score server instances sharing it, nginx balancing between them. Then:
#   - a database URL that is wrong, unreachable or lacks permissions stops
#     the server at start, saying which, without writing the password;
#   - register, log in and upload through one instance, fetch through the
#     other (and how long the record took to get there);
#   - kill -9 of one instance in a burst of uploads through nginx: every
#     acknowledged upload is stored;
#   - PostgreSQL stopped and started again during a burst: every
#     acknowledged upload is stored, uploads during the outage are refused
#     (none left hanging), tables are served from memory meanwhile, and the
#     instances reconnect by themselves.
# Exits 77 (skipped) where PostgreSQL or nginx is not installed.
#   deployment_test.sh SERVER CLIENT
set -uo pipefail
SERVER=$1
CLIENT=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/pg_cluster.sh"
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
if [ ! -x "$NGINX" ]; then
  echo "SKIP: nginx is not installed (the Debian package nginx; scripts/setup.sh installs it)"
  exit 77
fi
work=$(mktemp -d)
chmod 755 "$work"
declare -A PID PORT
cleanup() {
  for p in "${PID[@]}"; do kill -9 "$p" 2> /dev/null; done
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2> /dev/null
  pg_cluster_stop
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() {  # check WHAT CONDITION...: counts and reports a failed condition
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

pg_cluster_start "$work/pg" || exit $?
# The URL comes through the environment, never the command line.
export THORNWICK_DATABASE_URL=$PG_URL

loadtest_server_conf > "$work/server.conf"

start_instance() {  # NAME: starts it on a free port; sets PID[NAME], PORT[NAME]
  local name=$1
  printf 'access_log = %s\naudit_log = %s\n' "$work/$name.access" "$work/$name.audit" > "$work/$name.conf"
  cat "$work/server.conf" >> "$work/$name.conf"
  local out=$work/$name-$RANDOM.out
  "$SERVER" --port 0 --bind 127.0.0.1 --config "$work/$name.conf" > "$out" 2>&1 &
  PID[$name]=$!
  for _ in $(seq 100); do
    PORT[$name]=$(sed -n 's/.*listening on .*:\([0-9]*\)$/\1/p' "$out" 2> /dev/null)
    [ -n "${PORT[$name]}" ] && grep -q "scores in PostgreSQL" "$out" && return 0
    sleep 0.05
  done
  echo "instance $name did not start:"
  cat "$out"
  exit 1
}

# ---- a database URL the server cannot use ----------------------------------------
refused() {  # URL EXPECTED: the server refuses to start, saying EXPECTED
  local out rc
  out=$(THORNWICK_DATABASE_URL=$1 timeout 20 "$SERVER" --port 0 --bind 127.0.0.1 --config "$work/server.conf" 2>&1)
  rc=$?
  [ "$rc" != 0 ] && [ "$rc" != 124 ] && grep -q "$2" <<< "$out" && ! grep -q "$PG_PASSWORD" <<< "$out" ||
    { echo "  exit $rc: $out"; return 1; }
}
check "a wrong password is refused at start" refused "${PG_URL/$PG_PASSWORD/not-$PG_PASSWORD}" "password authentication failed"
check "an unreachable server is refused at start" refused "postgresql://thornwick:$PG_PASSWORD@127.0.0.1:1/scores" \
  "Connection refused"
check "a user without permissions is refused at start" refused \
  "postgresql://visitor:visitor-pw@127.0.0.1:$PG_PORT/scores" "lacks permissions"
check "a malformed URL is refused at start" refused "postgresql://thornwick:$PG_PASSWORD@127.0.0.1:x/scores" \
  "invalid integer value"
check "a malformed password is refused at start, and not shown" refused \
  "postgresql://thornwick:$PG_PASSWORD%ZZ@127.0.0.1:$PG_PORT/scores" "percent-encoded"

# ---- two instances, one database -------------------------------------------------
start_instance a
start_instance b
reply=$("$CLIENT" login "${PORT[a]}" Alice secret)
check "registration through instance a" test "${reply:0:12}" = "200 Welcome!"
reply=$("$CLIENT" login "${PORT[a]}" Alice secret)
check "login through instance a" test "${reply:0:20}" = "200 Password Correct"
reply=$("$CLIENT" login "${PORT[b]}" Alice wrong)
check "a wrong password through instance b" grep -q "^403 " <<< "$reply"
start_ns=$(date +%s%N)
reply=$("$CLIENT" upload "${PORT[a]}" Alice secret 1)
check "upload through instance a" test "$reply" = "200 Score stored in table 101"
seen=""
for _ in $(seq 500); do
  "$CLIENT" fetch "${PORT[b]}" 101 | grep -q "^200 1007|Alice|" && { seen=$((($(date +%s%N) - start_ns) / 1000000)); break; }
  sleep 0.01
done
echo "the record reached instance b after ${seen:-(never)} ms"
check "a record stored through a is served by b" test -n "$seen"

# ---- nginx in front of both ------------------------------------------------------
LB=$(pg_free_port)
nginx_conf() {  # the upstream block names both instances' current ports
  nginx_conf_head "$work" > "$work/nginx.conf"
  cat >> "$work/nginx.conf" << CONF
  upstream thornwick {
    server 127.0.0.1:${PORT[a]} max_fails=1 fail_timeout=5s;
    server 127.0.0.1:${PORT[b]} max_fails=1 fail_timeout=5s;
    keepalive 16;
  }
  server {
    listen 127.0.0.1:$LB;
    location / {
      proxy_pass http://thornwick;
      proxy_connect_timeout 2s;
      proxy_read_timeout 10s;
    }
  }
}
CONF
}
nginx_conf
"$NGINX" -e "$work/nginx/error.log" -c "$work/nginx.conf" -p "$work/nginx" || { cat "$work/nginx/error.log"; exit 1; }
for _ in $(seq 50); do [ -f "$work/nginx.pid" ] && break; sleep 0.05; done
reply=$("$CLIENT" fetch "$LB" 101)
check "a table through nginx" grep -q "^200 1007|Alice|" <<< "$reply"

# Every acknowledged level (table 100 level + 1) must be a stored table.
all_stored() {  # BURST_OUTPUT: every "LEVEL stored" line has its table
  local stored missing=0 level
  stored=$("$SERVER" admin --config "$work/server.conf" tables | awk 'NR > 1 { print $2 }' | sort -u)
  for level in $(awk '$2 == "stored" { print $1 }' "$1"); do
    grep -qx "$((100 * level + 1))" <<< "$stored" || missing=$((missing + 1))
  done
  echo "  $(grep -c ' stored$' "$1") acknowledged, $missing of them not stored"
  [ "$missing" = 0 ]
}

wait_lines() {  # FILE N: until FILE has N lines (at most 10 s)
  for _ in $(seq 200); do [ "$(wc -l < "$1")" -ge "$2" ] && return 0; sleep 0.05; done
  return 1
}

# ---- kill -9 of one instance in a burst ------------------------------------------
: > "$work/burst1"
"$CLIENT" burst "$LB" Alice secret 100 800 4 > "$work/burst1" &
burst=$!
wait_lines "$work/burst1" 100
kill -9 "${PID[a]}"
wait "${PID[a]}" 2> /dev/null
unset 'PID[a]'
killedAt=$(wc -l < "$work/burst1")
wait "$burst"
echo "  burst with kill -9 after $killedAt replies: $(awk '{ print $2 }' "$work/burst1" | sort | uniq -c | xargs)"
check "the kill landed in the middle of the burst" test "$killedAt" -lt 800
check "every upload acknowledged around a kill -9 is stored" all_stored "$work/burst1"
check "uploads go on through the other instance" test "$(grep -c ' stored$' "$work/burst1")" -gt 700

# ---- PostgreSQL stopped and started during a burst -------------------------------
start_instance a
nginx_conf
"$NGINX" -e "$work/nginx/error.log" -c "$work/nginx.conf" -p "$work/nginx" -s reload
: > "$work/burst2"
touch "$work/bursting"
(
  round=0
  while [ -f "$work/bursting" ]; do
    "$CLIENT" burst "$LB" Alice secret $((900 + round % 5 * 20)) 20 4 >> "$work/burst2"
    round=$((round + 1))
    sleep 0.05
  done
) &
burst=$!
wait_lines "$work/burst2" 40
pg_cluster_ctl stop -m fast > /dev/null
stoppedAt=$(wc -l < "$work/burst2")
sleep 1.5
table=$("$CLIENT" fetch "$LB" 101)
refusedDuring=$(tail -n +"$((stoppedAt + 1))" "$work/burst2" | grep -c ' 503$')
pg_cluster_ctl start -w -t 30 -o "$PG_OPTIONS" > /dev/null
startedAt=$(wc -l < "$work/burst2")
back=0
for name in a b; do
  for _ in $(seq 100); do
    reply=$("$CLIENT" upload "${PORT[$name]}" Alice secret 999)
    grep -q '^200 Score' <<< "$reply" && { back=$((back + 1)); break; }
    sleep 0.1
  done
  echo "  instance $name after the restart: $reply"
done
sleep 0.5
rm "$work/bursting"
wait "$burst"
echo "  burst around the restart: $(awk '{ print $2 }' "$work/burst2" | sort | uniq -c | xargs)"
check "tables are served from memory while the database is down" grep -q "^200 1007|Alice|" <<< "$table"
check "uploads while the database is down are refused" test "$refusedDuring" -gt 0
check "no upload is left hanging" test "$(grep -c -v -E ' (stored|kept|503)$' "$work/burst2")" = 0
check "every upload acknowledged around the restart is stored" all_stored "$work/burst2"
check "both instances reconnect by themselves" test "$back" = 2
check "uploads through nginx succeed again" test \
  "$(tail -n +"$((startedAt + 1))" "$work/burst2" | grep -c -E ' (stored|kept)$')" -gt 0

# ---- an SQLite database moved in -----------------------------------------------
# One server on an SQLite file, then its accounts and records copied into a
# new PostgreSQL database by the admin command.
pg_cluster_sql "CREATE DATABASE moved OWNER thornwick" > /dev/null
THORNWICK_DATABASE_URL="" "$SERVER" --port 0 --bind 127.0.0.1 --config "$work/server.conf" --db "$work/old.db" \
  > "$work/old.out" 2>&1 &
old=$!
for _ in $(seq 100); do grep -q "scores in SQLite" "$work/old.out" && break; sleep 0.05; done
oldPort=$(sed -n 's/.*listening on .*:\([0-9]*\)$/\1/p' "$work/old.out")
"$CLIENT" login "$oldPort" Veteran oldpass > /dev/null
"$CLIENT" upload "$oldPort" Veteran oldpass 7 > /dev/null
kill "$old"
wait "$old"
movedUrl=${PG_URL%/scores}/moved
reply=$(THORNWICK_DATABASE_URL=$movedUrl "$SERVER" admin --config "$work/server.conf" import "$work/old.db" 2>&1)
check "an SQLite database moves into PostgreSQL" grep -q "imported 1 records of 1 accounts" <<< "$reply"
reply=$(THORNWICK_DATABASE_URL=$movedUrl "$SERVER" admin --config "$work/server.conf" import "$work/old.db" 2>&1)
check "never into a database with accounts" grep -q "empty one" <<< "$reply"
THORNWICK_DATABASE_URL=$movedUrl start_instance moved
reply=$("$CLIENT" login "${PORT[moved]}" Veteran oldpass)
check "a moved account logs in with its password" test "${reply:0:20}" = "200 Password Correct"
reply=$("$CLIENT" fetch "${PORT[moved]}" 701)
check "a moved record is served" grep -q "^200 1007|Veteran|" <<< "$reply"

# ---- the password is in no log ---------------------------------------------------
check "the database password is written to no log" \
  bash -c "! grep -l -r -- '$PG_PASSWORD' '$work'/*.out '$work'/*.access '$work'/*.audit"

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; for f in "$work"/*.out; do echo "== $f"; tail -5 "$f"; done; exit 1; }
echo "deployment: every check passed"
