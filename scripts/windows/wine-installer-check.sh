#!/usr/bin/env bash
# The installer, velmora-hytek-<version>-x64.msi, under Wine as an
# administrator runs it and as the program's user finds it afterwards:
#  1. installed silently (msiexec /i ... /qn): every file of the zip's folder
#     in C:\Program Files\Velmora Hytek, the Start-menu entry pointing at the
#     program, one entry in "Apps" with its version, publisher and the command
#     that removes it; the installed program plays the demo session on COM1
#     (play_session);
#     removed silently (msiexec /x ... /qn): the program's folder, the entry
#     and the shortcut gone, the user's log and remembered choices left;
#  2. an upgrade: the same files packed under an older version number and
#     installed; that program, with the database stopped, reads a results
#     file from the shared folder, keeps the heat waiting in its journal and
#     ends with the user's session; the current package installed over it
#     replaces it (one entry in "Apps", the older one gone) and leaves the
#     journal as it was; the new program stores the waiting heat, each
#     runner's result once and one notice, read back from the database;
#     removed again, the journal stays.
# The program is asked to end as Windows does when the user logs off
# (wineboot --end-session), and must end by itself with status 0.
# Runs inside scripts/with-private-net.sh, scripts/with-test-db.sh --demo and
# scripts/windows/with-wine.sh, in a Wine prefix without the build's DLL
# folders: the installed program finds everything it needs in its own folder
# or it fails.
#   scripts/windows/wine-installer-check.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR [WINDOW_PNG]
# WINDOW_PNG: the installed program's window, once the session stored its heat.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
winbuild=${1:?Windows build directory}
linbuild=${2:?Linux build directory}
png=${3:-}
: "${WINEPREFIX:?run me through scripts/windows/with-wine.sh}"
: "${VELMORA_PG_DIR:?run me through scripts/with-test-db.sh --demo}"

. "$here/../check-helpers.sh"
start_work velmora-installer-check
started=$(date +%s)
step() { printf -- '-- installer check [%ss]: %s\n' "$(( $(date +%s) - started ))" "$*"; }

version=$(sed -n 's/^project(velmora-hytek VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
msi=$winbuild/velmora-hytek-$version-x64.msi
stage=$winbuild/velmora-hytek-$version-windows-x86_64
[ -f "$msi" ] && [ -d "$stage" ] || { echo "wine-installer-check: $msi is not built (scripts/windows-build.sh)" >&2; exit 1; }

# The version number before VERSION: its last non-zero field one lower, the
# fields after it 9 (1.0.0 -> 0.9.9).
older_version() {
  local -a fields
  IFS=. read -ra fields <<<"$1"
  local i j
  for (( i = ${#fields[@]} - 1; i >= 0; i-- )); do
    if (( fields[i] > 0 )); then
      fields[i]=$(( fields[i] - 1 ))
      for (( j = i + 1; j < ${#fields[@]}; j++ )); do fields[j]=9; done
      (IFS=.; echo "${fields[*]}")
      return 0
    fi
  done
  return 1
}
older=$(older_version "$version")
older_msi=$work/velmora-hytek-$older-x64.msi
"$here/msi.sh" "$stage" "$older_msi" "$older" >/dev/null
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }

# Where Windows puts what the installer and the program write.
windows_folder() { winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
program_folder="$WINEPREFIX/drive_c/Program Files/Velmora Hytek"
installed_program=$program_folder/velmora-hytek.exe
# A per-machine package's Start-menu entry goes into the Programs folder of
# all users; Wine 8 puts it into the installing user's.
shortcuts=("$(windows_folder ProgramData)/Microsoft/Windows/Start Menu/Programs/Velmora Hytek.lnk"
           "$(windows_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Velmora Hytek.lnk")
user_data=$(windows_folder LOCALAPPDATA)/Velmora/velmora-hytek
journal=$user_data/results-journal.sqlite
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
settings_key='HKCU\Software\Velmora\velmora-hytek'
# What a run that failed midway left in the prefix; its registry is given
# back its first state by with-wine.sh, its files are not.
rm -rf "$program_folder" "${shortcuts[@]}" "$user_data"

msiexec_quiet() {  # LOG ARGS...: status of msiexec, its own log kept in LOG
  local log=$1 rc=0
  shift
  wine msiexec "$@" /qn /l*v "$(winepath -w "$log" 2>/dev/null)" >/dev/null 2>&1 || rc=$?
  [ $rc -eq 0 ] || { echo "msiexec $* ended with status $rc; its log:" >&2; tail -40 "$log" | tr -d '\r' >&2; }
  return $rc
}

# The values of KEY, a "NAME<TAB>DATA" line each; nothing when the key is not
# there. Wine's reg.exe now and then gives nothing for a key that is there
# (seen once in CI, right after msiexec): asked again, as a key that is there
# always has values.
registry_values() {  # KEY
  local out attempt
  for attempt in 1 2 3; do
    out=$(wine reg query "$1" 2>/dev/null) && [ -n "$out" ] && break
    out=
  done
  tr -d '\r' <<<"$out" | sed -n 's/^ *\([^ ]*\) *REG_[A-Z_]* *\(.*\)$/\1\t\2/p'
}

registry_value() {  # KEY NAME: the value's data, empty when there is none
  registry_values "$1" | sed -n "s/^$2\t//p"
}

apps_named_velmora() {
  wine reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' | grep -c 'DisplayName *REG_SZ *Velmora Hytek$' || true
}

shortcuts_present() {
  local shortcut
  for shortcut in "${shortcuts[@]}"; do [ -f "$shortcut" ] && echo "$shortcut"; done
  return 0
}

check_installed() {  # WHAT VERSION MSI
  local what=$1 version=$2 code
  code=$(product_code "$3")
  expect "$what: every file of the zip's folder in C:\\Program Files\\Velmora Hytek" "" \
    "$(diff -rq --exclude=README-windows.txt "$stage" "$program_folder" 2>&1)"
  local found
  found=$(shortcuts_present)
  expect "$what: one Start-menu entry" 1 "$(grep -c . <<<"$found" || true)"
  local target='C:\Program Files\Velmora Hytek\velmora-hytek.exe'
  [ -z "$found" ] || expect "$what: the Start-menu entry starts the installed program" "$target" \
    "$(strings -a "$found" | grep -Fx "$target" | head -1)"
  expect "$what: one entry in Apps" 1 "$(apps_named_velmora)"
  local entry
  entry=$(registry_values "$uninstall_key\\$code")
  value() { sed -n "s/^$1\t//p" <<<"$entry"; }
  expect "$what: its name, version and publisher in Apps" "Velmora Hytek|$version|Velmora" \
    "$(value DisplayName)|$(value DisplayVersion)|$(value Publisher)"
  expect "$what: Apps removes it with msiexec" "MsiExec.exe /X$code" "$(value UninstallString)"
}

check_removed() {  # WHAT
  expect "$1: the program's folder removed" no "$([ -e "$program_folder" ] && echo yes || echo no)"
  expect "$1: the Start-menu entry removed" "" "$(shortcuts_present)"
  expect "$1: no entry in Apps" 0 "$(apps_named_velmora)"
  expect "$1: the user's log left in %LOCALAPPDATA%" yes "$([ -s "$user_data/velmora-hytek.log" ] && echo yes || echo no)"
  expect "$1: the user's remembered choices left" yes \
    "$(wine reg query "$settings_key" >/dev/null 2>&1 && echo yes || echo no)"
}

# The demo session through COM1, as scripts/windows-test.sh plays it with the
# built program; then what it stored and journaled goes, so the upgrade below
# starts from the meeting as it was.
play_session() {
  VELMORA_DEMO_LAUNCHER=wine VELMORA_DEMO_PROGRAM=$installed_program \
  VELMORA_DEMO_PORT_MAPPER=$here/wine-com-port.sh \
    "$here/../../tests/e2e/demo-session-test.sh" "$here/../.." "$linbuild" window "$png" >"$work/session.log" 2>&1 \
    || { grep -av fromWinHICON "$work/session.log" | tail -30; return 1; }
  grep -a '^ok: \|^FAILED' "$work/session.log"
  rm -f "$journal" "$journal-wal" "$journal-shm"
  query "DELETE FROM photofinishresults; DELETE FROM heatlog; DELETE FROM whatishappening" >/dev/null
}

# The installed program on its own serial line (nobody speaks on it), the
# database named, the shared folder in $work/lynx; its log in $work/LOG.
lynx=$work/lynx
mkdir -p "$lynx"
run_installed() {  # LOG
  : >"$work/$1"
  wine "$installed_program" --port "$port" --server "127.0.0.1:$VELMORA_PG_PORT" --lynx-folder "$lynx" \
    >"$work/$1" 2>&1 &
  program_pid=$!
  pids+=($program_pid)
}

wait_for_log() {  # LOG PATTERN SECONDS
  local _
  for _ in $(seq $(( $3 * 2 ))); do
    grep -aq "$2" "$work/$1" && return 0
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.5
  done
  echo "FAILED: no \"$2\" in the program's log after $3 s; log:"
  grep -av fromWinHICON "$work/$1" | tail -20
  fail=1
  return 1
}

# As at the user's log-off: the program ends by itself, the journal closed.
end_session() {  # WHAT
  local rc=0 _
  wine wineboot --end-session >"$work/end-session.log" 2>&1 || true
  for _ in $(seq 60); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.5; done
  wait "$program_pid" || rc=$?
  expect "$1: the program ended with the user's session, status 0" 0 "$rc"
}

step "installing $(basename "$msi")"
msiexec_quiet "$work/install.log" /i "$(winepath -w "$msi")" || fail=1
check_installed "$version" "$version" "$msi"
step "the installed program plays the session"
if ! play_session; then
  echo "FAILED: the installed program's session"
  fail=1
fi
step "removing it"
msiexec_quiet "$work/remove.log" /x "$(winepath -w "$msi")" || fail=1
check_removed "$version removed"

step "installing $(basename "$older_msi"), the same files under an older number"
msiexec_quiet "$work/install-older.log" /i "$(winepath -w "$older_msi")" || fail=1
check_installed "$older" "$older" "$older_msi"
start_line_pair "$work/bridge-line" "$work/timing-line"
port=$("$here/wine-com-port.sh" "$(readlink -f "$work/bridge-line")")
run_installed older.log
wait_for_log older.log "Start lists written" 90 || exit 1
"$VELMORA_PG_CLUSTER" stop "$VELMORA_PG_DIR"
step "the database stopped; heat 1/1/2's results file saved in the shared folder"
"$linbuild/tools/timing-sim/timing-sim" --folder "$lynx" --heat 1,1,2 >"$work/sim.log"
wait_for_log older.log "kept in the journal to be stored later" 60 || exit 1
end_session "$older"
journal_entries() { sqlite3 "$journal" "SELECT event_number || '/' || round_number || '/' || heat_number, state FROM entries"; }
expect "$older: heat 1/1/2 waits in the user's journal" "1/1/2|open" "$(journal_entries)"
journal_before=$(sha256sum <"$journal")

"$VELMORA_PG_CLUSTER" start "$VELMORA_PG_DIR"
step "upgrading to $(basename "$msi")"
msiexec_quiet "$work/upgrade.log" /i "$(winepath -w "$msi")" || fail=1
check_installed "$version after the upgrade" "$version" "$msi"
expect "the upgrade removed $older" "" "$(registry_value "$uninstall_key\\$(product_code "$older_msi")" DisplayName)"
expect "the upgrade left the user's journal as it was" "$journal_before" "$(sha256sum <"$journal")"

step "the upgraded program stores the waiting heat"
run_installed upgraded.log
wait_for_log upgraded.log "Results 1/1/2 stored after waiting" 90 || true
end_session "$version"
expect "the journal has heat 1/1/2 done" "1/1/2|done" "$(journal_entries)"
expect "heat 1/1/2 stored once: each runner's result once" "13|1
16|1
22|1
23|1" \
"$(query "SELECT c.bib, count(*) FROM photofinishresults pr
            JOIN participations pa ON pa.id = pr.participation
            JOIN participants p ON p.participation = pa.id AND p.seqno = 1
            JOIN competitors c ON c.id = p.competitor
           WHERE pa.heat = 101012 GROUP BY c.bib ORDER BY c.bib")"
expect "heat 1/1/2 stored once: one notice" 1 \
  "$(query "SELECT count(*) FROM whatishappening WHERE type = 'zentravik results' AND data LIKE '101012;%'")"

step "removing it"
msiexec_quiet "$work/remove-upgraded.log" /x "$(winepath -w "$msi")" || fail=1
check_removed "$version removed after the upgrade"
expect "the user's journal left in %LOCALAPPDATA%" yes "$([ -s "$journal" ] && echo yes || echo no)"
step "done"
exit $fail
