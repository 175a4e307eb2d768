#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Each test runs in a
# private network namespace with loopback only; database tests get a throwaway
# PostgreSQL cluster of their own, a copy of one made for this run. Builds and
# tests run as the user who starts the script, so the build folders stay
# theirs; only apt-get (and the network namespaces, where the kernel allows no
# user namespaces) asks for sudo. As root it needs nothing more.
#   scripts/test.sh [extra ctest arguments, e.g. -R dispatcher]
# Without ctest arguments (as continuous integration runs it) it goes on to
# run the suites once more built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, failing on any report (the suites labelled
# "timing", which measure times, and "script", which run none of our code,
# are left out), and every fuzz target, from that same build, for
# VELMORA_FUZZ_SECONDS (default 20) seconds. VELMORA_QUICK=1 leaves both out.
# Warnings are errors in both builds.
#
# The suites spend most of their time waiting (timers, processes, the
# database), so more of them run at once than there are cores
# (VELMORA_TEST_JOBS, default twice the cores), and the sanitizer build
# compiles meanwhile at a lower priority, taking the time the suites leave;
# the fuzz targets run likewise beside the sanitizer suites.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
sanitize_build=${VELMORA_SANITIZE_BUILD_DIR:-$root/build-sanitize}
build_jobs=$(nproc)
test_jobs=${VELMORA_TEST_JOBS:-$((2 * build_jobs))}

bash "$root/scripts/install-deps.sh"
. "$root/scripts/build-setup.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-test.XXXXXX")
# Whatever still runs in the background ends before its folders go.
finish() {
  wait 2>/dev/null || true
  rm -rf "$work" "$templates"
}
# One cluster per run made with initdb and the schema, and one with the demo
# meeting too; every suite's cluster is a copy. Made while the build runs,
# under /tmp, where the postgres account that runs root's server reaches it.
templates=$(mktemp -d /tmp/velmora-pg-templates.XXXXXX)
trap finish EXIT
chmod 755 "$templates"
"$root/scripts/with-private-net.sh" bash -c '
  "$1/scripts/pg-cluster.sh" template "$2/schema" &&
  "$1/scripts/pg-cluster.sh" template "$2/demo" --from "$2/schema" "$1/db/demo.sql"
' make-templates "$root" "$templates" >"$work/templates.log" 2>&1 &
templates_made=$!
export VELMORA_PG_TEMPLATES=$templates

# The tree the service test boots, made once from the Debian mirror (here,
# where the network is; the tests run without it), while the build runs.
bash "$root/scripts/container-image.sh" >"$work/container-image.log" 2>&1 &
image_made=$!

configure_plain_build "$build"
cmake --build "$build" -j "$build_jobs"
wait "$image_made" || { cat "$work/container-image.log" >&2; echo "test: no container image, the service test will be skipped" >&2; }
wait "$templates_made" || { cat "$work/templates.log" >&2; echo "test: making the cluster templates failed" >&2; exit 1; }

# A long log is often seen cut in its middle: what failed, and why, once
# more at its very end (the failed checks, sanitizer reports, crash reports).
failure_digest() {
  echo "test: what failed, from the log above:" >&2
  grep -E -A3 'FAIL!|ERROR: [A-Za-z]+Sanitizer|runtime error:|^SUMMARY: |fatal signal|\*\*\*(Failed|Exception|Timeout)|Subprocess aborted' "$1" |
    cut -c1-300 | tail -n 40 >&2 || true
}

plain_suites() { ctest --test-dir "$build" --output-on-failure -j "$test_jobs" "$@"; }

if [ $# -ne 0 ] || [ -n "${VELMORA_QUICK:-}" ]; then
  plain_suites "$@"
  exit 0
fi

# The plain suites, while the sanitizer build compiles; those that measure
# times afterwards, on a machine as quiet as this script leaves it.
plain_suites -LE timing >"$work/plain.log" 2>&1 &
plain=$!
echo "test: the suites (their log follows when they end), and meanwhile the sanitizer build (clang)"
build_status=0
configure_sanitize_build "$sanitize_build" || build_status=$?
[ $build_status -ne 0 ] || nice -n 10 cmake --build "$sanitize_build" -j "$build_jobs" || build_status=$?
plain_status=0
wait "$plain" || plain_status=$?
cat "$work/plain.log"
[ $plain_status -eq 0 ] || { failure_digest "$work/plain.log"; echo "test: the suites failed" >&2; exit $plain_status; }
[ $build_status -eq 0 ] || { echo "test: the sanitizer build failed" >&2; exit $build_status; }
echo "test: the suites that measure times, one at a time"
ctest --test-dir "$build" --output-on-failure -L timing

# The fuzz targets, built above, take what CPU the suites leave.
VELMORA_FUZZ_BUILD_DIR=$sanitize_build VELMORA_FUZZ_BUILT=1 \
  nice -n 19 bash "$root/scripts/fuzz.sh" "${VELMORA_FUZZ_SECONDS:-20}" >"$work/fuzz.log" 2>&1 &
fuzz=$!
echo "test: the suites again with AddressSanitizer and UndefinedBehaviorSanitizer, and meanwhile the fuzz targets"
# Any report ends the process with a failure; leaks count. The container has
# no sanitizer runtime: the packaged service is tested in the plain build only.
sanitize_status=0
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0 \
  ctest --test-dir "$sanitize_build" --output-on-failure -j "$test_jobs" --timeout 900 -LE 'timing|script|container' \
  >"$work/sanitize.log" 2>&1 || sanitize_status=$?
cat "$work/sanitize.log"
fuzz_status=0
wait "$fuzz" || fuzz_status=$?
cat "$work/fuzz.log"
[ $sanitize_status -eq 0 ] || { failure_digest "$work/sanitize.log"; echo "test: the sanitizer suites failed" >&2; exit $sanitize_status; }
exit $fuzz_status
