#!/usr/bin/env bash
# The Windows program under Wine without the serial line's replies: found
# through discovery, connected to the test cluster with the demo meeting, it
# writes the start lists into the folder it shares with the timing system,
# and timing-sim (Linux) saves heat 3/1/2's results there as a .lif file, as
# FinishLynx does; the rows the program stored are read back and checked.
# The window, on the display of DISPLAY, is kept as a picture in WINDOW_PNG
# once the heat is stored.
# Runs inside scripts/with-private-net.sh, scripts/with-test-db.sh --demo and
# scripts/windows/with-wine.sh.
#   scripts/windows/wine-filelink-check.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR [WINDOW_PNG]
# VELMORA_WINDOWS_PROGRAM: the program to run, if not the build's (the
# installed one, scripts/windows/wine-installer-check.sh).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
winbuild=${1:?Windows build directory}
linbuild=${2:?Linux build directory}
png=${3:-}
: "${WINEPREFIX:?run me through scripts/windows/with-wine.sh}"
: "${VELMORA_PG_DIR:?run me through scripts/with-test-db.sh --demo}"

. "$here/../check-helpers.sh"
start_work velmora-filelink-check

"$linbuild/tools/discovery-responder/discovery-responder" --name "Stadium database" --user test \
  --password wirf --port "$VELMORA_PG_PORT" >"$work/responder.log" 2>&1 &
pids+=($!)
# A line for the port the program opens; nobody speaks on it.
start_line_pair "$work/bridge-line" "$work/timing-line"
port=$("$here/wine-com-port.sh" "$(readlink -f "$work/bridge-line")")
mkdir -p "$work/lynx"
picture=()
[ -z "$png" ] || picture=(--screenshot "$png")
wine "${VELMORA_WINDOWS_PROGRAM:-$winbuild/velmora-hytek.exe}" --port "$port" --journal "$work/results-journal.sqlite" \
  --lynx-folder "$work/lynx" "${picture[@]}" >"$work/program.log" 2>&1 &
pids+=($!)

waitForLog() {  # PATTERN SECONDS
  for _ in $(seq $(( $2 * 2 ))); do
    grep -aq "$1" "$work/program.log" && return 0
    sleep 0.5
  done
  echo "wine-filelink-check: no \"$1\" in the program's log after $2 s; log:" >&2
  tail -20 "$work/program.log" >&2
  return 1
}
waitForLog "Start lists written" 90
echo "start lists in the shared folder: $(cd "$work/lynx" && echo *)"
"$linbuild/tools/timing-sim/timing-sim" --folder "$work/lynx" --heat 3,1,2 --dnf 46 >"$work/sim.log"
waitForLog "results file .*\.lif read" 30

# The program stores the heat a moment after it has read the file.
stored=
for _ in $(seq 30); do
  stored=$(query "SELECT c.bib, pr.time, pr.wind, pr.timingkind, pr.system FROM photofinishresults pr
                    JOIN participants p ON p.participation = pr.participation AND p.seqno = 1
                    JOIN competitors c ON c.id = p.competitor ORDER BY pr.id")
  [ -n "$stored" ] && break
  sleep 1
done
expect "results file of heat 3/1/2 stored with bib, time, wind, timing kind and system" \
"42|10.40|0.4|PHF|hytek emulator
44|10.47|0.4|PHF|hytek emulator" "$stored"
expect "the runner who did not finish: his lane from the results file, no time" "5|0" \
"$(query "SELECT pa.laneorder, (SELECT count(*) FROM photofinishresults pr WHERE pr.participation = pa.id)
            FROM participations pa JOIN participants p ON p.participation = pa.id AND p.seqno = 1
            JOIN competitors c ON c.id = p.competitor WHERE pa.heat = 103012 AND c.bib = '46'")"
if [ -n "$png" ]; then
  if [ -s "$png" ]; then echo "ok: window picture $png"; else echo "FAILED: no window picture"; fail=1; fi
fi
if grep -aq "removed or replaced while in use" "$work/program.log"; then
  echo "FAILED: the journal was taken for replaced while in use"
  fail=1
fi
exit $fail
