#!/usr/bin/env bash
# Runs a command against a throw-away PostgreSQL cluster of its own: created in a temporary
# folder, listening on a Unix socket in that folder only, stopped and removed whatever the outcome.
#   tests/postgres/pg_cluster.sh COMMAND [ARGS...]
# The command sees LIVRO_TEST_PG, the conninfo of the cluster's administrator.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

bindir=""
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then bindir="$d"; break; fi
done
if [ -z "$bindir" ]; then
  echo "pg_cluster: no PostgreSQL server in /usr/lib/postgresql/*/bin (run make deps)" >&2
  exit 1
fi

# initdb refuses to run as root: the cluster then belongs to the postgres user.
as_owner() { "$@"; }
owner="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  as_owner() { runuser -u postgres -- "$@"; }
fi

dir="$(mktemp -d /tmp/livro-pg.XXXXXX)"
data="$dir/data"
started=0
cleanup() {
  if [ "$started" -eq 1 ]; then
    as_owner "$bindir/pg_ctl" -D "$data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}
child=""
stop_child() {
  if [ -n "$child" ]; then kill -TERM "$child" 2>/dev/null || true; wait "$child" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'stop_child; exit 130' INT
trap 'stop_child; exit 143' TERM HUP

[ "$owner" = "$(id -un)" ] || chown "$owner" "$dir"
as_owner "$bindir/initdb" -D "$data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 \
  >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
# Password logins for the members of livro_senhas (the tests' own roles); everyone else of this
# private cluster is trusted.
{
  echo "local all +livro_senhas scram-sha-256"
  echo "local all all trust"
} >"$data/pg_hba.conf"
started=1
if ! as_owner "$bindir/pg_ctl" -D "$data" -w -t 60 -l "$dir/server.log" \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off \
        -c max_connections=60 -c log_min_messages=warning" start >/dev/null; then
  cat "$dir/server.log" >&2 || true
  exit 1
fi

export LIVRO_TEST_PG="host=$dir port=5432 dbname=postgres user=postgres"
"$bindir/psql" -X -q -v ON_ERROR_STOP=1 "$LIVRO_TEST_PG" -c "CREATE ROLE livro_senhas NOLOGIN" \
  >/dev/null
# In the background, so that a signal to this script stops the command and the cluster at once.
set +e
"$@" &
child=$!
wait "$child"
status=$?
child=""
set -e
exit $status
