#!/usr/bin/env bash
# The Windows program's serial line when the other end goes and comes back,
# under Wine: the program (without window) on COM1, mapped to one end of a
# pseudo-terminal pair made by socat; socat ended (the far end closed, as a
# pulled adapter or a timing PC switched off is seen) and started again on
# the same names. Prints how long the program took to report the line lost
# and to reopen it, and whether it answers on the reopened line; fails when
# the loss is not reported within 3 s, the reopening not within 5 s, or a
# request goes unanswered.
# Runs inside scripts/with-private-net.sh, scripts/with-test-db.sh --demo and
# scripts/windows/with-wine.sh.
#   scripts/windows/wine-line-check.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
winbuild=${1:?Windows build directory}
linbuild=${2:?Linux build directory}
: "${WINEPREFIX:?run me through scripts/windows/with-wine.sh}"
sim=$linbuild/tools/timing-sim/timing-sim
. "$root/scripts/check-helpers.sh"
start_work velmora-wine-line

now_ms() { date +%s%3N; }
# Waits up to $2 ms for the program's log to hold $1; prints the ms it took.
wait_for_log() {
  local text=$1 limit=$2 from
  from=$(now_ms)
  while [ $(( $(now_ms) - from )) -lt "$limit" ]; do
    if grep -q "$text" "$work/program.log"; then echo $(( $(now_ms) - from )); return 0; fi
    sleep 0.05
  done
  return 1
}
plug() {
  socat pty,raw,echo=0,link="$work/bridge-line" pty,raw,echo=0,link="$work/timing-line" 2>>"$work/socat.log" &
  socat_pid=$!
  pids+=("$socat_pid")
  for _ in $(seq 100); do [ -e "$work/bridge-line" ] && [ -e "$work/timing-line" ] && return 0; sleep 0.05; done
  echo "wine-line-check: no pseudo-terminal pair: $(cat "$work/socat.log")" >&2
  return 1
}
answers() { "$sim" --device "$work/timing-line" --timeout 3000 WHM 2>&1 | grep -q '^<< WHR Velmora - Hytek'; }

plug
# COM1 names the link, not the pseudo-terminal behind it, so the line found
# again is the one socat makes anew.
port=$("$here/wine-com-port.sh" "$work/bridge-line")
wine "$winbuild/velmora-hytek.exe" --headless --port "$port" --competition 1 \
  >"$work/program.log" 2>&1 &
pids+=($!)
wait_for_log "Serial line $port open" 60000 >/dev/null || { echo "FAILED: the line did not open"; tail -20 "$work/program.log"; exit 1; }
answers && expect "answers on $port" yes yes || expect "answers on $port" yes no

kill "$socat_pid"; wait "$socat_pid" 2>/dev/null || true
if lost_ms=$(wait_for_log "hung up; port closed" 3000); then
  echo "line lost: reported ${lost_ms} ms after the far end closed"
  expect "the loss reported within 3 s" yes yes
else
  expect "the loss reported within 3 s" yes no
fi

plug
if back_ms=$(wait_for_log "is back; port reopened" 5000); then
  echo "line back: reopened ${back_ms} ms after the far end came back"
  expect "the line reopened within 5 s" yes yes
else
  expect "the line reopened within 5 s" yes no
fi
answers && expect "answers on the reopened line" yes yes || expect "answers on the reopened line" yes no
[ "$fail" -eq 0 ] || tail -30 "$work/program.log" >&2
exit "$fail"
