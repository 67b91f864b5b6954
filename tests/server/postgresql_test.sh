#!/usr/bin/env bash
# The store's behaviour table against PostgreSQL: starts a throw-away
# cluster and runs the store tests' PostgreSQL cases on it.
#   postgresql_test.sh TEST_BINARY
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/pg_cluster.sh"
work=$(mktemp -d)
chmod 755 "$work"
trap 'pg_cluster_stop; rm -rf "$work"' EXIT
pg_cluster_start "$work/pg" || exit $?
THORNWICK_TEST_POSTGRES="postgresql:///postgres?host=$PG_SOCK&port=$PG_PORT&user=postgres" \
  "$1" --gtest_filter='*/PostgreSQL'
