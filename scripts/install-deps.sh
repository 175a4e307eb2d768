#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqt6sql6-psql libqt6sql6-sqlite libqt6opengl6-dev
  # The translations: lupdate and lrelease, their CMake functions, and Qt's
  # own translations compiled in beside ours.
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  libpq-dev
  libgl-dev
  libicu-dev
  # sd_notify: the service tells systemd it is ready, how it is, and that its
  # main loop runs (the watchdog).
  libsystemd-dev
  postgresql postgresql-client postgresql-common
  iproute2 util-linux socat procps
  fonts-dejavu-core
  clang libclang-rt-14-dev
  # The package (scripts/package.sh), its checks, TLS test certificates and
  # the test under a booted systemd (tests/service).
  dpkg-dev fakeroot file lintian openssl systemd-container debootstrap
  # The package's manual page is made from the program's --help; its
  # AppStream and desktop files are validated (tests/packaging).
  help2man appstream desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine often updates itself in the background: wait for the dpkg
# lock instead of failing. apt-get update takes the package-list lock, which
# that option does not cover, so it is tried again for the same while.
lock_wait=600
apt_get=($SUDO apt-get -o "DPkg::Lock::Timeout=$lock_wait")
update_log=$(mktemp)
trap 'rm -f "$update_log"' EXIT
for attempt in $(seq $((lock_wait / 10))); do
  updated=0
  "${apt_get[@]}" update -q 2>"$update_log" && updated=1
  cat "$update_log" >&2
  [ $updated -eq 0 ] || break
  if [ "$attempt" -eq $((lock_wait / 10)) ] || ! grep -q "Could not get lock" "$update_log"; then
    exit 1
  fi
  echo "install-deps: package lists busy, trying again in 10 s" >&2
  sleep 10
done
"${apt_get[@]}" install -y -q --no-install-recommends "${missing[@]}"
