#!/usr/bin/env bash
# Prints source-package lines for the package sources a machine takes its
# binaries from, so source packages come from the same mirror or proxy:
#   deb-src-lines.sh sources [APT_ETC]  deb822 stanzas, from *.sources
#   deb-src-lines.sh list [APT_ETC]     one-line entries, from sources.list and *.list
# APT_ETC is /etc/apt unless given. Our own file of such lines is skipped.
set -euo pipefail
format=$1 apt_etc=${2:-/etc/apt}
ours=velmora-hytek-deb-src
case $format in
  sources)
    for f in "$apt_etc"/sources.list.d/*.sources; do
      [ -f "$f" ] && [ "$(basename "$f" .sources)" != "$ours" ] || continue
      # Stanzas whose Types include deb and that are not disabled.
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /(^|\n)Types:([^\n]*[ \t])?deb([ \t]|\n|$)/ && !/(^|\n)Enabled:[ \t]*no/ {
             sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done ;;
  list)
    for f in "$apt_etc/sources.list" "$apt_etc"/sources.list.d/*.list; do
      [ -f "$f" ] && [ "$(basename "$f" .list)" != "$ours" ] || continue
      sed -n 's/^[ \t]*deb[ \t]\+/deb-src /p' "$f"
    done ;;
  *) echo "deb-src-lines.sh: sources or list, not $format" >&2; exit 2 ;;
esac
