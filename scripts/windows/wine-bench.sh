#!/usr/bin/env bash
# The Windows program's serial line measured under Wine, as scripts/bench.sh
# measures the Linux one: the bench (Linux) on one end of a pseudo-terminal
# pair, the program on COM1 mapped to the other end, the season's database on
# loopback; every command timed (WHM's reply from the request's last byte,
# results of the biggest field in one burst, stored once), the program's idle
# wake-ups a second and its memory. Prints the bench's table.
# Runs inside scripts/with-private-net.sh, scripts/with-test-db.sh and
# scripts/windows/with-wine.sh.
#   scripts/windows/wine-bench.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR [velmora-bench options]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
winbuild=${1:?Windows build directory}
linbuild=${2:?Linux build directory}
shift 2
: "${WINEPREFIX:?run me through scripts/windows/with-wine.sh}"

VELMORA_BENCH_PROGRAM=$winbuild/velmora-hytek.exe \
VELMORA_BENCH_PROGRAM_LAUNCHER=wine \
VELMORA_BENCH_PORT_MAPPER=$here/wine-com-port.sh \
  exec "$root/bench/run-bench.sh" "$linbuild" --loopback-only "$@"
