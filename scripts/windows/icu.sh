#!/usr/bin/env bash
# ICU for Windows from Debian's icu source: the romanisation of names outside
# Latin-1 uses its transliterators (common, i18n and the data library). A
# cross build of ICU takes its tools (icupkg, pkgdata, genrb, ...) from a
# build for the host of the same version: Debian's icu-devtools are that, so
# the host side is only configured, with the tools linked in.
# Only transliteration is used: the libraries are built without formatting,
# collation and regular expressions (about half of their code), and the
# installed uconfig.h says so, so the program is compiled as ICU was.
#   scripts/windows/icu.sh ICU_SOURCE WORK_DIR PREFIX
set -euo pipefail
src=$1/source work=$2 prefix=$3
host=x86_64-w64-mingw32
jobs=${VELMORA_JOBS:-2}
switches=(UCONFIG_NO_FORMATTING UCONFIG_NO_COLLATION UCONFIG_NO_REGULAR_EXPRESSIONS)
common=(--disable-tests --disable-samples --disable-extras --disable-layoutex --disable-icuio)

version=$(sed -n 's/^#define U_ICU_VERSION "\(.*\)"/\1/p' "$src/common/unicode/uvernum.h")
installed=$(dpkg-query -W -f='${Version}' icu-devtools 2>/dev/null | cut -d- -f1)
[ "$installed" = "$version" ] || { echo "icu.sh: icu-devtools $installed is not ICU $version" >&2; exit 1; }

rm -rf "$work/icu-host" "$work/icu-windows"
mkdir -p "$work/icu-host/bin" "$work/icu-host/lib" "$work/icu-windows" "$prefix"
(
  cd "$work/icu-host"
  "$src/configure" -q "${common[@]}" >/dev/null
  # What a host build's make would write for a cross build to include.
  cat >config/icucross.mk <<MK
CROSS_ICU_VERSION=$version
TOOLEXEEXT=
TOOLBINDIR=\$(cross_buildroot)/bin
TOOLLIBDIR=\$(cross_buildroot)/lib
INVOKE=LD_LIBRARY_PATH=\$(TOOLLIBDIR):\$\$LD_LIBRARY_PATH
PKGDATA_INVOKE=LD_LIBRARY_PATH=\$(TOOLLIBDIR):\$\$LD_LIBRARY_PATH
MK
  cat >config/icucross.inc <<'INC'
CURR_FULL_DIR?=$(shell pwd | sed 's/ /\\ /g')
INC
  for tool in icupkg pkgdata genrb genccode gencmn gencnval gensprep genbrk gencfu gendict makeconv gennorm2; do
    ln -sf "$(command -v $tool || echo /usr/sbin/$tool)" bin/$tool
  done
)
(
  cd "$work/icu-windows"
  CC="ccache $host-gcc-posix" CXX="ccache $host-g++-posix" \
    CPPFLAGS="${switches[*]/#/-D}" "$src/configure" -q \
    --host=$host --with-cross-build="$work/icu-host" --prefix="$prefix" \
    "${common[@]}" --disable-tools --with-data-packaging=library >/dev/null
  make -j"$jobs"
  make install
)
uconfig=$prefix/include/unicode/uconfig.h
for switch in "${switches[@]}"; do
  sed -i "0,/^#define __UCONFIG_H__$/s//&\\n#define $switch 1/" "$uconfig"
  grep -q "^#define $switch 1$" "$uconfig" || { echo "icu.sh: $switch not written to $uconfig" >&2; exit 1; }
done
