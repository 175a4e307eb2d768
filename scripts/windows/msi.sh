#!/usr/bin/env bash
# Builds the Windows installer, velmora-hytek-<version>-x64.msi, with wixl
# (Debian's msitools) from the folder the zip is packed from (CPack runs it,
# cmake/WindowsInstaller.cmake): the same files, but for the zip's note on
# unpacking it. The installer itself is described in velmora-hytek.wxs beside
# this script.
#   scripts/windows/msi.sh STAGE_DIR OUTPUT_MSI [VERSION]
# VERSION: the program's (CMakeLists.txt) unless given; the installer check
# builds one of the same files under an older number to upgrade from.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
stage=$(cd "${1:?the folder the zip is packed from}" && pwd)
out=${2:?the installer to write}
version=${3:-$(sed -n 's/^project(velmora-hytek VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")}
command -v wixl >/dev/null || { echo "msi.sh: wixl is missing (scripts/windows/fetch-sources.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One component per file, its id and GUID made from its path, so every
# version of the installer names the same file the same way. Win64: the
# 64-bit view of the registry and of the system's folders. wixl-heat puts the
# files of the top folder into folders named "." (the same folder); they go
# into INSTALLDIR itself, so that removing the program removes INSTALLDIR with
# every folder below it (Windows Installer removes the folders of the
# components it removes, with the empty folders below them).
(cd "$stage" && find . -type f ! -name README-windows.txt | LC_ALL=C sort) \
  | wixl-heat -p ./ --directory-ref INSTALLDIR --component-group ProgramFiles --var var.SourceDir \
  | sed 's/\(<Component Id="[^"]*" Guid="\*"\)>/\1 Win64="yes">/' \
  | awk '/<Directory Id="[^"]*" Name="\.">/ { inside_dot = 1; next }
         inside_dot && /<\/Directory>/ { inside_dot = 0; next }
         { print }' >"$work/files.wxs"
[ "$(grep -c '<Component ' "$work/files.wxs")" = "$(grep -c 'Win64="yes"' "$work/files.wxs")" ] \
  || { echo "msi.sh: wixl-heat wrote components this script does not know" >&2; exit 1; }
grep -q 'Source="$(var.SourceDir)/velmora-hytek.exe"' "$work/files.wxs" \
  || { echo "msi.sh: no velmora-hytek.exe in $stage" >&2; exit 1; }
# wixl takes the files' paths relative to the folder it runs in.
out=$(realpath -m "$out")
(cd "$stage" && wixl -a x64 -D Version="$version" -D SourceDir=. -o "$out" "$here/velmora-hytek.wxs" "$work/files.wxs")
echo "$out"
