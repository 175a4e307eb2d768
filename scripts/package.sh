#!/usr/bin/env bash
# Builds velmora-hytek_<version>_amd64.deb with CPack and checks it with
# lintian (no errors and no warnings allowed). Prints the package's path as
# its last line.
#   scripts/package.sh [OUTPUT_DIR]
# VELMORA_BUILD_DIR names the build folder (default build/); only the
# installed programs and their manual pages are built, not the tests;
# VELMORA_PACKAGE_BUILT=1: they are built already (the tests, which must not
# run a build beside each other, take what ctest was given).
# Install and start it:
#   sudo apt install ./velmora-hytek_1.0.0_amd64.deb
#   echo 'VELMORA_HYTEK_ARGS="--competition 12"' | sudo tee /etc/velmora-hytek/ttyUSB0.conf
#   sudo systemctl enable --now velmora-hytek@ttyUSB0
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$build/package}")

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
fi
[ -n "${VELMORA_PACKAGE_BUILT:-}" ] \
  || cmake --build "$build" --target velmora-hytek discovery-responder timing-sim velmora_manual_pages

mkdir -p "$out"
rm -f "$out"/velmora-hytek_*_amd64.deb
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log") \
  || { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/velmora-hytek_*_amd64.deb)

if command -v lintian >/dev/null; then
  lintian --allow-root --fail-on error,warning "$deb" >&2 \
    || { echo "package: lintian found errors or warnings in $deb" >&2; exit 1; }
else
  echo "package: lintian is not installed (scripts/install-deps.sh), not checked" >&2
fi
echo "$deb"
