#!/usr/bin/env bash
# Guards the folders of whoever runs the tests: no test may read or write the
# user's own Velmora settings, data, results journal, log or autostart entry
# (the tray menu's "Start with Windows" writes one). "record" notes every
# entry under them (path, type, size, modification and change time),
# "compare" fails and names what differs when anything was made, changed or
# removed since. The user is the one running this and, under sudo, the one
# who called sudo.
#   user-folders.sh record|compare STATE_FILE
set -euo pipefail

action=${1:?record or compare}
state=${2:?state file}

homes=("$HOME")
if [ -n "${SUDO_USER:-}" ]; then
  homes+=("$(getent passwd "$SUDO_USER" | cut -d: -f6)")
fi

folders=()
for home in "${homes[@]}"; do
  [ -n "$home" ] || continue
  folders+=("$home/.local/share/Velmora" "$home/.config/Velmora" "$home/.config/autostart/velmora-hytek.desktop")
done
[ -n "${XDG_DATA_HOME:-}" ] && folders+=("$XDG_DATA_HOME/Velmora")
[ -n "${XDG_CONFIG_HOME:-}" ] && folders+=("$XDG_CONFIG_HOME/Velmora" "$XDG_CONFIG_HOME/autostart/velmora-hytek.desktop")

listing() {
  local folder
  printf '%s\n' "${folders[@]}" | sort -u | while IFS= read -r folder; do
    if [ -e "$folder" ]; then
      find "$folder" -printf '%p %y %s %T@ %C@\n' | sort
    else
      echo "$folder absent"
    fi
  done
}

case $action in
  record)
    listing >"$state"
    echo "user folders recorded: $(printf '%s ' "${folders[@]}")"
    ;;
  compare)
    [ -f "$state" ] || { echo "user-folders: nothing recorded in $state" >&2; exit 1; }
    if ! diff -u "$state" <(listing) >"$state.diff"; then
      echo "FAILED: the tests changed the user's own Velmora folders (- before, + after):"
      cat "$state.diff"
      exit 1
    fi
    echo "ok: the user's own Velmora folders are as before"
    ;;
  *)
    echo "usage: $0 record|compare STATE_FILE" >&2
    exit 2
    ;;
esac
