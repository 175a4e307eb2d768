#!/usr/bin/env bash
# Packs the Windows build into velmora-hytek-<version>-windows-x86_64.zip in
# BUILD_DIR: the programs, every DLL they load (found through their import
# tables), Qt's plugins, qt.conf, the database files and the licence notices.
#   scripts/windows/pack.sh SOURCE_DIR BUILD_DIR QT_PREFIX CLIENTLIBS_PREFIX ICU_PREFIX DEBIAN_SOURCES_DIR
# DEBIAN_SOURCES_DIR: where windows-build.sh unpacked Debian's sources (the
# src folder of its cache, which depends on who builds), for the licences.
set -euo pipefail
root=$1 build=$2 qt=$3 clientlibs=$4 icu=$5 cache_src=${6:?the folder of the unpacked Debian sources}
host=x86_64-w64-mingw32
. "$root/scripts/windows/serialport-source.sh"
version=$(sed -n 's/^project(velmora-hytek VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=velmora-hytek-$version-windows-x86_64
stage=$build/$name
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage/plugins" "$stage/licenses"

cp "$build/velmora-hytek.exe" "$build/timing-sim.exe" \
   "$build/discovery-responder.exe" "$stage/"
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll sqldrivers/qsqlpsql.dll \
              sqldrivers/qsqlite.dll tls/qschannelbackend.dll; do
  [ -f "$qt/plugins/$plugin" ] || continue
  mkdir -p "$stage/plugins/${plugin%/*}"
  cp "$qt/plugins/$plugin" "$stage/plugins/$plugin"
done
printf '[Paths]\nPlugins = plugins\n' >"$stage/qt.conf"
mkdir -p "$stage/db"
cp "$root"/db/*.sql "$stage/db/" 2>/dev/null || true

# Every DLL the programs and plugins import that is not Windows' own: looked
# for in Qt, the client libraries, ICU and the compiler's runtime.
gcc_dir=$(dirname "$($host-g++-posix -print-libgcc-file-name)")
search=("$qt/bin" "$clientlibs/bin" "$clientlibs/lib" "$icu/bin" "$icu/lib" "$gcc_dir" "/usr/$host/lib")
# Import tables name DLLs in any case (qsqlpsql.dll asks for LIBPQ.dll):
# looked for without regard to case, as Windows does.
find_dll() {
  local dir found
  for dir in "${search[@]}"; do
    [ -d "$dir" ] || continue
    found=$(find "$dir" -maxdepth 1 -type f -iname "$1" | head -1)
    [ -z "$found" ] || { echo "$found"; return 0; }
  done
  return 1
}
declare -A seen=()
queue=()
while IFS= read -r -d '' binary; do queue+=("$binary"); done < <(find "$stage" -name '*.exe' -print0 -o -name '*.dll' -print0)
while [ ${#queue[@]} -gt 0 ]; do
  binary=${queue[0]}
  queue=("${queue[@]:1}")
  for dll in $($host-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p'); do
    key=${dll,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    if path=$(find_dll "$dll"); then
      cp "$path" "$stage/"
      queue+=("$stage/$(basename "$path")")
    fi
  done
done

# libpq loads OpenSSL for TLS to the database; a zip without it could not
# verify a server.
for dll in libssl-3-x64.dll libcrypto-3-x64.dll; do
  [ -f "$stage/$dll" ] || { echo "pack.sh: $dll, which libpq needs for TLS, is not in the zip" >&2; exit 1; }
done

# Licence notices of everything in the zip.
qtbase_src=$(find "$cache_src" -maxdepth 1 -type d -name 'qt6-base-*' | tail -1)
[ -n "$qtbase_src" ] || { echo "pack.sh: no qt6-base source in $cache_src" >&2; exit 1; }
mkdir -p "$stage/licenses/qtbase" "$stage/licenses/qtserialport"
cp "$qtbase_src"/LICENSES/* "$stage/licenses/qtbase/"
cp "$qtbase_src/debian/copyright" "$stage/licenses/qtbase/debian-copyright"
tar -xJf "${VELMORA_SERIALPORT_TARBALL:?the Qt Serial Port tarball}" \
  -C "$stage/licenses/qtserialport" --strip-components=2 "qtserialport-$serialport_version/LICENSES"
cp "$(find "$cache_src" -maxdepth 2 -path '*postgresql-15-*/COPYRIGHT' | tail -1)" "$stage/licenses/libpq-COPYRIGHT.txt"
cp "$(find "$cache_src" -maxdepth 2 -path '*openssl-*/LICENSE.txt' | tail -1)" "$stage/licenses/openssl-LICENSE.txt"
cp "$(find "$cache_src" -maxdepth 2 -path '*sqlite3-*/LICENSE.md' | tail -1)" "$stage/licenses/sqlite-LICENSE.md"
cp "$(find "$cache_src" -maxdepth 2 -path '*icu-*/LICENSE' | tail -1)" "$stage/licenses/icu-LICENSE.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/gcc-runtime-copyright.txt" 2>/dev/null || true
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/mingw-w64-copyright.txt" 2>/dev/null || true
# The program's notice, the LGPL notice with the sources' versions, Qt's own third-party parts.
"$root/scripts/windows/licence-papers.sh" "$root" "$cache_src" "$stage"
cat >"$stage/README-windows.txt" <<TEXT
Velmora Hytek $version for Windows (x86-64)

Unpack the folder anywhere and start velmora-hytek.exe. Choose the timing
system's COM port in the window. See the project's README, "On Windows".
The licences of the program and the libraries in this folder are in
licenses\\ (for Qt: licenses\\LGPL-NOTICE.txt).
TEXT
(cd "$build" && zip -qr "$name.zip" "$name")
echo "$build/$name.zip"
