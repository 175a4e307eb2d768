#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL cluster holding the competition
# schema (and the demo meeting with --demo), then removes the cluster.
# Run it inside scripts/with-private-net.sh: the server listens on loopback.
#   scripts/with-test-db.sh [--demo] COMMAND [ARGS...]
# The command finds the cluster through VELMORA_PG_DIR (for scripts/pg-cluster.sh)
# and VELMORA_PG_PORT; the login is test / wirf on database velmora.
# With VELMORA_PG_TEMPLATES naming a folder that scripts/test.sh filled once
# per run (schema/ and demo/, made by "pg-cluster.sh template"), the cluster is
# a copy of the matching template instead of a new initdb: a fraction of a
# second instead of several. Without it, the cluster is made from scratch.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")

demo=0
if [ "${1:-}" = "--demo" ]; then demo=1; shift; fi
[ $# -ge 1 ] || { echo "usage: $0 [--demo] COMMAND [ARGS...]" >&2; exit 2; }

if [ -z "${VELMORA_PRIVATE_NET:-}" ]; then
  echo "with-test-db: run me inside scripts/with-private-net.sh" >&2
  exit 3
fi

dir=$(mktemp -d /tmp/velmora-pg.XXXXXX)
cleanup() { "$here/pg-cluster.sh" destroy "$dir" || true; }
trap cleanup EXIT

port=${VELMORA_PG_PORT:-5432}
templates=${VELMORA_PG_TEMPLATES:-}
if [ $demo -eq 1 ] && [ -n "$templates" ] && [ -f "$templates/demo/ready" ]; then
  "$here/pg-cluster.sh" clone "$templates/demo" "$dir" "$port"
else
  if [ -n "$templates" ] && [ -f "$templates/schema/ready" ]; then
    "$here/pg-cluster.sh" clone "$templates/schema" "$dir" "$port"
  else
    "$here/pg-cluster.sh" create "$dir" "$port"
  fi
  if [ $demo -eq 1 ]; then "$here/pg-cluster.sh" load "$dir" "$root/db/demo.sql"; fi
fi

export VELMORA_PG_DIR="$dir" VELMORA_PG_PORT="$port" VELMORA_PG_CLUSTER="$here/pg-cluster.sh"
set +e
"$@"
rc=$?
set -e
exit $rc
