#!/usr/bin/env bash
# Runs a command with empty settings and data folders of its own (XDG_CONFIG_HOME,
# XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME), removed afterwards, so a
# remembered competition or a log file of one run never reaches another.
#   scripts/with-fresh-home.sh COMMAND [ARGS...]
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }

home=$(mktemp -d /tmp/velmora-home.XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/state" "$home/cache"
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
       XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache"
set +e
"$@"
rc=$?
set -e
exit $rc
