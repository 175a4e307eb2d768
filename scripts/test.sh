#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Each test runs in a
# private network namespace with loopback only; database tests get a throwaway
# PostgreSQL cluster of their own. Needs root (or sudo) for apt-get and for
# the network namespaces.
#   scripts/test.sh [extra ctest arguments, e.g. -R dispatcher]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=VELMORA_BUILD_DIR "$0" "$@"
fi

bash "$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
