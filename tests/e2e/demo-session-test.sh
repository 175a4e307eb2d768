#!/usr/bin/env bash
# The whole chain from outside: discovery, connection, start lists, look-ups
# and results, played by timing-sim against the real program over a
# pseudo-terminal, and one heat saved by it into the folder the bridge shares
# with it; then the stored rows read back from the database.
# Runs inside scripts/with-private-net.sh and scripts/with-test-db.sh --demo.
#   demo-session-test.sh SOURCE_DIR BUILD_DIR [window|headless] [WINDOW_PNG]
# headless: the bridge without window, tray or display, on competition 1.
# WINDOW_PNG: where the window's picture is kept (by default it goes with the
# rest of the session's files).
set -euo pipefail

source_dir=${1:?source directory}
build=${2:?build directory}
mode=${3:-window}
. "$source_dir/scripts/check-helpers.sh"
start_work velmora-e2e
png=${4:-$work/window.png}

if [ "$mode" = headless ]; then
  "$source_dir/scripts/demo-session.sh" --headless 1 --lynx-heat 3,1,2 "$build" \
    "$source_dir/scripts/sessions/morning.txt"
else
  "$source_dir/scripts/demo-session.sh" --lynx-heat 3,1,2 "$build" "$source_dir/scripts/sessions/morning.txt" \
    "$png"
fi

expect "RFL, REM and results file stored with bib, time, wind and timing kind" \
"14|10.42|0.6|PHF
11|10.47|0.6|PHF
12|10.6|0.6|PHM
15|10.81|0.6|PHF
13|10.61|-0.3|PHF
22|10.9|-0.3|PHM
16|11.02|-0.3|PHF
23|11.134|-0.3|PHF
42|10.40|0.4|PHF
44|10.47|0.4|PHF" \
"$(query "SELECT c.bib, pr.time, pr.wind, pr.timingkind FROM photofinishresults pr
            JOIN participants p ON p.participation = pr.participation AND p.seqno = 1
            JOIN competitors c ON c.id = p.competitor ORDER BY pr.id")"

expect "every stored result logged for the heat" "10|hytek emulator" \
"$(query "SELECT count(*), min(system) FROM heatlog")"

expect "lanes from RFL recorded" "11|3|3
14|4|4
12|5|5
15|6|6" \
"$(query "SELECT c.bib, pa.laneorder, pa.initialorder FROM participations pa
            JOIN participants p ON p.participation = pa.id AND p.seqno = 1
            JOIN competitors c ON c.id = p.competitor
           WHERE pa.heat = 101011 ORDER BY pa.laneorder")"

expect "notices for the other programs" "zentravik results|101011;hytek emulator
zentravik next event|101012;hytek emulator
zentravik results|101012;hytek emulator
zentravik next event|101021;hytek emulator
zentravik results|103012;hytek emulator" \
"$(query "SELECT type, data FROM whatishappening ORDER BY id")"

expect "the runner who did not finish: his lane from the results file, no time" "5|0" \
"$(query "SELECT pa.laneorder, (SELECT count(*) FROM photofinishresults pr WHERE pr.participation = pa.id)
            FROM participations pa JOIN participants p ON p.participation = pa.id AND p.seqno = 1
            JOIN competitors c ON c.id = p.competitor WHERE pa.heat = 103012 AND c.bib = '46'")"

if [ "$mode" != headless ]; then
  [ -s "$png" ] && echo "ok: window picture written" || { echo "FAILED: no window picture"; fail=1; }
fi
exit $fail
