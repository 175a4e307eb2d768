#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Each test runs in a
# private network namespace with loopback only; database tests get a throwaway
# PostgreSQL cluster of their own. Needs root (or sudo) for apt-get and for
# the network namespaces.
#   scripts/test.sh [extra ctest arguments, e.g. -R dispatcher]
# Without ctest arguments (as continuous integration runs it) it goes on to
# run the suites once more built with AddressSanitizer and
# UndefinedBehaviorSanitizer, failing on any report, and every fuzz target for
# VELMORA_FUZZ_SECONDS (default 20) seconds. VELMORA_QUICK=1 leaves both out.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
sanitize_build=${VELMORA_SANITIZE_BUILD_DIR:-$root/build-sanitize}

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=VELMORA_BUILD_DIR,VELMORA_SANITIZE_BUILD_DIR,VELMORA_FUZZ_BUILD_DIR,VELMORA_FUZZ_SECONDS,VELMORA_QUICK "$0" "$@"
fi

bash "$root/scripts/install-deps.sh"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
cmake --build "$build" -j "$(nproc)"

# The tree the service test boots, made once from the Debian mirror (here,
# where the network is; the tests run without it).
bash "$root/scripts/container-image.sh" >/dev/null \
  || echo "test: no container image, the service test will be skipped" >&2

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"

if [ $# -ne 0 ] || [ -n "${VELMORA_QUICK:-}" ]; then
  exit 0
fi

echo "test: the suites again with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$sanitize_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build "$sanitize_build" -j "$(nproc)"
# Any report ends the process with a failure; leaks count. The container has
# no sanitizer runtime: the packaged service is tested in the plain build only.
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0 \
  ctest --test-dir "$sanitize_build" --output-on-failure -j "$(nproc)" --timeout 900 -LE container

bash "$root/scripts/fuzz.sh" "${VELMORA_FUZZ_SECONDS:-20}"
