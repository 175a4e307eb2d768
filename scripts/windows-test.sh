#!/usr/bin/env bash
# The Windows build (scripts/windows-build.sh) tried under Wine, inside a
# private network namespace with loopback only:
#  1. scripts/windows/wine-serial-check.sh: whether COM1, mapped to a
#     pseudo-terminal, carries bytes both ways with plain Win32 calls (Wine's
#     own part, apart from the program's);
#  2. the demo session (scripts/sessions/morning.txt): the Windows program on
#     COM1, timing-sim (Linux) on the other end of the pseudo-terminal pair,
#     every exchange compared with what the Linux demo expects, the results
#     and notices read back from the database; the window kept as a picture;
#  3. scripts/windows/wine-bench.sh: every command timed on COM1 against the
#     season's database, results of the biggest field in one burst stored
#     once, the idle program's wake-ups a second;
#  4. scripts/windows/wine-line-check.sh: the far end of COM1 closed and back:
#     the loss reported and the line reopened in time;
#  5. scripts/windows/wine-filelink-check.sh: the program with the demo
#     meeting, its start lists and a results file in the folder it shares
#     with the timing system, the stored rows read back and checked; its
#     window, drawn by Qt's windows platform plugin on an Xvfb display, kept
#     as a picture;
#  6. scripts/windows/wine-tls-check.sh: the program against a cluster that
#     takes logins over TLS only, with --db-sslmode verify-full: connected
#     with the authority that signed the server's certificate, refused with
#     another;
#  7. the suites built for Windows, with wine as CTest's emulator;
#  8. scripts/windows/wine-installer-check.sh: the installer (made by
#     windows-build.sh) installed silently, the installed program's session,
#     removed; an upgrade from an older version number that keeps the user's
#     journal and stores its waiting heat once; in a Wine prefix of its own.
#   scripts/windows-test.sh [WINDOWS_BUILD_DIR]
# The Linux build (VELMORA_BUILD_DIR, default build) gives timing-sim, the
# discovery responder and the bench; they are built there first (the folder
# configured as scripts/test.sh configures it when a fresh clone has none).
# Window pictures: WINDOWS_BUILD_DIR/demo-session-window.png,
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
  cmake --build "$linbuild" --target timing-sim discovery-responder velmora-bench velmora-delay-proxy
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
"$root/scripts/windows/with-wine.sh" "$root/scripts/windows/wine-serial-check.sh" "$winbuild" || serial_rc=$?

say "the demo session through COM1"
demo_rc=0
VELMORA_DEMO_PROGRAM="wine $winbuild/velmora-hytek.exe" \
VELMORA_DEMO_PORT_MAPPER="$root/scripts/windows/wine-com-port.sh" \
  "$root/scripts/with-fresh-home.sh" "$root/scripts/with-test-db.sh" --demo \
  "$root/scripts/windows/with-wine.sh" \
  "$root/tests/e2e/demo-session-test.sh" "$root" "$linbuild" window "$winbuild/demo-session-window.png" \
  2>&1 | tee "$winbuild/demo-session.log" || demo_rc=${PIPESTATUS[0]}

say "every command timed on COM1, the idle program's wake-ups"
bench_rc=0
"$root/scripts/with-fresh-home.sh" "$root/scripts/with-test-db.sh" \
  "$root/scripts/windows/with-wine.sh" "$root/scripts/windows/wine-bench.sh" "$winbuild" "$linbuild" \
  --repetitions 20 2>"$winbuild/bench.log" || bench_rc=$?
[ $bench_rc -eq 0 ] || tail -30 "$winbuild/bench.log"

say "COM1's far end closed and back"
line_rc=0
"$root/scripts/with-fresh-home.sh" "$root/scripts/with-test-db.sh" --demo \
  "$root/scripts/windows/with-wine.sh" "$root/scripts/windows/wine-line-check.sh" "$winbuild" "$linbuild" \
  || line_rc=$?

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
say "serial line: $(verdict $serial_rc); demo session: $(verdict $demo_rc); timed commands: $(verdict $bench_rc); line lost and back: $(verdict $line_rc); shared folder and window: $(verdict $filelink_rc); TLS: $(verdict $tls_rc); suites: $(verdict $suites_rc); installer: $(verdict $installer_rc)"
for rc in $serial_rc $demo_rc $bench_rc $line_rc $filelink_rc $tls_rc $suites_rc $installer_rc; do
  [ "$rc" -eq 0 ] || exit 1
done
