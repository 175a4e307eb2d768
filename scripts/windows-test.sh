#!/usr/bin/env bash
# The Windows build (scripts/windows-build.sh) tried under Wine, inside a
# private network namespace with loopback only:
#  1. the demo session (scripts/sessions/morning.txt): the Windows program on
#     COM1, which Wine maps to one end of a pseudo-terminal pair, timing-sim
#     (Linux) on the other, a throwaway PostgreSQL cluster with the demo
#     meeting; the rows it left are printed, and the window, drawn by Qt's
#     windows platform plugin on an Xvfb display, is saved as a picture;
#  2. the suites built for Windows, with wine as CTest's emulator.
#   scripts/windows-test.sh [WINDOWS_BUILD_DIR]
# The Linux build (VELMORA_BUILD_DIR, default build) gives timing-sim and the
# discovery responder. Window picture: WINDOWS_BUILD_DIR/demo-window-windows.png.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
winbuild=$(cd "${1:-$root/build-windows}" && pwd)
linbuild=${VELMORA_BUILD_DIR:-$root/build}

if [ -z "${VELMORA_PRIVATE_NET:-}" ]; then
  for tool in timing-sim discovery-responder; do
    [ -x "$linbuild/tools/$tool/$tool" ] || cmake --build "$linbuild" --target "$tool"
  done
  exec "$root/scripts/with-private-net.sh" "$0" "$winbuild"
fi

started=$(date +%s)
say() { printf '\n== windows-test [%ss]: %s\n' "$(( $(date +%s) - started ))" "$*"; }
work=$(mktemp -d /tmp/velmora-windows-test.XXXXXX)
xvfb_pid=
cleanup() {
  WINEPREFIX=$work/wine wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

# Wine of its own, quiet, without the Mono and Gecko installers it would offer.
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
say "a Wine prefix"
wineboot -i >/dev/null 2>&1
wineserver -w

say "an Xvfb display for the window"
display=$(( 90 + $$ % 100 ))
Xvfb ":$display" -nolisten tcp -screen 0 1280x900x24 >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=:$display

say "the demo session through COM1"
png=$winbuild/demo-window-windows.png
rm -f "$png"
demo_rc=0
VELMORA_DEMO_PROGRAM="wine $winbuild/velmora-hytek.exe" \
VELMORA_DEMO_PORT_MAPPER="$root/scripts/windows/wine-com-port.sh" QT_QPA_PLATFORM=windows \
  "$root/scripts/with-fresh-home.sh" "$root/scripts/with-test-db.sh" --demo \
  "$root/scripts/demo-session.sh" "$linbuild" "$root/scripts/sessions/morning.txt" "$png" || demo_rc=$?
WINEPREFIX=$work/wine wineserver -k 2>/dev/null || true
wineserver -w

say "the Windows suites under Wine"
suites_rc=0
ctest --test-dir "$winbuild" --output-on-failure --timeout 600 || suites_rc=$?

say "demo session: $([ $demo_rc -eq 0 ] && echo passed || echo "FAILED ($demo_rc)"); suites: $([ $suites_rc -eq 0 ] && echo passed || echo FAILED)"
[ $demo_rc -eq 0 ] && [ $suites_rc -eq 0 ]
