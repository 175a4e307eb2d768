#!/usr/bin/env bash
# The papers of the Windows zip (and of the installer made from the same
# folder), beside the licence texts cmake/WindowsPackaging.cmake installs
# from the sources, in LICENSES_DIR:
#   copyright.txt        the program's notice and every library's licence,
#                        the same file as the Debian package's
#   LGPL-NOTICE.txt      which DLLs are Qt's under the GNU LGPL, that they may
#                        be replaced, and the exact sources this build took,
#                        with the versions found now, at build time
#   qt-build\            the recipes that built Qt for Windows from them
#   qt-third-party.txt   the parts Qt's own modules carry, each with its
#                        licence (Qt's attribution files)
#   scripts/windows/licence-papers.sh SOURCE_DIR SOURCES_DIR STAGE_DIR
# SOURCES_DIR holds Debian's source packages (fetch-sources.sh) and the Qt
# Serial Port tarball; STAGE_DIR is the folder the zip is made from.
set -euo pipefail
root=$1 sources=$2 stage=$3
licenses=$stage/licenses
host=x86_64-w64-mingw32
. "$root/scripts/windows/serialport-source.sh"
serialport_tar=${VELMORA_SERIALPORT_TARBALL:-$sources/$serialport_tarball}
mkdir -p "$licenses/qt-build"

dsc_version() {  # SOURCE_PACKAGE
  local dsc
  dsc=$(find "$sources/" -maxdepth 1 -name "$1_*.dsc" | sort | tail -1)
  [ -n "$dsc" ] || { echo "licence-papers: no $1 source package in $sources" >&2; exit 1; }
  sed -n 's/^Version: //p' "$dsc"
}
binary_version() { dpkg-query -W -f='${Version}' "$1"; }
# Windows' text files end their lines with CR LF.
crlf() { sed 's/\r*$/\r/'; }

crlf <"$root/packaging/copyright" >"$licenses/copyright.txt"
superbuild=$root/scripts/windows/superbuild
for recipe in "$superbuild"/qtbase.cmake "$superbuild"/patches/qtbase-*.patch "$superbuild"/qt.cmake \
              "$superbuild"/copy-qtbase.cmake "$root"/scripts/windows/mingw-w64.toolchain.cmake; do
  crlf <"$recipe" >"$licenses/qt-build/$(basename "$recipe").txt"
done

qtbase=$(dsc_version qt6-base)
qt_version=${qtbase%%[+~-]*}
qt_dlls=$(cd "$stage" && find . -maxdepth 1 -iname 'Qt6*.dll' | sort | sed 's|^\./|  |')
qt_plugins=$(cd "$stage" && find plugins -iname '*.dll' | sort | sed 's|/|\\|g; s|^|  |')
serialport_sha=$(sha256sum "$serialport_tar" | cut -d' ' -f1)

crlf >"$licenses/LGPL-NOTICE.txt" <<TEXT
Velmora Hytek and the Qt libraries
==================================

Velmora Hytek is Velmora's own program (copyright.txt: Copyright (c)
Velmora, all rights reserved). It uses the Qt toolkit under the GNU Lesser
General Public License version 3 (qtbase\\LGPL-3.0-only.txt, which builds on
the GNU General Public License version 3, qtbase\\GPL-3.0-only.txt). These
files in this folder are Qt's, under that licence:

$qt_dlls
$qt_plugins

velmora-hytek.exe loads them as DLLs; of Qt it contains only what Qt's header
files bring and Qt's small Windows entry point (WinMain, under the BSD licence
in qtbase\\BSD-3-Clause.txt). You may replace them with your own build of the same
Qt version ($qt_version, built with MinGW-w64 GCC for x86-64, posix threads), for
example one with changes of your own, and you may reverse engineer the
program as far as it takes to debug such changes. Nothing in the program's
licence limits what the LGPL allows you for Qt.

The exact sources of this build
-------------------------------

Qt's base modules and plugins: Debian's source package qt6-base, version
$qtbase, changed by the patches qt-build\\qtbase-*.patch.txt and configured
as qt-build\\qtbase.cmake.txt says.
Qt Serial Port: Qt's qtserialport module at its public tag v$serialport_version (commit
$serialport_commit), $serialport_tarball, sha256
$serialport_sha,
built with the SQL drivers as qt-build\\qt.cmake.txt says.

The libraries beside them, each with its licence in this folder:
  OpenSSL       Debian's source package openssl, version $(dsc_version openssl)
  libpq         Debian's source package postgresql-15, version $(dsc_version postgresql-15)
  SQLite        Debian's source package sqlite3, version $(dsc_version sqlite3)
  ICU           Debian's source package icu, version $(dsc_version icu)
  GCC runtime   Debian's gcc-mingw-w64, binary package
                gcc-mingw-w64-x86-64-posix-runtime $(binary_version gcc-mingw-w64-x86-64-posix-runtime)
                (libstdc++-6.dll, libgcc_s_seh-1.dll)
  winpthreads   Debian's mingw-w64, binary package
                mingw-w64-x86-64-dev $(binary_version mingw-w64-x86-64-dev) (libwinpthread-1.dll)

Debian keeps every version of its source packages: on a Debian machine
"apt-get source qt6-base=$qtbase" fetches it, and
https://snapshot.debian.org/package/qt6-base/ lists them all (likewise for
the others). Qt Serial Port's tag is public at
https://code.qt.io/cgit/qt/qtserialport.git/tag/?h=v$serialport_version
TEXT

# What Qt's attribution files say of the code Qt's modules in this folder
# carry from elsewhere; the licence texts follow each one.
python3 - "$sources/qt6-base-${qtbase%%-*}" >"$licenses/qt-third-party.tmp" <<'PYTHON'
import glob, json, os, sys
source = sys.argv[1]
modules = {"qtcore", "qtgui", "qtnetwork", "qtwidgets", "qtsql"}
print("Parts of other projects in Qt's base modules (Core, Gui, Network, Widgets, Sql)")
print("=" * 78)
print("Qt's source carries them for these modules; the Windows build compiles in")
print("those its features use. Each with its licence, from Qt's attribution files.")
for path in sorted(glob.glob(os.path.join(source, "src", "**", "qt_attribution.json"), recursive=True)):
    with open(path, encoding="utf-8") as file:
        entries = json.loads(file.read(), strict=False)
    for entry in entries if isinstance(entries, list) else [entries]:
        if entry.get("QDocModule") not in modules:
            continue
        print("\n" + "-" * 78)
        print(entry.get("Name", entry.get("Id")))
        for field in ("Version", "License", "Copyright"):
            if entry.get(field):
                print(f"{field}: {entry[field]}")
        licence_files = entry.get("LicenseFile") or []
        for licence_file in [licence_files] if isinstance(licence_files, str) else licence_files:
            with open(os.path.join(os.path.dirname(path), licence_file), encoding="utf-8", errors="replace") as text:
                print("\n" + text.read().rstrip())
PYTHON
crlf <"$licenses/qt-third-party.tmp" >"$licenses/qt-third-party.txt"
rm "$licenses/qt-third-party.tmp"

# Every DLL in the folder has its licence here: a library newly packed
# without one stops the zip.
licence_of() {  # DLL file name
  case ${1,,} in
    qt6*.dll | q*.dll) echo qtbase/LGPL-3.0-only.txt ;;
    libssl-*.dll | libcrypto-*.dll) echo openssl-LICENSE.txt ;;
    libpq.dll) echo libpq-COPYRIGHT.txt ;;
    icu*.dll) echo icu-LICENSE.txt ;;
    libstdc++-*.dll | libgcc_s_*.dll) echo gcc-runtime-copyright.txt ;;
    libwinpthread-*.dll) echo mingw-w64-copyright.txt ;;
    *) return 1 ;;
  esac
}
missing=0
while IFS= read -r -d '' dll; do
  name=$(basename "$dll")
  if ! licence=$(licence_of "$name"); then
    echo "licence-papers: $name is packed, but no licence is known for it" >&2; missing=1
  elif [ ! -s "$licenses/$licence" ]; then
    echo "licence-papers: $name is packed without its licence, licenses/$licence" >&2; missing=1
  fi
done < <(find "$stage" -iname '*.dll' -print0)
for licence in qtbase/GPL-3.0-only.txt qtserialport/LGPL-3.0-only.txt sqlite-LICENSE.md; do
  [ -s "$licenses/$licence" ] || { echo "licence-papers: licenses/$licence is missing" >&2; missing=1; }
done
exit $missing
