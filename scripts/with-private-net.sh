#!/usr/bin/env bash
# Runs a command inside a fresh private network namespace that has only
# loopback, so discovery broadcasts and test servers never reach the machine's
# real network. Loopback gets the broadcast address 127.255.255.255: a
# broadcast reaches listeners on loopback inside the namespace and nowhere else.
# Root makes the namespace itself. Anyone else runs the command as themselves:
# the namespace comes from a user namespace of their own where the kernel
# allows that, otherwise from sudo, and the command runs under their own user
# and group ids either way (files it writes are theirs, and a database server
# agrees to start).
#   scripts/with-private-net.sh COMMAND [ARGS...]
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }

# Run as root inside the new namespace: loopback up with its broadcast address,
# then the command (after "--" in the arguments, behind whatever drops back to
# the caller's ids).
setup='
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
'

if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- bash -c "$setup" with-private-net "$@"
fi

uid=$(id -u)
gid=$(id -g)
# Root of a user namespace owns a network namespace made inside it; a second
# user namespace nested in the first maps that root back to the caller's ids.
if unshare --map-root-user --net -- ip link set lo up 2>/dev/null; then
  exec unshare --map-root-user --net -- bash -c "$setup" with-private-net \
    unshare --map-user="$uid" --map-group="$gid" -- "$@"
fi

# No user namespaces here (switched off, or an AppArmor rule): sudo makes the
# namespace, and setpriv turns back into the caller. sudo keeps little of the
# environment, so the command gets the caller's whole environment from env.
command -v sudo >/dev/null || {
  echo "with-private-net: this kernel allows no user namespaces and sudo is missing; run me as root" >&2
  exit 1
}
mapfile -d '' environment < <(env -0)
exec sudo -- unshare --net -- bash -c "$setup" with-private-net \
  setpriv --reuid="$uid" --regid="$gid" --init-groups -- env -i "${environment[@]}" "$@"
