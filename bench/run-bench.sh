#!/usr/bin/env bash
# Loads the season into the test cluster and runs the bench driver against
# the built program. Runs inside scripts/with-private-net.sh and
# scripts/with-test-db.sh; scripts/bench.sh builds and calls it.
#   bench/run-bench.sh BUILD_DIR [velmora-bench options...]
set -euo pipefail

build=${1:?build directory}
shift

if [ -z "${VELMORA_PRIVATE_NET:-}" ] || [ -z "${VELMORA_PG_DIR:-}" ]; then
  echo "run-bench: run me through scripts/with-private-net.sh scripts/with-test-db.sh" >&2
  exit 3
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")

# VELMORA_BENCH_PROGRAM: another build of the program (the Windows one, with
# VELMORA_BENCH_PROGRAM_LAUNCHER=wine).
program=${VELMORA_BENCH_PROGRAM:-$build/src/app/velmora-hytek}
responder=$build/tools/discovery-responder/discovery-responder
driver=$build/bench/velmora-bench
proxy=$build/bench/velmora-delay-proxy
for binary in "$program" "$responder" "$driver" "$proxy"; do
  [ -x "$binary" ] || { echo "run-bench: $binary is not built" >&2; exit 1; }
done

echo "run-bench: loading the season" >&2
"$VELMORA_PG_CLUSTER" load "$VELMORA_PG_DIR" "$root/db/season.sql"

exec "$driver" --program "$program" --responder "$responder" --proxy "$proxy" \
  --cluster-dir "$VELMORA_PG_DIR" --db-port "$VELMORA_PG_PORT" "$@"
