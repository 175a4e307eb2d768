#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz, clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60) inside a
# private network namespace. Fails on any finding: a broken property, a crash,
# a sanitizer report, a leak, a hang or runaway memory. Findings are kept as
# BUILD_DIR/fuzz-findings/<target>-*; each target's corpus grows in
# BUILD_DIR/fuzz-corpus/<target> from one run to the next. The targets live
# in the sanitizer build of the suites (build-sanitize/, or
# VELMORA_FUZZ_BUILD_DIR), so scripts/test.sh has them built already.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMORA_FUZZ_BUILD_DIR:-$root/build-sanitize}
seconds=${1:-60}
case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac

. "$root/scripts/build-setup.sh"
targets=(fuzz_framer fuzz_request fuzz_reply fuzz_results fuzz_discovery fuzz_dispatcher fuzz_lif)
# scripts/test.sh has built them already and runs suites from that folder
# meanwhile (VELMORA_FUZZ_BUILT): no configuring under their feet.
if [ -z "${VELMORA_FUZZ_BUILT:-}" ]; then
  configure_sanitize_build "$build"
  cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
fi

findings=$build/fuzz-findings
mkdir -p "$findings"
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# One target, its log and exit status in the findings folder.
fuzz_target() {
  local target=$1 corpus=$build/fuzz-corpus/$1 log=$findings/$1.log
  mkdir -p "$corpus"
  rm -f "$findings/$target"-crash-* "$findings/$target"-leak-* "$findings/$target"-timeout-* \
        "$findings/$target"-oom-* "$findings/$target"-slow-unit-* "$findings/$target.status"
  local rc=0
  "$root/scripts/with-private-net.sh" "$build/tests/fuzz/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="$root/tests/fuzz/hytek.dict" -artifact_prefix="$findings/$target-" \
    "$corpus" "$root/tests/fuzz/seeds" >"$log" 2>&1 || rc=$?
  echo "$rc" >"$findings/$target.status"
}

# Each target takes one core for its seconds: as many run at once as there
# are cores (VELMORA_FUZZ_JOBS), which keeps the whole run short.
jobs=${VELMORA_FUZZ_JOBS:-$(nproc)}
echo "fuzz: ${#targets[@]} targets for $seconds s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_target "$target" &
  running=$((running + 1))
done
wait

failed=()
for target in "${targets[@]}"; do
  log=$findings/$target.log
  rc=$(cat "$findings/$target.status" 2>/dev/null || echo "no status")
  # The last status line: executions, coverage, corpus.
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 | sed "s/^/fuzz: $target /" || true
  if [ "$rc" != 0 ] || ls "$findings/$target"-* 2>/dev/null | grep -qv '\.\(log\|status\)$'; then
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
