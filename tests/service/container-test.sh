#!/usr/bin/env bash
# The service under a real systemd: a Debian bookworm tree (scripts/container-image.sh)
# booted with systemd-nspawn, without any network of its own, in which the
# built package is installed and velmora-hytek@ttyVH0 serves a heat from the
# demo meeting on a socat pseudo-terminal pair (group dialout), while its
# PostgreSQL server is stopped and started again and the service restarted
# in between, and once more by its watchdog after its main loop was stopped
# (SIGSTOP). Checked: the status the service tells systemd (line, database,
# heats waiting, the heat stored last; the database unreachable), the
# watchdog's restart, the heat stored once, journal and log under /var/lib
# and /var/log, their modes, the password read from the systemd credential,
# a forbidden device refused while the serial line is allowed, a stop within
# TimeoutStopSec with Result=success, and the sandbox's exposure score.
#   tests/service/container-test.sh SOURCE_DIR BUILD_DIR
# Exits 77 (skipped) where no container can be booted: not root, no
# systemd-nspawn, no image made yet. Runs inside scripts/with-private-net.sh.
set -euo pipefail

source_dir=${1:?source directory}
build=${2:?build directory}
instance=ttyVH0
unit=velmora-hytek@$instance.service
competition=1
password=stadium-secret-$$
max_exposure=2.5

started=$(date +%s)
say() { printf '[%3ds] %s\n' $(( $(date +%s) - started )) "$*"; }
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ -n "${VELMORA_PRIVATE_NET:-}" ] || { echo "container-test: run me inside scripts/with-private-net.sh" >&2; exit 3; }
[ "$(id -u)" -eq 0 ] || skip "booting a container needs root"
command -v systemd-nspawn >/dev/null || skip "systemd-nspawn is not installed (package systemd-container)"
command -v nsenter >/dev/null || skip "nsenter is not installed (package util-linux)"
image=$("$source_dir/scripts/container-image.sh" --cached) \
  || skip "no container image yet: scripts/container-image.sh makes it once (it needs the Debian mirror; scripts/test.sh runs it)"

work=$(mktemp -d /tmp/velmora-container.XXXXXX)
nspawn_pid=
cleanup() {
  if [ -n "$nspawn_pid" ] && kill -0 "$nspawn_pid" 2>/dev/null; then
    # nspawn shuts the container down on SIGTERM.
    kill -TERM "$nspawn_pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$nspawn_pid" 2>/dev/null || break; sleep 0.2; done
    kill -KILL "$nspawn_pid" 2>/dev/null || true
    wait "$nspawn_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

say "package"
mkdir -p "$work/in"
deb=$(VELMORA_BUILD_DIR=$build "$source_dir/scripts/package.sh" "$work/package" | tail -1)
cp "$deb" "$work/in/velmora-hytek.deb"

say "boot $image"
# The tree stays as it is: what the test writes goes to a tmpfs over it.
# Device rules (DeviceAllow=) need the unified cgroup hierarchy and BPF in
# the container; without these options they are silently ignored.
SYSTEMD_NSPAWN_UNIFIED_HIERARCHY=1 systemd-nspawn --quiet --directory="$image" --volatile=overlay \
  --private-network --register=no --keep-unit --machine=velmora-test \
  --capability=CAP_BPF --system-call-filter=bpf \
  --bind-ro="$work/in:/mnt/velmora" --boot >"$work/console.log" 2>&1 </dev/null &
nspawn_pid=$!
leader=
for _ in $(seq 100); do
  # nspawn's first child is a helper of its own until systemd runs as PID 1.
  leader=$(ps -o pid=,comm= --ppid "$nspawn_pid" | awk '$2 == "systemd" {print $1; exit}' || true)
  [ -n "$leader" ] && break
  kill -0 "$nspawn_pid" 2>/dev/null || { cat "$work/console.log" >&2; skip "systemd-nspawn could not boot a container here"; }
  sleep 0.1
done
[ -n "$leader" ] || skip "the container's systemd did not start"

# A command inside the container, with a clean environment.
inside() {
  nsenter --target "$leader" --all -- env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
}
state=
for _ in $(seq 150); do
  state=$(inside systemctl is-system-running 2>/dev/null || true)
  case "$state" in running|degraded) break ;; esac
  sleep 0.2
done
case "$state" in running|degraded) ;; *) skip "the container did not finish booting ($state)" ;; esac
say "booted ($state)"
[ "$(inside stat -fc %T /sys/fs/cgroup)" = cgroup2fs ] || skip "no unified cgroup hierarchy in the container: device rules would not hold"
[ "$(inside ls /sys/class/net)" = lo ] || fail "the container has a network interface: $(inside ls /sys/class/net)"

say "install the package"
inside dpkg -i /mnt/velmora/velmora-hytek.deb >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i"; }

say "a PostgreSQL cluster with the demo meeting; the login's password only in the credential"
inside pg_createcluster --start 15 main -- --auth-host=scram-sha-256 >/dev/null
psql() { inside runuser -u postgres -- psql -X -q -v ON_ERROR_STOP=1 "$@"; }
psql -d postgres -c "CREATE DATABASE velmora"
psql -d velmora -f /usr/share/velmora-hytek/db/schema.sql >/dev/null
psql -d velmora -f /usr/share/velmora-hytek/db/demo.sql >/dev/null
psql -d velmora -c "ALTER ROLE test PASSWORD '$password'"
inside sh -c "umask 077 && mkdir -p /etc/credstore && printf '%s\n' '$password' >/etc/credstore/db-password"
inside sh -c "printf 'VELMORA_HYTEK_ARGS=\"--competition $competition --server 127.0.0.1\"\n' >/etc/velmora-hytek/$instance.conf"

say "the serial line: a socat pseudo-terminal pair, the bridge's end for group dialout"
inside systemd-run --quiet --unit=timing-line --service-type=simple \
  socat "pty,raw,echo=0,link=/dev/$instance,group=dialout,perm=0660" "pty,raw,echo=0,link=/run/timing-line"
for _ in $(seq 50); do inside test -e /run/timing-line && inside test -e "/dev/$instance" && break; sleep 0.1; done
inside test -e /run/timing-line || fail "socat made no line"
[ "$(inside stat -Lc %G "/dev/$instance")" = dialout ] || fail "the bridge's end is not the group dialout's"

ask() { inside timing-sim --device /run/timing-line --timeout "${2:-3000}" $1; }
show() { inside systemctl show -p "$1" --value "$unit"; }
# Waits until the unit's StatusText matches the extended regular expression,
# and prints what systemctl shows then.
wait_for_status() {
  local pattern=$1 seconds=${2:-60} status=
  local deadline=$(( $(date +%s) + seconds ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    status=$(show StatusText)
    if printf '%s\n' "$status" | grep -Eq -- "$pattern"; then
      inside systemctl show -p StatusText,NRestarts "$unit" | sed 's/^/    /'
      return 0
    fi
    sleep 0.5
  done
  inside journalctl -u "$unit" --no-pager | tail -30 >&2
  fail "StatusText \"$status\" after ${seconds} s, expected /$pattern/"
}
results() { psql -d velmora -tA -c "SELECT count(*) FROM photofinishresults"; }
wait_for_schedule() {
  for _ in $(seq 60); do
    ask SCM 2000 2>/dev/null | grep -q '^<< SCR .' && return 0
    sleep 1
  done
  inside journalctl -u "$unit" --no-pager | tail -30 >&2
  fail "no schedule from the bridge within 60 s"
}

# A pseudo-terminal stays claimed (TIOCEXCL) by a bridge that was killed
# while socat holds its other end, and no other user may open it again; a
# real serial adapter is released at its last close. The stand-in is
# released the same way once the bridge has stopped, however (TIOCNXCL,
# 0x540D, as root).
inside mkdir -p "/etc/systemd/system/$unit.d"
inside sh -c "cat >/etc/systemd/system/$unit.d/line-released.conf" <<EOF
[Service]
ExecStopPost=+/usr/bin/perl -e 'open(my \$line, "+<", "/dev/$instance") or die "open: \$!"; ioctl(\$line, 0x540D, 0) or die "ioctl: \$!"; print "line released\\n"'
EOF
inside systemctl daemon-reload

say "start $unit (Type=notify: systemctl start returns once it is ready)"
inside systemctl start "$unit"
[ "$(show ActiveState)/$(show SubState)" = active/running ] \
  || fail "after systemctl start: $(show ActiveState)/$(show SubState)"
wait_for_schedule
before=$(results)

say "the status systemd shows: line, database, heats waiting"
# The separator of the status line, a middle dot in UTF-8.
dot=$(printf '\xc2\xb7')
wait_for_status "^Line $instance open $dot database 127\.0\.0\.1:5432 connected $dot 0 heats waiting\$"
inside systemctl status --no-pager --lines=0 "$unit" | sed 's/^/    /'

say "the database stops; the heat comes in and is kept in the journal"
inside systemctl stop postgresql@15-main
heat='1,1,1,0,+0.6M/S,,\r1,14,4,Bakker,Lucas,Atletiekclub Noorderkwartier,10.42\r2,11,3,de Vries,Daan,AV Velmora,10.47\r3,12,5,Jansen,Sem,AV Velmora,10.6\r4,15,6,Visser,Milan,Atletiekclub Noorderkwartier,10.81'
reply=$(inside timing-sim --device /run/timing-line --timeout 15000 RFL "$heat" || true)
echo "$reply" | grep -q '^<< ROK' || fail "RFL while the database is down answered: $reply"

say "the status names the database unreachable and the heat waiting"
wait_for_status "^Line $instance open $dot database unreachable since [0-9]{2}:[0-9]{2} $dot 1 heat waiting\$"

say "systemctl restart while the heat waits"
inside systemctl restart "$unit"
inside test -s /var/lib/velmora-hytek/$instance/results-journal.sqlite || fail "no journal under /var/lib/velmora-hytek/$instance"

say "the main loop stopped (SIGSTOP): the watchdog restarts the service"
wait_for_status "$dot 1 heat waiting\$"
restarts_before=$(show NRestarts)
stopped_pid=$(show MainPID)
watchdog_usec=$(show WatchdogUSec)
echo "MainPID $stopped_pid, NRestarts $restarts_before, WatchdogUSec $watchdog_usec"
stopped_at=$(date +%s%N)
inside sh -c "kill -STOP $stopped_pid"
restarted=
deadline=$(( $(date +%s) + 120 ))
while [ "$(date +%s)" -lt "$deadline" ]; do
  pid=$(show MainPID)
  if [ "$(show NRestarts)" -gt "$restarts_before" ] && [ "$pid" != 0 ] && [ "$pid" != "$stopped_pid" ] \
     && [ "$(show ActiveState)/$(show SubState)" = active/running ]; then
    restarted=$(( ($(date +%s%N) - stopped_at) / 1000000 ))
    break
  fi
  sleep 0.5
done
[ -n "$restarted" ] || { inside journalctl -u "$unit" --no-pager | tail -30 >&2; fail "no restart by the watchdog within 120 s of SIGSTOP"; }
echo "restarted and ready ${restarted} ms after SIGSTOP: MainPID $(show MainPID), NRestarts $(show NRestarts)"
unit_journal=$(inside journalctl -u "$unit" --no-pager)
printf '%s\n' "$unit_journal" | grep -E "Watchdog timeout|fatal signal|Scheduled restart" | sed 's/^/    /'
printf '%s\n' "$unit_journal" | grep -q "Watchdog timeout" || fail "the restart was not the watchdog's"
wait_for_status "^Line $instance open $dot database unreachable since [0-9]{2}:[0-9]{2} $dot 1 heat waiting\$"

say "the database comes back: the heat is stored, once"
inside systemctl start postgresql@15-main
stored=
for _ in $(seq 90); do
  stored=$(results 2>/dev/null || true)
  [ "$stored" = $((before + 4)) ] && break
  sleep 1
done
[ "$stored" = $((before + 4)) ] || { inside journalctl -u "$unit" --no-pager | tail -40 >&2; fail "$stored results after the outage, expected $((before + 4))"; }
# Stored once: nothing more arrives once the journal has said so.
for _ in $(seq 30); do
  inside grep -q "stored after waiting" "/var/log/velmora-hytek/$instance/velmora-hytek.log" && break
  sleep 1
done
inside grep -q "stored after waiting" "/var/log/velmora-hytek/$instance/velmora-hytek.log" || fail "the log does not say the heat was stored after waiting"
[ "$(results)" = $((before + 4)) ] || fail "the heat was stored more than once"
# The heat's rows read back: one per runner, its time as sent.
heat_rows=$(psql -d velmora -tA -F ' ' -c "SELECT participation, time, stored FROM photofinishresults
  WHERE time IN (10.42, 10.47, 10.6, 10.81) ORDER BY time")
printf '%s\n' "$heat_rows" | sed 's/^/    /'
[ "$(printf '%s\n' "$heat_rows" | awk '{print $2}' | paste -sd' ')" = "10.42 10.47 10.6 10.81" ] \
  || fail "the heat's rows are not its four times once each"
[ "$(printf '%s\n' "$heat_rows" | awk '{print $1}' | sort -u | wc -l)" = 4 ] || fail "a runner has two rows"
wait_for_status "^Line $instance open $dot database 127\.0\.0\.1:5432 connected $dot 0 heats waiting $dot last: Results 1/1/1 stored [0-9]{2}:[0-9]{2}:[0-9]{2}\$"

say "journal and log in the service's folders, 0600 in 0700"
inside sh -c "ls -lR /var/lib/private/velmora-hytek /var/log/private/velmora-hytek" >"$work/files.txt"
cat "$work/files.txt"
inside find /var/lib/private/velmora-hytek/$instance /var/log/private/velmora-hytek/$instance \
  \( -type d ! -perm 0700 \) -o \( -type f ! -perm 0600 \) >"$work/open.txt"
[ ! -s "$work/open.txt" ] || fail "not private: $(cat "$work/open.txt")"
inside test -s "/var/log/velmora-hytek/$instance/velmora-hytek.log" || fail "no log under /var/log/velmora-hytek/$instance"

say "the password came from the credential"
inside grep -q "Database connected" "/var/log/velmora-hytek/$instance/velmora-hytek.log" || fail "never connected"
inside grep -q "every local user can read it" "/var/log/velmora-hytek/$instance/velmora-hytek.log" && fail "a password on the command line"
inside test -r "/run/credentials/$unit/db-password" || fail "no credential db-password for $unit"

say "device rules: a driverless node outside the rules is refused, the line is allowed"
inside mknod /dev/forbidden-node c 120 7
# Outside the service the node only lacks a driver...
outside=$(inside sh -c 'exec 3<>/dev/forbidden-node' 2>&1 || true)
echo "$outside" | grep -q "No such device or address" || fail "the test node is not driverless: $outside"
# ...inside the service's own cgroup it must not even be opened.
# A process of the container moves itself into the service's cgroup, where
# the service's device rules hold, and opens the node.
inside sh -c 'cat >/run/probe' <<'PROBE'
cgroup=$(systemctl show -p ControlGroup --value "$1")
echo $$ >"/sys/fs/cgroup$cgroup/cgroup.procs" || exit 1
exec 3<>"$2" && echo opened
PROBE
probe() { inside systemd-run --quiet --wait --pipe --collect /bin/sh /run/probe "$unit" "$1" 2>&1 || true; }
forbidden=$(probe /dev/forbidden-node)
echo "$forbidden" | grep -q "Operation not permitted" || fail "a forbidden device was not refused: $forbidden"
allowed=$(probe "/dev/$instance")
echo "$allowed" | grep -q "^opened" || fail "the serial line is not allowed: $allowed"

say "the sandboxes' scores"
for scored in "$unit" velmora-hytek.service; do
  inside systemd-analyze security --no-pager "$scored" >"$work/security.txt" 2>&1 || true
  score=$(sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p' "$work/security.txt")
  echo "$scored: exposure ${score:-none} (at most $max_exposure)"
  [ -n "$score" ] && awk -v s="$score" -v m="$max_exposure" 'BEGIN { exit !(s <= m) }' \
    || { cat "$work/security.txt"; fail "$scored: exposure $score above $max_exposure"; }
done

say "systemctl stop: within TimeoutStopSec, Result=success"
stop_started=$(date +%s%N)
inside systemctl stop "$unit"
stop_ms=$(( ($(date +%s%N) - stop_started) / 1000000 ))
timeout_ms=$(( $(inside systemctl show -p TimeoutStopUSec --value "$unit" | sed 's/s$//') * 1000 ))
result=$(inside systemctl show -p Result --value "$unit")
echo "stopped in $stop_ms ms (TimeoutStopSec $timeout_ms ms), Result=$result"
[ "$result" = success ] || fail "Result=$result after a stop"
[ "$stop_ms" -lt "$timeout_ms" ] || fail "the stop took $stop_ms ms"

say "passed"
