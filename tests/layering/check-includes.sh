#!/usr/bin/env bash
# The layers as the includes show them: the core folders include no widget
# header and nothing of the folders above them; only src/app sits above the
# core. Prints each offending include and exits non-zero when there is one.
#   check-includes.sh SOURCE_DIR QT_WIDGETS_INCLUDE_DIR
set -euo pipefail

src=${1:?source directory}/src
widgets_dir=${2:?QtWidgets include directory}

# Which folders each folder may include from (base holds what every layer uses,
# platform what differs between the systems).
declare -A allowed=(
  [platform]=""
  [base]="platform"
  [serial]="platform"
  [database]="platform"
  [discovery]="platform"
  [journal]="platform"
  [timingtext]=""
  [results]="database journal"
  [protocol]="database journal results timingtext"
  [filelink]="database journal results timingtext"
  [activity]=""
  [bridge]="platform serial database protocol results filelink discovery activity"
)

# Widget headers: every class header QtWidgets installs, plus its generated forms.
mapfile -t widget_headers < <(ls "$widgets_dir")
is_widget_header() {
  local name=$1
  [[ $name == QtWidgets* || $name == ui_* ]] && return 0
  local header
  for header in "${widget_headers[@]}"; do [ "$name" = "$header" ] && return 0; done
  return 1
}

fail=0
for layer in "${!allowed[@]}"; do
  for file in "$src/$layer"/*.h "$src/$layer"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r line; do
      target=$(sed -E 's/^#include *[<"]([^>"]+)[>"].*/\1/' <<<"$line")
      name=${target##*/}
      if is_widget_header "$name"; then
        echo "$file: widget header in the core: $line"; fail=1; continue
      fi
      if [[ $target == */* ]]; then
        folder=${target%%/*}
        [ -d "$src/$folder" ] || continue   # a library's own path (QtCore/...)
        ok=0
        for permitted in ${allowed[$layer]}; do [ "$folder" = "$permitted" ] && ok=1; done
        if [ $ok -eq 0 ]; then echo "$file: $layer may not include $target"; fail=1; fi
      fi
    done < <(grep -E '^#include' "$file")
  done
done
[ $fail -eq 0 ] && echo "ok: the core includes no widget header and no higher layer"
exit $fail
