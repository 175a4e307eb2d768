#!/usr/bin/env bash
# The package's papers, checked as the package installs them: the .deb made
# by scripts/package.sh, which fails on any lintian error or warning; then,
# from its files, the AppStream metainfo (appstreamcli), the desktop entry
# (desktop-file-validate) and the manual page of velmora-hytek, each failing
# on any error or warning; and the copyright file, whose every licence named
# must have its text in a paragraph of its own (DEP-5).
#   tests/packaging/papers-test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=${1:?source directory}
build=${2:?build directory}
. "$source_dir/scripts/check-helpers.sh"
start_work velmora-papers

for tool in lintian appstreamcli desktop-file-validate man dpkg-deb; do
  command -v "$tool" >/dev/null \
    || { echo "FAILED: $tool is not installed (scripts/install-deps.sh installs it)"; exit 1; }
done

# What a check printed, when it should have printed nothing.
quiet() {  # WHAT COMMAND...
  local what=$1 output status=0
  shift
  output=$("$@" 2>&1) || status=$?
  if [ $status -eq 0 ] && [ -z "$output" ]; then
    echo "ok: $what"
  else
    printf 'FAILED: %s (status %s)\n%s\n' "$what" "$status" "$output"
    fail=1
  fi
}

# A check that says how it went even when it passes: its status counts.
passes() {  # WHAT COMMAND...
  local what=$1 output status=0
  shift
  output=$("$@" 2>&1) || status=$?
  if [ $status -eq 0 ]; then
    echo "ok: $what"
  else
    printf 'FAILED: %s (status %s)\n%s\n' "$what" "$status" "$output"
    fail=1
  fi
}

deb=$(VELMORA_BUILD_DIR=$build VELMORA_PACKAGE_BUILT=1 "$source_dir/scripts/package.sh" "$work/package" | tail -1)
echo "ok: $(basename "$deb") built, lintian found no errors and no warnings"
tree=$work/tree
dpkg-deb -x "$deb" "$tree"

# --strict: info lines fail too. The tree check also ties the metainfo to
# its desktop entry and its file name to its id.
passes "metainfo validated" appstreamcli validate --no-net --strict \
  "$tree/usr/share/metainfo/org.example.velmora.hytek.metainfo.xml"
passes "metainfo and desktop entry validated as installed" appstreamcli validate-tree --no-net --strict "$tree"
metainfo=$tree/usr/share/metainfo/org.example.velmora.hytek.metainfo.xml
expect "the metainfo's newest release is the package's version" "$(dpkg-deb -f "$deb" Version)" \
  "$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)"
quiet "desktop entry validated" desktop-file-validate "$tree/usr/share/applications/velmora-hytek.desktop"

# man's own warnings, as lintian asks for them (the page itself goes away).
man_warnings() {
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" >/dev/null
}
page=$tree/usr/share/man/man1/velmora-hytek.1.gz
quiet "manual page formats without warnings" man_warnings "$page"
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
grep -q '^ *velmora-hytek - bridge between a photo-finish timing system' <<<"$text" \
  && echo "ok: manual page names the program" || { echo "FAILED: manual page's NAME: $(head -5 <<<"$text")"; fail=1; }
# Every option the program's help names is in the page made from it.
for option in $("$build/src/app/velmora-hytek" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$option" <<<"$text" || { echo "FAILED: the manual page lacks $option"; fail=1; }
done
grep -q 'Copyright © Velmora, all rights reserved' <<<"$text" \
  && echo "ok: manual page carries the copyright notice" || { echo "FAILED: manual page's copyright"; fail=1; }

copyright=$tree/usr/share/doc/velmora-hytek/copyright
expect "copyright installed as written" "$(cat "$source_dir/packaging/copyright")" "$(cat "$copyright")"
# Licence names of the Files paragraphs ("A or B", "A and B" split) and the
# licences whose text stands in a paragraph of its own.
licences=$(awk '
  /^$/ { files = 0; next }
  /^Files:/ { files = 1 }
  /^License:/ {
    name = substr($0, 10)
    if (!files) { print "text\t" name; next }
    n = split(name, parts, / (or|and) /)
    for (i = 1; i <= n; i++) print "used\t" parts[i]
  }' "$copyright")
used=$(awk -F'\t' '$1 == "used" { print $2 }' <<<"$licences" | sort -u)
texts=$(awk -F'\t' '$1 == "text" { print $2 }' <<<"$licences" | sort -u)
expect "licences named without their text" "" "$(comm -23 <(echo "$used") <(echo "$texts") | paste -sd,)"
expect "licence texts no paragraph names" "" "$(comm -13 <(echo "$used") <(echo "$texts") | paste -sd,)"
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  && echo "ok: copyright in the machine-readable format" || { echo "FAILED: copyright's Format line"; fail=1; }
grep -qx 'Copyright: 2015-[0-9]* Velmora' "$copyright" \
  && echo "ok: the program's own notice" || { echo "FAILED: the program's own Copyright line"; fail=1; }

exit $fail
