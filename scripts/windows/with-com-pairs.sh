#!/usr/bin/env bash
# Runs a command (a Windows suite under Wine) with COUNT pairs of COM ports,
# each pair joined by socat like a null-modem cable: COM10 with COM30, COM11
# with COM31, ... The suite's pseudo-terminal fixture (tests/support) takes a
# free pair from VELMORA_TEST_COM_PAIRS ("COM10:COM30,COM11:COM31,..."): the
# program under test opens the first port, the test plays the timing system
# on the second. All ports are mapped in one registry import, as Wine reads
# the mapping (HKLM\Software\Wine\Ports) only when its session starts.
# Runs inside scripts/windows/with-wine.sh.
#   scripts/windows/with-com-pairs.sh COUNT COMMAND [ARGS...]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
count=${1:?number of COM port pairs}
shift
[ $# -ge 1 ] || { echo "usage: $0 COUNT COMMAND [ARGS...]" >&2; exit 2; }
if ! [[ $count =~ ^[0-9]+$ ]] || [ "$count" -lt 1 ] || [ "$count" -gt 20 ]; then
  echo "with-com-pairs: 1 to 20 pairs, not $count" >&2
  exit 2
fi
: "${WINEPREFIX:?run me through scripts/windows/with-wine.sh}"
. "$here/../check-helpers.sh"
start_work velmora-com-pairs

# Unix paths hold no character a .reg file would need escaped but "\".
registry=$work/ports.reg
printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n' >"$registry"
pairs=()
for (( i = 0; i < count; i++ )); do
  program_port=COM$(( 10 + i ))
  test_port=COM$(( 30 + i ))
  start_line_pair "$work/$program_port" "$work/$test_port"
  for port in "$program_port" "$test_port"; do
    printf '"%s"="%s"\r\n' "$port" "${work//\\/\\\\}/$port" >>"$registry"
  done
  pairs+=("$program_port:$test_port")
done
wine reg import "$registry" >"$work/reg.log" 2>&1 || { cat "$work/reg.log" >&2; exit 1; }
wineserver -w

VELMORA_TEST_COM_PAIRS=$(IFS=,; echo "${pairs[*]}")
export VELMORA_TEST_COM_PAIRS
set +e
"$@"
rc=$?
set -e
exit $rc
