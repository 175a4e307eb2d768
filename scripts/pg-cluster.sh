#!/usr/bin/env bash
# A private, throwaway PostgreSQL cluster in a directory of its own, listening
# on 127.0.0.1 and on a Unix socket in that directory. Meant to run inside the
# private network namespace (scripts/with-private-net.sh).
# As root, the server and psql run as the postgres account. That account may
# not be able to read the checkout or enter the current folder (a clone in a
# 0700 home folder): SQL files reach psql on standard input, and every command
# of the account starts in the cluster's own folder.
#   scripts/pg-cluster.sh create DIR [PORT]   make and start a cluster with the
#                                             database "velmora" and db/schema.sql
#   scripts/pg-cluster.sh template DIR [--from TEMPLATE] [FILE.sql...]
#                                             make a stopped cluster as create
#                                             does (or as a copy of another
#                                             template), with the SQL files
#                                             loaded, to be copied by clone
#   scripts/pg-cluster.sh clone TEMPLATE DIR [PORT]
#                                             start a copy of a template: a
#                                             cluster as create makes it in a
#                                             fraction of initdb's seconds
#   scripts/pg-cluster.sh load DIR FILE.sql   run an SQL file as the superuser
#   scripts/pg-cluster.sh psql DIR [ARGS...]  psql as the superuser on "velmora"
#   scripts/pg-cluster.sh tls DIR CERT KEY    serve TLS with that certificate and key
#                                             (PEM) and take TCP logins over TLS only
#   scripts/pg-cluster.sh start|stop|restart DIR
#   scripts/pg-cluster.sh destroy DIR         stop it and remove the directory
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
cmd=${1:?command}
dir=$(realpath -m "${2:?directory}")

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$pgbin" ] || { echo "pg-cluster: PostgreSQL server is not installed (scripts/install-deps.sh)" >&2; exit 1; }

# The server refuses to run as root: run it as the postgres account then.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd "$dir" && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

port_of() { cat "$dir/port"; }

start() {
  as_owner "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -c port=$(port_of) -c unix_socket_directories=$dir -c fsync=off -c full_page_writes=off -c synchronous_commit=off" \
    start >/dev/null
}

stop() {
  [ -f "$dir/data/postmaster.pid" ] || return 0
  # A test that froze the server (SIGSTOP) and died before resuming it would
  # leave it unable to stop: let it run first.
  local postmaster
  postmaster=$(head -1 "$dir/data/postmaster.pid")
  kill -CONT "$postmaster" $(ps -o pid= --ppid "$postmaster" 2>/dev/null) 2>/dev/null || true
  as_owner "$pgbin/pg_ctl" -D "$dir/data" -w -t 60 -m fast stop >/dev/null || true
}

superuser_psql() {
  as_owner "$pgbin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$(port_of)" -U postgres "$@"
}

# The cluster's folder, owned by whoever runs the server.
make_folder() {
  mkdir -p "$dir"
  [ "$(id -u)" -ne 0 ] || chown postgres: "$dir"
  echo "$1" > "$dir/port"
}

# initdb, the database "velmora" and the schema, left running.
initialise() {
  make_folder "$1"
  as_owner "$pgbin/initdb" -D "$dir/data" -U postgres --auth-local=trust \
    --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 --wal-segsize=1 >/dev/null
  start
  superuser_psql -d postgres -c "CREATE DATABASE velmora"
  superuser_psql -d velmora <"$root/db/schema.sql" >/dev/null
}

# The data folder of a finished template, copied: a cluster as initialise
# leaves it, without initdb's seconds.
copy_template() {
  [ -f "$1/ready" ] || { echo "pg-cluster: $1 is no finished template" >&2; exit 1; }
  make_folder "$2"
  cp -a "$1/data" "$dir/data"
}

case "$cmd" in
  create)
    initialise "${3:-5432}"
    ;;
  template)
    shift 2
    base=""
    if [ "${1:-}" = "--from" ]; then base=$(realpath -m "${2:?template}"); shift 2; fi
    # A template is only ever copied stopped and whole: "ready" comes last,
    # and a template that failed half-way leaves no server running.
    rm -f "$dir/ready"
    trap '[ -f "$dir/ready" ] || stop' EXIT
    if [ -n "$base" ]; then copy_template "$base" 5432; start; else initialise 5432; fi
    for sql in "$@"; do superuser_psql -d velmora <"$sql" >/dev/null; done
    stop
    touch "$dir/ready"
    ;;
  clone)
    template=$dir
    dir=$(realpath -m "${3:?directory}")
    copy_template "$template" "${4:-5432}"
    start
    ;;
  tls)
    install -m 0644 "${3:?certificate}" "$dir/data/server.crt"
    install -m 0600 "${4:?key}" "$dir/data/server.key"
    [ "$(id -u)" -ne 0 ] || chown postgres: "$dir/data/server.crt" "$dir/data/server.key"
    printf "ssl = on\nssl_cert_file = 'server.crt'\nssl_key_file = 'server.key'\n" >>"$dir/data/postgresql.conf"
    sed -i 's/^host\([[:space:]]\)/hostssl\1/' "$dir/data/pg_hba.conf"
    stop; start
    ;;
  load)    superuser_psql -d velmora <"${3:?sql file}" >/dev/null ;;
  psql)    shift 2; superuser_psql -d velmora "$@" ;;
  start)   start ;;
  stop)    stop ;;
  restart) stop; start ;;
  destroy) stop; rm -rf "$dir" ;;
  *) echo "pg-cluster: unknown command $cmd" >&2; exit 2 ;;
esac
