#!/usr/bin/env bash
# The Windows build, made here with Debian's mingw-w64 (GCC, posix threads),
# by the superbuild in scripts/windows/superbuild (its CMakeLists.txt says
# what it builds): Qt, OpenSSL, libpq, SQLite and ICU for Windows, each kept
# in a folder of the cache named by a hash of its recipe, so a second run
# finds them built; then the program, timing-sim, discovery-responder and the
# suites that run on Windows, cross-built into BUILD_DIR (default
# build-windows), and packed by CPack into
# velmora-hytek-<version>-windows-x86_64.zip and velmora-hytek-<version>-x64.msi.
#   scripts/windows-build.sh [BUILD_DIR]
#   scripts/windows-build.sh --stages-only: the stages alone (.ci/run starts
#     it beside the Linux checks, at the lowest priority).
# Status 3: Qt Serial Port's source tarball is neither in ../shared/third-party
# nor in the cache, so Qt for Windows cannot be built here.
# Cache: $VELMORA_WINDOWS_CACHE, else /var/cache/velmora-hytek-windows for
# root and ${XDG_CACHE_HOME:-~/.cache}/velmora-hytek-windows for anyone else.
# Each stage's log: <cache>/logs/<stage>-<key>/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=all
if [ "${1:-}" = --stages-only ]; then
  target=stages
  shift
fi
build=$(realpath -m "${1:-$root/build-windows}")
# ../shared/third-party beside the checkout; for a git worktree, beside the
# main checkout.
third_party=${VELMORA_THIRD_PARTY:-$(cd "$root/.." && pwd)/shared/third-party}
if [ ! -d "$third_party" ] && common=$(git -C "$root" rev-parse --path-format=absolute --git-common-dir 2>/dev/null); then
  third_party=$(dirname "$(dirname "$common")")/shared/third-party
fi
. "$root/scripts/windows/serialport-source.sh"
if [ -z "${VELMORA_WINDOWS_CACHE:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    VELMORA_WINDOWS_CACHE=/var/cache/velmora-hytek-windows
  else
    VELMORA_WINDOWS_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/velmora-hytek-windows
  fi
fi
cache=$VELMORA_WINDOWS_CACHE
started=$(date +%s)
# The machine is shared: the long compiles give way (or keep the lower
# priority they were started with).
[ "$(nice)" -ge 10 ] || renice -n 10 -p $$ >/dev/null
say() { printf 'windows-build [%ss]: %s\n' "$(( $(date +%s) - started ))" "$*"; }

command -v ccache >/dev/null || { echo "windows-build: ccache is missing (scripts/install-deps.sh)" >&2; exit 1; }
# The program's files hit the compiler cache from any clone, as the Linux builds do.
. "$root/scripts/build-setup.sh"

# The Qt Serial Port tarball is kept beside Debian's sources, so that a clone
# elsewhere, without ../shared, finds it too (its licences go into the zip).
# Without it anywhere, Qt for Windows cannot be had on this machine: status 3.
serialport_tar=$cache/src/$serialport_tarball
[ -f "$serialport_tar" ] || [ -f "$third_party/$serialport_tarball" ] || {
  echo "windows-build: Qt Serial Port's source is not on this machine ($third_party/$serialport_tarball)" >&2
  exit 3
}
mkdir -p "$cache"
"$root/scripts/windows/fetch-sources.sh" "$cache/src"
[ -f "$serialport_tar" ] || cp "$third_party/$serialport_tarball" "$serialport_tar"

say "configuring the superbuild in $build/superbuild"
mkdir -p "$build"
cmake -S "$root/scripts/windows/superbuild" -B "$build/superbuild" -G Ninja \
  -DVELMORA_WINDOWS_CACHE="$cache" -DVELMORA_SERIALPORT_TARBALL="$serialport_tar" \
  -DVELMORA_WINDOWS_BUILD_DIR="$build" -DVELMORA_JOBS="${VELMORA_JOBS:-$(nproc)}" \
  >"$build/superbuild-configure.log" 2>&1 \
  || { tail -40 "$build/superbuild-configure.log" >&2; exit 1; }
grep '^-- Stage ' "$build/superbuild-configure.log" || true
# Three at once: qtbase, OpenSSL then the client libraries, and ICU need not
# wait for each other, and their configure scripts leave a core idle.
cmake --build "$build/superbuild" --target "$target" -j3
if [ "$target" = stages ]; then
  say "the stages are ready"
else
  say "done: $(ls "$build"/velmora-hytek-*-windows-x86_64.zip "$build"/velmora-hytek-*-x64.msi | tr '\n' ' ')"
fi
