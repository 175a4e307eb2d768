#!/usr/bin/env bash
# Runs a command inside a fresh private network namespace that has only
# loopback, so discovery broadcasts and test servers never reach the machine's
# real network. Loopback gets the broadcast address 127.255.255.255: a
# broadcast reaches listeners on loopback inside the namespace and nowhere else.
#   scripts/with-private-net.sh COMMAND [ARGS...]
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }

exec unshare --net -- bash -c '
  set -e
  ip link set lo up
  ip addr del 127.0.0.1/8 dev lo 2>/dev/null || true
  ip addr add 127.0.0.1/8 brd 127.255.255.255 dev lo
  # Anything that is not loopback here would mean the namespace leaked.
  if ip -o link show | grep -qv " lo:"; then
    echo "with-private-net: refusing to run, the namespace has other interfaces" >&2
    exit 3
  fi
  export VELMORA_PRIVATE_NET=1
  exec "$@"
' with-private-net "$@"
