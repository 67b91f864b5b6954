# A throw-away PostgreSQL cluster for the score server's tests, sourced by
# them: initdb into a temporary folder as an unprivileged user (the user
# nobody when the tests run as root: PostgreSQL refuses to run as root), then
# pg_ctl on a free loopback port. No system service is used.
#
#   pg_cluster_start DIR   creates and starts it; sets PG_PORT, PG_SOCK,
#                          PG_OPTIONS (for pg_cluster_ctl start -o), and
#                          PG_URL (the role thornwick, owner of the database
#                          scores, with a password, over TCP)
#   pg_cluster_sql SQL     runs SQL as the superuser (database postgres)
#   pg_cluster_ctl ARGS    pg_ctl on it (stop, start, restart ...)
#   pg_cluster_stop        stops it (fast)
#   loadtest_server_conf   a server configuration for many requests from
#                          loopback behind nginx: limits lifted, a cheap
#                          hash, levels up to 1000 (table 100 level + 1)
#   nginx_conf_head DIR [WORKERS]  the start of an nginx configuration
#                          (WORKERS processes, 1 by default; its pid, logs
#                          and temporary files under DIR, the proxy
#                          settings), up to an open http block
# Returns 77 from pg_cluster_start when PostgreSQL is not installed.

PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2> /dev/null | sort -V | tail -1)
PG_PASSWORD=thorn-secret-7Q

pg_as_owner() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all -- "$@"
  else
    "$@"
  fi
}

# A loopback port nothing answers on (bash's own /dev/tcp: nothing to install).
pg_free_port() {
  local port
  # Each $(...) starts with its parent's RANDOM: seeded apart, two calls in
  # a row give two ports.
  RANDOM=$((BASHPID ^ 10#$(date +%N)))
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 12000))  # below the ephemeral ports outgoing connections hold
    (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null || { echo "$port"; return 0; }
  done
  return 1
}

pg_cluster_start() {
  PG_DIR=$1
  if [ -z "$PG_BIN" ] || [ ! -x "$PG_BIN/initdb" ]; then
    echo "SKIP: PostgreSQL is not installed (the Debian package postgresql; scripts/setup.sh installs it)"
    return 77
  fi
  mkdir -p "$PG_DIR/sock"
  [ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$PG_DIR"
  PG_PORT=$(pg_free_port)
  PG_SOCK=$PG_DIR/sock
  pg_as_owner "$PG_BIN/initdb" -D "$PG_DIR/data" -U postgres -A trust --auth-host=scram-sha-256 -E UTF8 \
    --locale=C.UTF-8 --no-sync > "$PG_DIR/initdb.log" 2>&1 || { cat "$PG_DIR/initdb.log"; return 1; }
  # fsync off unless PG_FSYNC=on: the tests end server instances and
  # restart PostgreSQL, but never the machine, so what PostgreSQL has
  # written is kept.
  PG_OPTIONS="-p $PG_PORT -k $PG_SOCK -c listen_addresses=127.0.0.1 -c fsync=${PG_FSYNC:-off}"
  pg_cluster_ctl start -w -t 30 -o "$PG_OPTIONS" \
    > /dev/null || { cat "$PG_DIR/log"; return 1; }
  pg_cluster_sql "CREATE ROLE thornwick LOGIN PASSWORD '$PG_PASSWORD'" &&
    pg_cluster_sql "CREATE DATABASE scores OWNER thornwick" &&
    pg_cluster_sql "CREATE ROLE visitor LOGIN PASSWORD 'visitor-pw'" || return 1
  PG_URL="postgresql://thornwick:$PG_PASSWORD@127.0.0.1:$PG_PORT/scores"
}

pg_cluster_ctl() {
  pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/log" "$@"
}

pg_cluster_sql() {
  pg_as_owner "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$PG_SOCK" -p "$PG_PORT" -U postgres -d "${2:-postgres}" \
    -tA -c "$1"
}

pg_cluster_stop() {
  [ -n "${PG_DIR:-}" ] && [ -d "$PG_DIR/data" ] && pg_cluster_ctl stop -m immediate > /dev/null 2>&1
  return 0
}

nginx_conf_head() {
  mkdir -p "$1/nginx"
  chmod 777 "$1/nginx"  # its workers run as nobody when it starts as root
  cat << CONF
pid $1/nginx.pid;
worker_processes ${2:-1};
error_log $1/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $1/nginx/body;
  proxy_temp_path $1/nginx/proxy;
  fastcgi_temp_path $1/nginx/fastcgi;
  uwsgi_temp_path $1/nginx/uwsgi;
  scgi_temp_path $1/nginx/scgi;
  proxy_http_version 1.1;
  proxy_set_header Connection "";
  proxy_set_header X-Real-IP \$remote_addr;
CONF
}

loadtest_server_conf() {
  cat << CONF
threads = 2
max_level = 1000
trusted_proxies = 127.0.0.1
attempts_per_address_per_minute = 1000000
failures_per_address_per_minute = 1000000
failures_per_address_and_name_per_minute = 1000000
registrations_per_address_per_hour = 1000000
hash_ops = 1
hash_memory_kib = 8
stats_interval = 0
CONF
}
