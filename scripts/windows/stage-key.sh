#!/usr/bin/env bash
# Prints the cache key of a build stage: a hash of its recipe files, of the
# keys it builds on, and of the versions of the compilers and sources it uses,
# so any change to one of them builds the stage anew.
#   scripts/windows/stage-key.sh RECIPE_FILE... [-- TEXT...]
set -euo pipefail
files=() texts=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do files+=("$1"); shift; done
[ $# -eq 0 ] || { shift; texts=("$@"); }
{
  cat "${files[@]}"
  printf '%s\n' "${texts[@]}"
  dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev qt6-base-dev-tools
} | sha256sum | cut -c1-16
