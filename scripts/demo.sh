#!/usr/bin/env bash
# The bridge at work on a demo meeting, in one command: installs what is
# missing, builds, and inside a private network namespace starts a throwaway
# PostgreSQL cluster with the demo meeting, a discovery responder announcing
# it, velmora-hytek on one end of a pseudo-terminal line and timing-sim playing
# a morning of the meeting on the other end; one heat also goes through the
# folder the bridge shares with the timing system. Prints every exchange and the
# rows the meeting left in the database, and saves a picture of the window.
# Builds and runs as the user who starts it; apt-get (and the network
# namespace, where the kernel allows no user namespaces) asks for sudo.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
. "$root/scripts/build-setup.sh"
configure_plain_build "$build"
cmake --build "$build" -j "$(nproc)" --target velmora-hytek discovery-responder timing-sim

picture="$build/demo-window.png"
rm -f "$picture"
"$root/scripts/with-private-net.sh" "$root/scripts/with-fresh-home.sh" "$root/scripts/with-test-db.sh" --demo \
  "$root/scripts/demo-session.sh" --lynx-heat 3,1,2 "$build" "$root/scripts/sessions/morning.txt" "$picture"
echo
echo "demo finished: every exchange answered as expected"
