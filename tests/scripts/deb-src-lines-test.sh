#!/usr/bin/env bash
# The Windows build takes Debian's source packages from the mirrors the
# machine already uses: the source lines made from an apt configuration.
#   deb-src-lines-test.sh SOURCE_DIR
set -euo pipefail
lines=$1/scripts/windows/deb-src-lines.sh
. "$1/scripts/check-helpers.sh"
start_work velmora-deb-src-lines
apt=$work/apt
mkdir -p "$apt/sources.list.d"

cat >"$apt/sources.list.d/mirror.sources" <<'S'
Types: deb
URIs: http://mirror.example.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb deb-src
URIs: http://security.example.org/debian-security
Suites: bookworm-security
Components: main

Types: deb
Enabled: no
URIs: http://disabled.example.org/debian
Suites: bookworm
Components: main

Types: deb-src
URIs: http://only-sources.example.org/debian
Suites: bookworm
Components: main
S
# Our own earlier file is not a source of lines.
printf 'Types: deb-src\nURIs: http://ours.example.org\nSuites: x\nComponents: main\n' \
  >"$apt/sources.list.d/velmora-hytek-deb-src.sources"
expect "the enabled binary stanzas, as source stanzas" \
"Types: deb-src
URIs: http://mirror.example.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://security.example.org/debian-security
Suites: bookworm-security
Components: main" "$("$lines" sources "$apt")"

cat >"$apt/sources.list" <<'L'
# deb http://commented.example.org/debian bookworm main
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://proxy.example.org:3142/debian bookworm main
deb-src http://already.example.org/debian bookworm main
L
printf 'deb http://extra.example.org/debian bookworm contrib\n' >"$apt/sources.list.d/extra.list"
expect "one-line entries, options kept" \
"deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://proxy.example.org:3142/debian bookworm main
deb-src http://extra.example.org/debian bookworm contrib" "$("$lines" list "$apt")"

rm -f "$apt/sources.list" "$apt"/sources.list.d/*
expect "nothing from a machine without package sources" "" "$("$lines" sources "$apt")$("$lines" list "$apt")"

exit $fail
