#!/usr/bin/env bash
# A Debian bookworm tree that systemd-nspawn can boot, with systemd,
# PostgreSQL, socat and the libraries the bridge's package depends on, so that
# the package installs in it without a network. Made once with debootstrap
# from the Debian mirror this machine's apt uses and kept outside the
# checkout; a change of the package list below makes a new one. Prints the
# tree's path.
#   scripts/container-image.sh [--cached]
# --cached: only print the tree's path when it was made already (exit 1 if not).
# VELMORA_CONTAINER_CACHE chooses the cache folder (default
# /var/cache/velmora-hytek-test as root, else $XDG_CACHE_HOME/velmora-hytek-test).
set -euo pipefail

packages=(
  systemd dbus postgresql socat
  libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6
  libqt6sql6 libqt6sql6-psql libqt6sql6-sqlite libicu72
)

if [ "$(id -u)" -eq 0 ]; then
  default_cache=/var/cache/velmora-hytek-test
else
  default_cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmora-hytek-test
fi
cache=${VELMORA_CONTAINER_CACHE:-$default_cache}

# The first Debian archive of apt's own sources (deb822 or one-line form).
configured_mirror() {
  local mirror
  mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null \
             | awk '/^URIs:/ {for (i = 2; i <= NF; i++) print $i}' | grep -v -- '-security' | head -1)
  if [ -z "$mirror" ]; then
    mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
               | awk '$1 == "deb" {for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) {print $i; exit}}' \
               | grep -v -- '-security' | head -1)
  fi
  echo "${mirror:-http://deb.debian.org/debian}"
}

key=$(printf '%s\n' bookworm minbase "${packages[@]}" | sha256sum | cut -c1-12)
image=$cache/bookworm-$key
if [ -x "$image/usr/lib/systemd/systemd" ] || [ -x "$image/lib/systemd/systemd" ]; then
  echo "$image"
  exit 0
fi
[ "${1:-}" != --cached ] || exit 1

command -v debootstrap >/dev/null || { echo "container-image: debootstrap is not installed" >&2; exit 1; }
mkdir -p "$cache"
partial=$(mktemp -d "$cache/partial.XXXXXX")
trap 'rm -rf "$partial"' EXIT
mirror=$(configured_mirror)
echo "container-image: making a bookworm tree from $mirror (once)" >&2
debootstrap --variant=minbase --include="$(IFS=,; echo "${packages[*]}")" \
  bookworm "$partial" "$mirror" >&2
rm -rf "$partial"/var/cache/apt/archives/*.deb
echo velmora-test > "$partial/etc/hostname"
mv "$partial" "$image"
trap - EXIT
echo "$image"
