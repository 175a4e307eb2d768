#!/usr/bin/env bash
# Runs a command that starts Windows programs under Wine (wine PROGRAM.exe
# ...) in the Wine prefix VELMORA_WINE_PREFIX, one command at a time, made on
# first use and given back its first user folders and registries before each
# command, so nothing one run left (settings, a journal) reaches the next.
# Wine's server makes the sockets of every program it runs, in the network
# namespace it was started in: so this runs only inside
# scripts/with-private-net.sh, and leaves no server behind for the next
# command (which may be in another namespace) to reuse.
#   VELMORA_WINE_PREFIX=DIR [VELMORA_WINE_DLL_PATH=DIR:DIR...] scripts/windows/with-wine.sh COMMAND [ARGS...]
# VELMORA_WINE_DLL_PATH: where the programs' DLLs are (Qt, libpq, ICU, the
# compiler's runtime), Unix folders separated by ":".
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
if [ -z "${VELMORA_PRIVATE_NET:-}" ]; then
  echo "with-wine: run me inside scripts/with-private-net.sh" >&2
  exit 3
fi
prefix=${VELMORA_WINE_PREFIX:?the Wine prefix folder}
mkdir -p "$(dirname "$prefix")"
prefix=$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")

# Quiet, and without the .NET and HTML engines Wine would offer to install.
# Without its debugger too: on a display, a program's fault would open Wine's
# crash dialog and wait there for a click (the platform suite's crash test);
# without it the process ends with the fault, as on Windows. Nor does an
# installer's Start-menu entry become a menu entry of the Linux desktop.
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d"
[ -z "${VELMORA_WINE_DLL_PATH:-}" ] || export WINEPATH=${VELMORA_WINE_DLL_PATH//:/;}
# Wine keeps QT_* variables to itself; WINE-prefixed they reach the program.
# Qt for Windows logs with OutputDebugString unless told to use stderr.
export WINEQT_FORCE_STDERR_LOGGING=1

exec 9>"$prefix.lock"
flock 9

pristine=$prefix.pristine
if [ ! -f "$pristine/ready" ]; then
  rm -rf "$prefix" "$pristine"
  wineboot -i >"$prefix.boot.log" 2>&1 9>&- || { cat "$prefix.boot.log" >&2; exit 1; }
  wineserver -w
  mkdir -p "$pristine"
  cp "$prefix/user.reg" "$prefix/system.reg" "$pristine/"
  tar -C "$prefix/drive_c" -cf "$pristine/users.tar" users
  touch "$pristine/ready"
fi
cp "$pristine/user.reg" "$pristine/system.reg" "$prefix/"
rm -rf "$prefix/drive_c/users"
tar -C "$prefix/drive_c" -xf "$pristine/users.tar"

set +e
"$@" 9>&-
rc=$?
set -e
# Whatever the command left running in the prefix goes with the server.
wineserver -k 2>/dev/null || true
wineserver -w
exit $rc
