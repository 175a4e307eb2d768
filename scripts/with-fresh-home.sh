#!/usr/bin/env bash
# Runs a command with a home, settings, data, state and cache folders of its
# own (HOME and XDG_*), removed afterwards, so a remembered competition, a
# results journal or a log file of one run never reaches another, nor the
# folders of the user who runs it. The variables systemd gives a service are
# removed too: the command must not take itself for one. The language is
# that of the texts as written, whatever the user's: the program chooses its
# translation by it.
#   scripts/with-fresh-home.sh COMMAND [ARGS...]
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }

home=$(mktemp -d /tmp/velmora-home.XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/home" "$home/config" "$home/data" "$home/state" "$home/cache" "$home/runtime"
chmod 0700 "$home/runtime"
export HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
       XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
export LC_ALL=C.UTF-8
unset LANGUAGE INVOCATION_ID JOURNAL_STREAM NOTIFY_SOCKET WATCHDOG_PID WATCHDOG_USEC LISTEN_PID LISTEN_FDS \
      LISTEN_FDNAMES CREDENTIALS_DIRECTORY STATE_DIRECTORY RUNTIME_DIRECTORY CACHE_DIRECTORY \
      LOGS_DIRECTORY CONFIGURATION_DIRECTORY
set +e
"$@"
rc=$?
set -e
exit $rc
