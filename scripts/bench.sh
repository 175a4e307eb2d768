#!/usr/bin/env bash
# What each serial command costs velmora-hytek, on a season-sized database:
# builds the program and the bench (Release), then, inside a private network
# namespace with a throwaway cluster holding db/season.sql, times every
# command with the database on loopback, then 2 ms and 10 ms round trip away,
# and prints one table (times in ms and, behind the proxy, in round trips).
# Then a fault run: 30 heats of results over 60 s while the database is
# stopped for 40 s, with what was stored, stored twice or lost. It reports; it
# fails only when an answer is wrong or a result is lost or stored twice.
#   scripts/bench.sh [--build-dir DIR] [velmora-bench options, e.g. --repetitions 200]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")

build=${TMPDIR:-/tmp}/velmora-bench-build
if [ "${1:-}" = "--build-dir" ]; then
  build=${2:?build directory}
  shift 2
fi

"$here/install-deps.sh" >&2

echo "bench: building (Release) in $build" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target velmora-hytek discovery-responder velmora-bench velmora-delay-proxy >&2

status=0
"$here/with-private-net.sh" "$here/with-test-db.sh" "$root/bench/run-bench.sh" "$build" "$@" || status=$?

# The fault run, on a cluster of its own: results keep coming while the
# database is stopped for 40 s and started again.
echo "bench: fault run (about two minutes)" >&2
"$here/with-private-net.sh" "$here/with-test-db.sh" "$root/bench/run-bench.sh" "$build" --fault-run || status=$?
exit $status
