#!/usr/bin/env bash
# The Windows program under Wine against a test cluster that takes TCP logins
# over TLS only, its certificate signed by an authority made here
# (scripts/test-certificates.sh): with --db-sslmode verify-full and that
# authority it connects, through the OpenSSL built into libpq for Windows;
# with an authority that signed nothing of the server's it is refused, and
# says why.
# Runs inside scripts/with-private-net.sh, scripts/with-test-db.sh and
# scripts/windows/with-wine.sh.
#   scripts/windows/wine-tls-check.sh WINDOWS_BUILD_DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
winbuild=${1:?Windows build directory}
: "${WINEPREFIX:?run me through scripts/windows/with-wine.sh}"
: "${VELMORA_PG_DIR:?run me through scripts/with-test-db.sh}"

. "$here/../check-helpers.sh"
start_work velmora-tls-check

"$here/../test-certificates.sh" "$work/certificates" >"$work/certificates.log" 2>&1 \
  || { cat "$work/certificates.log" >&2; exit 1; }
"$VELMORA_PG_CLUSTER" tls "$VELMORA_PG_DIR" "$work/certificates/server.crt" "$work/certificates/server.key"
# A line for the port the program opens; nobody speaks on it.
start_line_pair "$work/bridge-line" "$work/timing-line"
port=$("$here/wine-com-port.sh" "$(readlink -f "$work/bridge-line")")

# Starts the program with AUTHORITY, waits up to 90 s for EXPECTED in what it
# says and stops it; fails when UNWANTED (if given) was said as well.
tryAuthority() {  # WHAT AUTHORITY EXPECTED [UNWANTED]
  local what=$1 authority=$2 expected=$3 unwanted=${4:-} log=$work/program-$RANDOM.log seen=no
  wine "$winbuild/velmora-hytek.exe" --headless --no-journal --port "$port" \
    --server "127.0.0.1:$VELMORA_PG_PORT" --db-sslmode verify-full --db-sslrootcert "$authority" >"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 180); do
    grep -aqF "$expected" "$log" && { seen=yes; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ $seen = yes ] && { [ -z "$unwanted" ] || ! grep -aqF "$unwanted" "$log"; }; then
    echo "ok: $what: $(grep -aF "$expected" "$log" | head -1)"
  else
    echo "FAILED: $what: expected \"$expected\"${unwanted:+ and no \"$unwanted\"}; the program said:"
    tail -20 "$log"
    fail=1
  fi
}
tryAuthority "verify-full with the authority that signed the server's certificate" \
  "$work/certificates/right-ca.crt" "Database connected"
tryAuthority "verify-full with an authority that signed nothing of the server's" \
  "$work/certificates/wrong-ca.crt" \
  "refused the connection: the server's certificate is not signed by the certificate authority in " \
  "Database connected"
exit $fail
