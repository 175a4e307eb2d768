#!/usr/bin/env bash
# Whether a Windows program under Wine reads and writes COM1 when Wine maps
# it to one end of a pseudo-terminal pair: scripts/windows/serial-check,
# built with the Windows build's Qt, writes a line to the Linux end through
# plain Win32 calls and waits for one from it. One line; exit status 0 when
# it read and wrote, 1 otherwise.
# Runs inside scripts/with-private-net.sh and scripts/windows/with-wine.sh.
#   scripts/windows/wine-serial-check.sh WINDOWS_BUILD_DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
winbuild=${1:?Windows build directory}
kinds=(win32)
: "${WINEPREFIX:?run me through scripts/windows/with-wine.sh}"

qt=$(sed -n 's/^Qt6_DIR:PATH=//p' "$winbuild/CMakeCache.txt")
qt=${qt%/lib/cmake/Qt6}
check_build=$winbuild/serial-check
mkdir -p "$check_build"
{ "$qt/bin/qt-cmake" -S "$here/serial-check" -B "$check_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache && cmake --build "$check_build"; } >"$check_build/build.log" 2>&1 \
  || { tail -20 "$check_build/build.log" >&2; exit 1; }

. "$here/../check-helpers.sh"
start_work velmora-serial-check

failed=0
for how in "${kinds[@]}"; do
  start_line_pair "$work/bridge-$how" "$work/linux-$how"
  port=$("$here/wine-com-port.sh" "$(readlink -f "$work/bridge-$how")")
  # The Linux end keeps what arrives, and answers once the greeting is there.
  cat "$work/linux-$how" >"$work/from-windows-$how" &
  reader=$!
  pids+=("$reader")
  wine "$check_build/serial-check.exe" "$port" 20 >"$work/check-$how.log" 2>&1 &
  check=$!
  for _ in $(seq 300); do
    grep -q "hello from windows via $how" "$work/from-windows-$how" && break
    kill -0 "$check" 2>/dev/null || break
    sleep 0.1
  done
  printf 'ping from linux\n' >"$work/linux-$how"
  set +e
  wait "$check"
  check_rc=$?
  set -e
  kill "$reader" 2>/dev/null || true
  wrote=no; grep -q "hello from windows via $how" "$work/from-windows-$how" && wrote=yes
  read=no; grep -q "^read: ping from linux" "$work/check-$how.log" && read=yes
  echo "serial-check $how on $port: Windows to Linux: $wrote; Linux to Windows: $read (status $check_rc)"
  if [ "$wrote" != yes ] || [ "$read" != yes ] || [ "$check_rc" -ne 0 ]; then
    grep -v "wine32\|multiarch\|dpkg --add\|apt-get install" "$work/check-$how.log" | sed 's/^/  /' || true
    failed=1
  fi
done
exit $failed
