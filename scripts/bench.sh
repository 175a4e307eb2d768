#!/usr/bin/env bash
# What each serial command costs velmora-hytek, on a season-sized database:
# builds the program and the bench (Release), then, inside a private network
# namespace with a throwaway cluster holding db/season.sql, times every
# command with the database on loopback, then 2 ms and 10 ms round trip away,
# and prints one table (times in ms and, behind the proxy, in round trips).
# Then a fault run: 30 heats of results over 60 s while the database is
# stopped for 40 s, with what was stored, stored twice or lost. Last a kill
# run: 30 heats of results while the program is killed (SIGKILL) 10 times and
# started again on its journal and the database is stopped for 20 s, heats
# without a reply or answered NOK sent again; again what was stored, stored
# twice or lost. Last a lost-answer run: four rounds of 20 heats each, the
# program reaching the database through a proxy that now and then lets a
# heat's COMMIT through and cuts the connection before its answer, then
# refuses connections for 4.5 s; heats without a reply or answered NOK sent
# again; what was stored, stored twice or lost, per round and together. It
# reports; it fails only when an answer is wrong or a result is lost or
# stored twice.
#   scripts/bench.sh [--build-dir DIR] [--kill-run-only] [--kill-seed N]
#                    [--lost-answer-run-only] [--lost-answer-seed N]
#                    [velmora-bench options for the timed run, e.g. --repetitions 200]
# --kill-run-only makes only the kill run, --lost-answer-run-only only the
# lost-answer run (both: those two); --kill-seed repeats the kill run of an
# earlier seed, --lost-answer-seed one round of the lost-answer run (the runs
# print their seeds).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")

build=${TMPDIR:-/tmp}/velmora-bench-build
kill_run_only=0
kill_seed=()
lost_answer_run_only=0
lost_answer_seed=()
timed_run_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=${2:?build directory}; shift 2 ;;
    --kill-run-only) kill_run_only=1; shift ;;
    --kill-seed) kill_seed=(--kill-seed "${2:?seed}"); shift 2 ;;
    --lost-answer-run-only) lost_answer_run_only=1; shift ;;
    --lost-answer-seed) lost_answer_seed=(--lost-answer-seed "${2:?seed}"); shift 2 ;;
    *) timed_run_options+=("$1"); shift ;;
  esac
done

"$here/install-deps.sh" >&2

echo "bench: building (Release) in $build" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target velmora-hytek discovery-responder velmora-bench velmora-delay-proxy >&2

status=0
all_runs=0
if [ $kill_run_only -eq 0 ] && [ $lost_answer_run_only -eq 0 ]; then all_runs=1; fi
if [ $all_runs -eq 1 ]; then
  "$here/with-private-net.sh" "$here/with-fresh-home.sh" "$here/with-test-db.sh" "$root/bench/run-bench.sh" "$build" \
    "${timed_run_options[@]}" || status=$?

  # The fault run, on a cluster of its own: results keep coming while the
  # database is stopped for 40 s and started again.
  echo "bench: fault run (about two minutes)" >&2
  "$here/with-private-net.sh" "$here/with-fresh-home.sh" "$here/with-test-db.sh" "$root/bench/run-bench.sh" "$build" --fault-run || status=$?
fi

# The kill run, on a cluster and settings of its own: the program dies and
# starts again, with the competition it remembers kept out of the user's.
if [ $all_runs -eq 1 ] || [ $kill_run_only -eq 1 ]; then
  echo "bench: kill run (about two minutes)" >&2
  "$here/with-private-net.sh" "$here/with-fresh-home.sh" "$here/with-test-db.sh" "$root/bench/run-bench.sh" \
    "$build" --kill-run "${kill_seed[@]}" || status=$?
fi

# The lost-answer run, likewise on a cluster and settings of its own.
if [ $all_runs -eq 1 ] || [ $lost_answer_run_only -eq 1 ]; then
  if [ ${#lost_answer_seed[@]} -gt 0 ]; then
    echo "bench: lost-answer run (about a minute)" >&2
  else
    echo "bench: lost-answer run, four rounds (about four minutes)" >&2
  fi
  "$here/with-private-net.sh" "$here/with-fresh-home.sh" "$here/with-test-db.sh" "$root/bench/run-bench.sh" \
    "$build" --lost-answer-run "${lost_answer_seed[@]}" || status=$?
fi
exit $status
