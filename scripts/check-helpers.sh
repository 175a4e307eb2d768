# Sourced by the scripts that run programs in the background and check what
# they left behind.
#   start_work NAME          a folder of its own in $work; at exit every
#                            process in $pids is ended and waited for, and
#                            the folder removed
#   start_line_pair A B      a pseudo-terminal pair in the background, its
#                            ends linked at A and B
#   expect WHAT EXPECTED ACTUAL
#                            "ok: WHAT", or "FAILED: WHAT" with both values
#                            and fail=1
#   query SQL                the test cluster's answer (scripts/with-test-db.sh),
#                            one row a line, columns split by |

start_work() {
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  pids=()
  fail=0
  trap end_work EXIT
}

end_work() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

start_line_pair() {
  socat pty,raw,echo=0,link="$1" pty,raw,echo=0,link="$2" 2>"$1.socat.log" &
  pids+=($!)
  for _ in $(seq 50); do [ -e "$1" ] && [ -e "$2" ] && return 0; sleep 0.1; done
  echo "no pseudo-terminal pair at $1: $(cat "$1.socat.log")" >&2
  return 1
}

expect() {
  local what=$1 expected=$2 actual=$3
  if [ "$actual" = "$expected" ]; then
    echo "ok: $what"
  else
    printf 'FAILED: %s\n  expected: %s\n  actual:   %s\n' "$what" "$expected" "$actual"
    fail=1
  fi
}

query() {
  "$VELMORA_PG_CLUSTER" psql "$VELMORA_PG_DIR" -At -F '|' -c "$1"
}
