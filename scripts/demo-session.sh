#!/usr/bin/env bash
# One meeting session against the real program: a discovery responder
# announcing the test cluster, a serial line made of a pseudo-terminal pair,
# velmora-hytek on one end and timing-sim playing the timing system on the
# other. Runs inside scripts/with-private-net.sh and scripts/with-test-db.sh.
# Beside the line the bridge shares a folder with the timing system: it
# writes the start lists there, and timing-sim saves one heat's results into
# it as a .lif file, as FinishLynx does, for the heat --lynx-heat names.
#   scripts/demo-session.sh [--headless COMPETITION] [--lynx-heat E,R,H] BUILD_DIR SCRIPT [WINDOW_PNG]
# --headless runs the bridge without window or tray on that competition, with
# no display at all, and ends it with SIGTERM afterwards, which must end it
# cleanly (exit status 0, within a few seconds).
# Exits non-zero when a step failed; leaves nothing running.
# Another build of the program (the Windows one under Wine, from
# scripts/windows-test.sh) comes in through the environment:
#   VELMORA_DEMO_PROGRAM      the command that starts the program, words split;
#                             with VELMORA_DEMO_LAUNCHER, the program's path as
#                             it is (an installed one's may hold spaces)
#   VELMORA_DEMO_LAUNCHER     what starts that program (wine)
#   VELMORA_DEMO_PORT_MAPPER  a command given the bridge's end of the line that
#                             prints the port name the program opens instead
set -euo pipefail

headless=
if [ "${1:-}" = --headless ]; then
  headless=${2:?competition id}
  shift 2
fi
lynx_heat=
if [ "${1:-}" = --lynx-heat ]; then
  lynx_heat=${2:?event,round,heat}
  shift 2
fi

build=${1:?build directory}
script=${2:?timing-sim script}
png=${3:-}

if [ -z "${VELMORA_PRIVATE_NET:-}" ] || [ -z "${VELMORA_PG_DIR:-}" ]; then
  echo "demo-session: run me through scripts/with-private-net.sh scripts/with-test-db.sh" >&2
  exit 3
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$build/src/app/velmora-hytek
if [ -n "${VELMORA_DEMO_LAUNCHER:-}" ]; then
  program=${VELMORA_DEMO_PROGRAM:?the program VELMORA_DEMO_LAUNCHER starts}
  program_command=("$VELMORA_DEMO_LAUNCHER" "$program")
else
  read -r -a program_command <<<"${VELMORA_DEMO_PROGRAM:-$program}"
  [ -z "${VELMORA_DEMO_PROGRAM:-}" ] || program=${program_command[-1]}
fi
responder=$build/tools/discovery-responder/discovery-responder
sim=$build/tools/timing-sim/timing-sim
for binary in "$program" "$responder" "$sim"; do
  [ -x "$binary" ] || { echo "demo-session: $binary is not built" >&2; exit 1; }
done

work=$(mktemp -d /tmp/velmora-demo.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

step() { printf '\n== %s\n' "$*"; }

step "Database server announces itself on the (private) network"
"$responder" --name "Stadium database" --user test --password wirf \
  --port "$VELMORA_PG_PORT" >"$work/responder.log" 2>&1 &
pids+=($!)

step "Serial line: a pseudo-terminal pair"
socat pty,raw,echo=0,link="$work/bridge-line" pty,raw,echo=0,link="$work/timing-line" \
  2>"$work/socat.log" &
pids+=($!)
for _ in $(seq 50); do
  [ -e "$work/bridge-line" ] && [ -e "$work/timing-line" ] && break
  sleep 0.1
done
[ -e "$work/timing-line" ] || { echo "demo-session: socat made no line" >&2; exit 1; }
bridge_port=$work/bridge-line
if [ -n "${VELMORA_DEMO_PORT_MAPPER:-}" ]; then
  bridge_port=$("$VELMORA_DEMO_PORT_MAPPER" "$(readlink -f "$work/bridge-line")")
fi

step "velmora-hytek starts on $bridge_port, sharing the folder $work/lynx"
# The folder FinishLynx would share; the bridge waits for it, it never makes one.
mkdir -p "$work/lynx"
platform=${QT_QPA_PLATFORM:-}
if [ -z "$platform" ]; then
  platform=offscreen
  [ -n "${DISPLAY:-}" ] && platform=xcb
fi
start_program() {
  local args=(--port "$bridge_port" --journal "$work/results-journal.sqlite" --lynx-folder "$work/lynx")
  [ -n "$png" ] && args+=(--screenshot "$png")
  # Settings and log file of its own: a demo leaves no remembered choice behind.
  QT_QPA_PLATFORM=$1 XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    "${program_command[@]}" "${args[@]}" >"$work/program.log" 2>&1 &
  program_pid=$!
}
if [ -n "$headless" ]; then
  # A platform that cannot start here: the service must not need one.
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    "$program" --headless --port "$work/bridge-line" --competition "$headless" \
    --journal "$work/results-journal.sqlite" --lynx-folder "$work/lynx" >"$work/program.log" 2>&1 &
  program_pid=$!
else
  start_program "$platform"
  sleep 1
  if ! kill -0 "$program_pid" 2>/dev/null && [ "$platform" != offscreen ]; then
    echo "(no usable display here, running without a window)"
    start_program offscreen
  fi
fi
pids+=("$program_pid")

step "Waiting until the program has found the server and chosen a competition"
found=0
for _ in $(seq 30); do
  if "$sim" --device "$work/timing-line" --timeout 2000 SCM >"$work/poll.txt" 2>&1 \
     && grep -q '^<< SCR .' "$work/poll.txt"; then
    found=1
    break
  fi
  kill -0 "$program_pid" 2>/dev/null || { echo "demo-session: the program stopped" >&2; cat "$work/program.log" >&2; exit 1; }
  sleep 1
done
if [ $found -ne 1 ]; then
  echo "demo-session: no schedule after 30 s; program log:" >&2
  tail -40 "$work/program.log" >&2
  exit 1
fi
echo "server found, competition chosen"

step "The timing system plays $(basename "$script")"
set +e
"$sim" --device "$work/timing-line" --script "$script"
sim_rc=$?
set -e

if [ -n "$lynx_heat" ]; then
  step "The timing system saves heat $lynx_heat into the shared folder $work/lynx"
  if "$sim" --folder "$work/lynx" --heat "$lynx_heat" --dnf 46; then
    stored=
    for _ in $(seq 60); do
      stored=$(grep -o "Results ${lynx_heat//,//} from [^:]*\.lif: .*" "$work/program.log" | head -1 || true)
      [ -n "$stored" ] && break
      sleep 0.5
    done
    if [ -n "$stored" ]; then echo "bridge: $stored"; else echo "demo-session: the results file was not stored" >&2; sim_rc=1; fi
  else
    sim_rc=1
  fi
  echo "-- files in the shared folder"
  ls -l "$work/lynx" || sim_rc=1
  echo "-- lynx.evt, first lines"
  head -8 "$work/lynx/lynx.evt" || sim_rc=1
fi

step "What the meeting left in the database"
"$here/pg-cluster.sh" psql "$VELMORA_PG_DIR" -P pager=off -c "
SELECT e.seqno AS event, r.seqno AS round, h.seqno AS heat, c.bib,
       a.lastname, a.firstname, pr.time, pr.wind, pr.timingkind, pr.system,
       pa.laneorder AS lane
  FROM photofinishresults pr
  JOIN participations pa ON pa.id = pr.participation
  JOIN heats h ON h.id = pa.heat
  JOIN rounds r ON r.id = h.round
  JOIN events e ON e.id = r.event
  JOIN participants p ON p.participation = pa.id AND p.seqno = 1
  JOIN competitors c ON c.id = p.competitor
  JOIN athletes a ON a.id = c.athlete
 ORDER BY pr.id;"
"$here/pg-cluster.sh" psql "$VELMORA_PG_DIR" -P pager=off -c \
  "SELECT id, type, data FROM whatishappening ORDER BY id;"

if [ -n "$png" ]; then
  for _ in $(seq 20); do [ -s "$png" ] && break; sleep 0.5; done
  if [ -s "$png" ]; then echo "window picture: $png"; else echo "demo-session: no window picture" >&2; sim_rc=1; fi
fi

kill -0 "$program_pid" 2>/dev/null || { echo "demo-session: the program did not survive the session" >&2; exit 1; }

if [ -n "$headless" ]; then
  step "SIGTERM ends the headless bridge"
  kill -TERM "$program_pid"
  for _ in $(seq 50); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$program_pid" 2>/dev/null; then
    echo "demo-session: still running 5 s after SIGTERM" >&2
    sim_rc=1
  else
    set +e
    wait "$program_pid"
    term_rc=$?
    set -e
    if [ $term_rc -ne 0 ]; then
      echo "demo-session: ended with status $term_rc after SIGTERM; log:" >&2
      tail -20 "$work/program.log" >&2
      sim_rc=1
    else
      echo "ended cleanly"
    fi
  fi
  echo "-- program log (first lines)"
  head -20 "$work/program.log"
fi
exit $sim_rc
