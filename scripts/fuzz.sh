#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz, clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60) inside a
# private network namespace. Fails on any finding: a broken property, a crash,
# a sanitizer report, a leak, a hang or runaway memory. Findings are kept as
# BUILD_DIR/fuzz-findings/<target>-*; each target's corpus grows in
# BUILD_DIR/fuzz-corpus/<target> from one run to the next.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMORA_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=VELMORA_FUZZ_BUILD_DIR "$0" "$@"
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

targets=(fuzz_framer fuzz_request fuzz_reply fuzz_results fuzz_discovery fuzz_dispatcher fuzz_lif)
findings=$build/fuzz-findings
mkdir -p "$findings"
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

failed=()
for target in "${targets[@]}"; do
  corpus=$build/fuzz-corpus/$target
  mkdir -p "$corpus"
  log=$findings/$target.log
  rm -f "$findings/$target"-crash-* "$findings/$target"-leak-* "$findings/$target"-timeout-* \
        "$findings/$target"-oom-* "$findings/$target"-slow-unit-*
  echo "fuzz: $target for $seconds s"
  set +e
  "$root/scripts/with-private-net.sh" "$build/tests/fuzz/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="$root/tests/fuzz/hytek.dict" -artifact_prefix="$findings/$target-" \
    "$corpus" "$root/tests/fuzz/seeds" >"$log" 2>&1
  rc=$?
  set -e
  # The last status line: executions, coverage, corpus.
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 | sed "s/^/fuzz: $target /" || true
  if [ $rc -ne 0 ] || ls "$findings/$target"-* 2>/dev/null | grep -qv '\.log$'; then
    echo "fuzz: $target FOUND SOMETHING (exit $rc); log $log" >&2
    grep -E 'property failed|ERROR: |SUMMARY|runtime error|Test unit written' -A3 "$log" | head -30 >&2 || true
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: every target ran $seconds s without a finding"
