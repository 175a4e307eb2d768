#!/usr/bin/env bash
# The Windows build, made here with Debian's mingw-w64 (GCC, posix threads):
#  1. Qt for Windows from Debian's qt6-base source with Qt Serial Port from
#     ../shared/third-party, OpenSSL from Debian's openssl source for libpq's
#     TLS, libpq and SQLite from Debian's postgresql-15 and sqlite3 sources
#     with the QPSQL and QSQLITE drivers, and ICU from Debian's icu source. Each stage is kept in a folder named by a hash of
#     its recipe (scripts/windows/*), so a second run finds them built.
#  2. The program, timing-sim, discovery-responder and the suites that run on
#     Windows, cross-built into BUILD_DIR (default build-windows).
#  3. A zip with the program, its DLLs, Qt's plugins and the licence notices,
#     and beside it the installer of the same files,
#     velmora-hytek-<version>-x64.msi (scripts/windows/msi.sh, wixl).
#   scripts/windows-build.sh [BUILD_DIR]
#   scripts/windows-build.sh --stages-only: step 1 alone (.ci/run starts it
#     beside the Linux checks, at the lowest priority).
# Status 3: Qt Serial Port's source tarball is neither in ../shared/third-party
# nor in the cache, so Qt for Windows cannot be built here.
# Stages that do not need each other are built at the same time: their
# configure scripts run one test after another, leaving a core idle.
# Cache: $VELMORA_WINDOWS_CACHE, else /var/cache/velmora-hytek-windows for
# root and ${XDG_CACHE_HOME:-~/.cache}/velmora-hytek-windows for anyone else.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
recipes=$root/scripts/windows
stages_only=
if [ "${1:-}" = --stages-only ]; then
  stages_only=1
  shift
fi
build=${1:-$root/build-windows}
# ../shared/third-party beside the checkout; for a git worktree, beside the
# main checkout.
third_party=${VELMORA_THIRD_PARTY:-$(cd "$root/.." && pwd)/shared/third-party}
if [ ! -d "$third_party" ] && common=$(git -C "$root" rev-parse --path-format=absolute --git-common-dir 2>/dev/null); then
  third_party=$(dirname "$(dirname "$common")")/shared/third-party
fi
export VELMORA_THIRD_PARTY=$third_party
. "$recipes/serialport-source.sh"
serialport_tar=$third_party/$serialport_tarball
if [ -z "${VELMORA_WINDOWS_CACHE:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    VELMORA_WINDOWS_CACHE=/var/cache/velmora-hytek-windows
  else
    VELMORA_WINDOWS_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/velmora-hytek-windows
  fi
fi
cache=$VELMORA_WINDOWS_CACHE
export VELMORA_JOBS=${VELMORA_JOBS:-$(nproc)}
started=$(date +%s)
# The machine is shared: the long compiles give way (or keep the lower
# priority they were started with).
[ "$(nice)" -ge 10 ] || renice -n 10 -p $$ >/dev/null
say() { printf 'windows-build [%ss]: %s\n' "$(( $(date +%s) - started ))" "$*"; }

# Needed while the stage with Qt Serial Port is built.
check_serialport_tarball() {
  [ -f "$serialport_tar" ] || { echo "windows-build: $serialport_tar is missing" >&2; exit 1; }
  echo "$serialport_sha256  $serialport_tar" | sha256sum -c --quiet - \
    || { echo "windows-build: $serialport_tar is not the tarball expected" >&2; exit 1; }
}
command -v ccache >/dev/null || { echo "windows-build: ccache is missing (scripts/install-deps.sh)" >&2; exit 1; }
# The program's files hit the compiler cache from any clone, as the Linux builds do.
. "$root/scripts/build-setup.sh"

# The Qt Serial Port tarball is kept beside Debian's sources, so that a clone
# elsewhere, without ../shared, finds it too (its licences go into the zip).
# Without it anywhere, Qt for Windows cannot be had on this machine: status 3.
if [ ! -f "$serialport_tar" ]; then
  serialport_tar=$cache/src/$(basename "$serialport_tar")
  [ -f "$serialport_tar" ] || {
    echo "windows-build: Qt Serial Port's source is not on this machine ($third_party/$(basename "$serialport_tar"))" >&2
    exit 3
  }
fi
mkdir -p "$cache"
"$recipes/fetch-sources.sh" "$cache/src"
[ "$(dirname "$serialport_tar")" = "$cache/src" ] || cp -n "$serialport_tar" "$cache/src/"
export VELMORA_SERIALPORT_TARBALL=$serialport_tar
source_of() { find "$cache/src" -maxdepth 1 -type d -name "$1" | sort | tail -1; }
dsc_version() { sed -n 's/^Version: //p' "$(find "$cache/src" -maxdepth 1 -name "$1_*.dsc" | sort | tail -1)"; }
qtbase_src=$(source_of 'qt6-base-*')
openssl_src=$(source_of 'openssl-*')
pg_src=$(source_of 'postgresql-15-*')
sqlite_src=$(source_of 'sqlite3-*')
icu_src=$(source_of 'icu-*')

# A stage is built into its keyed folder and marked complete at the end; a
# folder without the mark is what an interrupted run left, built again.
stage() {  # NAME KEY COMMAND...: prints the folder
  local name=$1 key=$2; shift 2
  local dir=$cache/$name-$key
  if [ ! -f "$dir/.complete" ]; then
    say "building $name ($key), log in $cache/$name-$key.log" >&2
    rm -rf "$dir"
    mkdir -p "$dir"
    if ! "$@" "$dir" >"$cache/$name-$key.log" 2>&1; then
      tail -30 "$cache/$name-$key.log" >&2
      echo "windows-build: stage $name failed; whole log: $cache/$name-$key.log" >&2
      exit 1
    fi
    touch "$dir/.complete"
    say "built $name" >&2
  fi
  echo "$dir"
}

qtbase_key=$("$recipes/stage-key.sh" "$recipes/qtbase.sh" "$recipes/mingw-w64.toolchain.cmake" \
  -- "qt6-base $(dsc_version qt6-base)")
openssl_key=$("$recipes/stage-key.sh" "$recipes/openssl.sh" -- "openssl $(dsc_version openssl)")
clientlibs_key=$("$recipes/stage-key.sh" "$recipes/clientlibs.sh" "$recipes/mingw-w64.toolchain.cmake" \
  -- "$openssl_key" "postgresql-15 $(dsc_version postgresql-15)" "sqlite3 $(dsc_version sqlite3)")
icu_key=$("$recipes/stage-key.sh" "$recipes/icu.sh" -- "icu $(dsc_version icu)")
qtbase=$cache/qtbase-$qtbase_key openssl=$cache/openssl-$openssl_key
clientlibs=$cache/clientlibs-$clientlibs_key icu=$cache/icu-$icu_key

build_qtbase() { stage qtbase "$qtbase_key" "$recipes/qtbase.sh" "$qtbase_src" "$cache/work/qtbase-$qtbase_key"; }
build_openssl_and_clientlibs() {
  stage openssl "$openssl_key" "$recipes/openssl.sh" "$openssl_src" "$cache/work/openssl-$openssl_key"
  stage clientlibs "$clientlibs_key" "$recipes/clientlibs.sh" "$pg_src" "$sqlite_src" "$openssl" \
    "$cache/work/clientlibs-$clientlibs_key"
}
build_icu() { stage icu "$icu_key" "$recipes/icu.sh" "$icu_src" "$cache/work/icu-$icu_key"; }
pids=()
for build_stages in build_qtbase build_openssl_and_clientlibs build_icu; do
  $build_stages >/dev/null &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ $failed -eq 0 ] || exit 1

# Serial Port and the drivers go into a copy of qtbase, so the program finds
# one Qt with everything.
qt_key=$("$recipes/stage-key.sh" "$recipes/qtextras.sh" -- "$qtbase_key" "$clientlibs_key" \
  "qtserialport $serialport_version $serialport_sha256")
copy_qtbase_and_extras() {
  local prefix=$1
  check_serialport_tarball
  cp -a "$qtbase/." "$prefix/"
  rm -f "$prefix/.complete"
  # Qt's scripts and its toolchain file name the folder Qt was installed to.
  grep -rlIF "$qtbase" "$prefix" | xargs -r sed -i "s|$qtbase|$prefix|g"
  "$recipes/qtextras.sh" "$qtbase_src" "$serialport_tar" "$clientlibs" "$cache/work/qt-$qt_key" "$prefix"
}
qt=$(stage qt "$qt_key" copy_qtbase_and_extras)
say "Qt for Windows ready: $qt"
[ -z "$stages_only" ] || exit 0

say "building the program, its tools and the Windows suites in $build"
mkdir -p "$build"
export VELMORA_WINDOWS_PREFIX="$qt;$clientlibs;$icu"
export PKG_CONFIG_LIBDIR=$clientlibs/lib/pkgconfig PKG_CONFIG_PATH=
"$qt/bin/qt-cmake" -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_PREFIX_PATH="$clientlibs;$icu" -DICU_ROOT="$icu" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine -DVELMORA_WERROR=ON -DVELMORA_PCH=ON >"$build/configure.log" 2>&1 \
  || { tail -40 "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j"$VELMORA_JOBS"

say "packing the zip and the installer"
zip=$("$recipes/pack.sh" "$root" "$build" "$qt" "$clientlibs" "$icu" "$cache/src" | tail -1)
version=$(sed -n 's/^project(velmora-hytek VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
"$recipes/msi.sh" "${zip%.zip}" "$build/velmora-hytek-$version-x64.msi" >/dev/null
say "done: $zip and $build/velmora-hytek-$version-x64.msi"
