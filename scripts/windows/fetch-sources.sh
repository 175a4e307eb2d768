#!/usr/bin/env bash
# Installs the cross tools, Wine and the installer's tools (wixl), and
# fetches Debian's sources of Qt, OpenSSL, libpq and SQLite into the folder
# given, once.
#   scripts/windows/fetch-sources.sh SOURCE_DIR
set -euo pipefail
src_dir=$1
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
apt_get=($SUDO apt-get -o "DPkg::Lock::Timeout=600")

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth zip dpkg-dev
  qt6-base-dev qt6-base-dev-tools cmake ninja-build perl python3 bison flex
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  tcl icu-devtools socat pkg-config
  # The installer (wixl), and what its check reads it and the journal with.
  wixl msitools sqlite3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# Source lines for the mirrors and suites the machine already takes its
# binaries from (a local mirror or proxy keeps working), when it has none.
deb_src=/etc/apt/sources.list.d/velmora-hytek-deb-src
here=$(cd "$(dirname "$0")" && pwd)
need_update=0
if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version:'; then
  stanzas=$("$here/deb-src-lines.sh" sources) lines=$("$here/deb-src-lines.sh" list)
  [ -n "$stanzas$lines" ] \
    || { echo "fetch-sources: /etc/apt names no package source to take source packages from" >&2; exit 1; }
  [ -z "$stanzas" ] || printf '%s\n' "$stanzas" | $SUDO tee "$deb_src.sources" >/dev/null
  [ -z "$lines" ] || printf '%s\n' "$lines" | $SUDO tee "$deb_src.list" >/dev/null
  need_update=1
fi
if [ $need_update -eq 1 ] || [ ${#missing[@]} -gt 0 ]; then
  "${apt_get[@]}" update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "windows-build: installing ${missing[*]}"
  "${apt_get[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi

mkdir -p "$src_dir"
cd "$src_dir"
# The newest version listed first; a version the mirror lists but no longer
# serves (a security update newer than its files) gives way to the next.
fetch_source() {  # PACKAGE UNPACKED_DIR_PATTERN
  compgen -G "$src_dir/$2" >/dev/null && return 0
  local version
  for version in $(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -rV | uniq); do
    apt-get source -q "$1=$version" && return 0
    rm -rf "$src_dir"/$2 "$src_dir/$1"_*
  done
  echo "fetch-sources: no source of $1 could be fetched" >&2
  return 1
}
fetch_source qt6-base 'qt6-base-*/'
fetch_source openssl 'openssl-*/'
fetch_source postgresql-15 'postgresql-15-*/'
fetch_source sqlite3 'sqlite3-*/'
fetch_source icu 'icu-*/'
