#!/usr/bin/env bash
# Runs the program's stop cases (tst_programstop: SIGTERM while connecting,
# while a statement waits or hangs, while results are stored and replayed;
# in the window and headless) N times (default 50) with two busy loops
# beside them, and counts the runs in which a stop ended with a signal
# instead of status 0, and the runs that failed otherwise. A stop that ends
# abnormally is rare and depends on timing: this is how to look for one by
# hand. It is not part of scripts/test.sh. The log of every failed run is
# kept, with the whole standard error of each program it ran.
#   scripts/stress-stop.sh [N]
# Uses the plain build (build/, or VELMORA_BUILD_DIR), made if missing; the
# logs go to the folder named at the end.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-50}
build=${VELMORA_BUILD_DIR:-$root/build}
suite=$build/tests/app/tst_programstop

if [ ! -x "$suite" ]; then
  . "$root/scripts/build-setup.sh"
  configure_plain_build "$build"
  cmake --build "$build" -j "$(nproc)" --target tst_programstop velmora-hytek
fi

logs=$(mktemp -d "${TMPDIR:-/tmp}/velmora-stress-stop.XXXXXX")
busy=()
stop_busy() { for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap stop_busy EXIT
for _ in 1 2; do
  (while :; do :; done) &
  busy+=($!)
done

# One cluster for every run: the suite empties the tables before each case.
QT_QPA_PLATFORM=offscreen "$root/scripts/with-private-net.sh" "$root/scripts/with-test-db.sh" \
  bash -c '
    suite=$1 runs=$2 logs=$3 root=$4
    signalled=0 failed=0
    for run in $(seq 1 "$runs"); do
      log=$logs/run-$run.log
      if "$root/scripts/with-fresh-home.sh" "$suite" >"$log" 2>&1; then
        rm -f "$log"
        status="passed"
      elif grep -q "velmora-hytek: fatal signal\|died of signal" "$log"; then
        signalled=$((signalled + 1))
        status="a stop ended with a signal"
      else
        failed=$((failed + 1))
        status="failed otherwise"
      fi
      # What the programs of a failed run said, whole.
      [ "$status" = passed ] || cp -r "$suite.stderr" "$logs/run-$run.stderr" 2>/dev/null || true
      echo "stress-stop: run $run of $runs: $status"
    done
    echo "stress-stop: $signalled of $runs runs had a stop that ended with a signal, $failed failed otherwise"
    [ "$signalled" -eq 0 ] && [ "$failed" -eq 0 ]
  ' stress-stop "$suite" "$runs" "$logs" "$root" && status=0 || status=$?
echo "stress-stop: logs of the failed runs in $logs"
exit $status
