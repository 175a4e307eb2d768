#!/usr/bin/env bash
# The Windows build (scripts/windows-build.sh) tried under Wine, inside a
# private network namespace with loopback only:
#  1. scripts/windows/wine-serial-check.sh: whether COM1, mapped to a
#     pseudo-terminal, carries bytes both ways, with Win32 calls (must) and
#     with Qt Serial Port, as the bridge uses it;
#  2. scripts/windows/wine-filelink-check.sh: the program with the demo
#     meeting, its start lists and a results file in the folder it shares
#     with the timing system, the stored rows read back and checked; its
#     window, drawn by Qt's windows platform plugin on an Xvfb display, kept
#     as a picture;
#  3. scripts/windows/wine-tls-check.sh: the program against a cluster that
#     takes logins over TLS only, with --db-sslmode verify-full: connected
#     with the authority that signed the server's certificate, refused with
#     another;
#  4. the demo session (scripts/sessions/morning.txt): the Windows program on
#     COM1, timing-sim (Linux) on the other end of the pseudo-terminal pair,
#     the results read back from the database; only where step 1 saw Qt
#     Serial Port read;
#  5. the suites built for Windows, with wine as CTest's emulator;
#  6. scripts/windows/wine-installer-check.sh: the installer (made by
#     windows-build.sh) installed silently, the installed program's session,
#     removed; an upgrade from an older version number that keeps the user's
#     journal and stores its waiting heat once; in a Wine prefix of its own.
# Under Debian's Wine 8, Qt Serial Port writes to COM1 but never reads from
# it, while plain ReadFile does: Qt waits for bytes with an overlapped
# WaitCommEvent and an I/O completion port; Wine completes WaitCommEvent
# outside its asynchronous I/O (a polling thread, and a plain wait in the
# caller when the call names no event, as Qt's does), so nothing ever
# reaches the completion port. On a pseudo-terminal the polling also gives
# up at its first turn, as it asks for modem lines a pseudo-terminal lacks.
# That is Wine's, not the bridge's: step 1 says so and step 4 is left to a
# real Windows machine. Should Qt Serial Port read there one day, step 4
# runs and must pass. Any other failure fails the script.
#   scripts/windows-test.sh [WINDOWS_BUILD_DIR]
# The Linux build (VELMORA_BUILD_DIR, default build) gives timing-sim and the
# discovery responder; they are built there first (the folder configured as
# scripts/test.sh configures it when a fresh clone has none). Window pictures:
# WINDOWS_BUILD_DIR/demo-window-windows.png, and of the installed program
# WINDOWS_BUILD_DIR/installed-window-windows.png.
# Exits non-zero when a step failed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
winbuild=$(cd "${1:-$root/build-windows}" && pwd)
linbuild=${VELMORA_BUILD_DIR:-$root/build}

if [ -z "${VELMORA_PRIVATE_NET:-}" ]; then
  if [ ! -f "$linbuild/CMakeCache.txt" ]; then
    (. "$root/scripts/build-setup.sh" && configure_plain_build "$linbuild")
  fi
  cmake --build "$linbuild" --target timing-sim discovery-responder
  VELMORA_BUILD_DIR=$(cd "$linbuild" && pwd)
  export VELMORA_BUILD_DIR
  exec "$root/scripts/with-private-net.sh" "$0" "$winbuild"
fi
linbuild=$(cd "$linbuild" && pwd)
export VELMORA_BUILD_DIR=$linbuild

started=$(date +%s)
say() { printf '\n== windows-test [%ss]: %s\n' "$(( $(date +%s) - started ))" "$*"; }
xvfb_pid=
cleanup() {
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
}
trap cleanup EXIT

# The suites' Wine prefix, with the DLL folders the build found (CTest has
# them); scripts/windows/with-wine.sh gives it back its first state each time.
eval "$(sed -n 's/.*ENVIRONMENT "[^"]*\(VELMORA_WINE_PREFIX=[^;"]*\);\(VELMORA_WINE_DLL_PATH=[^;"]*\).*/export \1 \2/p' \
  "$winbuild/tests/platform/CTestTestfile.cmake")"
: "${VELMORA_WINE_PREFIX:?$winbuild was not configured by scripts/windows-build.sh}"

say "an Xvfb display for the window"
display=$(( 90 + $$ % 100 ))
Xvfb ":$display" -nolisten tcp -screen 0 1280x900x24 >"$winbuild/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$display" ] || { echo "windows-test: Xvfb did not start" >&2; cat "$winbuild/xvfb.log" >&2; exit 1; }
export DISPLAY=:$display

say "COM1 under Wine, with Win32 calls"
serial_rc=0
"$root/scripts/windows/with-wine.sh" "$root/scripts/windows/wine-serial-check.sh" "$winbuild" win32 || serial_rc=$?

say "COM1 under Wine, with Qt Serial Port"
qt_serial=$("$root/scripts/windows/with-wine.sh" "$root/scripts/windows/wine-serial-check.sh" "$winbuild" qt) && qt_reads=yes || qt_reads=no
echo "$qt_serial"
if [ $qt_reads = no ] && ! grep -q "Windows to Linux: yes; Linux to Windows: no" <<<"$qt_serial"; then
  serial_rc=1
fi

say "the program with the demo meeting and a results file in the shared folder"
png=$winbuild/demo-window-windows.png
rm -f "$png"
filelink_rc=0
"$root/scripts/with-fresh-home.sh" "$root/scripts/with-test-db.sh" --demo \
  "$root/scripts/windows/with-wine.sh" "$root/scripts/windows/wine-filelink-check.sh" "$winbuild" "$linbuild" "$png" \
  || filelink_rc=$?

say "the program with TLS to the database, the server's certificate verified"
tls_rc=0
"$root/scripts/with-fresh-home.sh" "$root/scripts/with-test-db.sh" \
  "$root/scripts/windows/with-wine.sh" "$root/scripts/windows/wine-tls-check.sh" "$winbuild" \
  || tls_rc=$?

demo_rc=0
if [ $qt_reads = yes ]; then
  say "the demo session through COM1"
  VELMORA_DEMO_PROGRAM="wine $winbuild/velmora-hytek.exe" \
  VELMORA_DEMO_PORT_MAPPER="$root/scripts/windows/wine-com-port.sh" \
    "$root/scripts/with-fresh-home.sh" "$root/scripts/with-test-db.sh" --demo \
    "$root/scripts/windows/with-wine.sh" \
    "$root/tests/e2e/demo-session-test.sh" "$root" "$linbuild" window "$winbuild/demo-session-window.png" \
    2>&1 | tee "$winbuild/demo-session.log" || demo_rc=${PIPESTATUS[0]}
else
  say "the demo session through COM1: not run, Qt Serial Port does not read COM1 under this Wine (above)"
fi

say "the Windows suites under Wine"
suites_rc=0
ctest --test-dir "$winbuild" --output-on-failure --timeout 600 || suites_rc=$?

say "the installer: installed, the installed program's session, upgraded with a waiting heat, removed"
installer_rc=0
VELMORA_WINE_PREFIX=$winbuild/wine-prefix-installer VELMORA_WINE_DLL_PATH= \
  "$root/scripts/with-fresh-home.sh" "$root/scripts/with-test-db.sh" --demo \
  "$root/scripts/windows/with-wine.sh" "$root/scripts/windows/wine-installer-check.sh" \
  "$winbuild" "$linbuild" "$winbuild/installed-window-windows.png" \
  || installer_rc=$?

verdict() { [ "$1" -eq 0 ] && echo passed || echo "FAILED ($1)"; }
demo_verdict=$(verdict $demo_rc)
[ $qt_reads = yes ] || demo_verdict="not run (Wine)"
say "serial line: $(verdict $serial_rc); shared folder and window: $(verdict $filelink_rc); TLS: $(verdict $tls_rc); demo session: $demo_verdict; suites: $(verdict $suites_rc); installer: $(verdict $installer_rc)"
[ $serial_rc -eq 0 ] && [ $filelink_rc -eq 0 ] && [ $tls_rc -eq 0 ] && [ $demo_rc -eq 0 ] && [ $suites_rc -eq 0 ] \
  && [ $installer_rc -eq 0 ]
