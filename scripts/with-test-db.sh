#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL cluster holding the competition
# schema (and the demo meeting with --demo), then removes the cluster.
# Run it inside scripts/with-private-net.sh: the server listens on loopback.
#   scripts/with-test-db.sh [--demo] COMMAND [ARGS...]
# The command finds the cluster through VELMORA_PG_DIR (for scripts/pg-cluster.sh)
# and VELMORA_PG_PORT; the login is test / wirf on database velmora.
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
"$here/pg-cluster.sh" create "$dir" "$port"
if [ $demo -eq 1 ]; then "$here/pg-cluster.sh" load "$dir" "$root/db/demo.sql"; fi

export VELMORA_PG_DIR="$dir" VELMORA_PG_PORT="$port" VELMORA_PG_CLUSTER="$here/pg-cluster.sh"
set +e
"$@"
rc=$?
set -e
exit $rc
