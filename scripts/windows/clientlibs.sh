#!/usr/bin/env bash
# The database client libraries for Windows: libpq from Debian's postgresql-15
# source (the client library only) with TLS through OpenSSL of the openssl
# stage (scripts/windows/openssl.sh), whose DLLs, headers and import libraries
# are copied in first, so the program, the packer and the Wine runs find
# libpq and what it loads in one folder; and SQLite from Debian's sqlite3
# source as one amalgamated file, a static library the QSQLITE driver takes in.
#   scripts/windows/clientlibs.sh POSTGRESQL_SOURCE SQLITE_SOURCE OPENSSL_PREFIX WORK_DIR PREFIX
set -euo pipefail
pg_src=$1 sqlite_src=$2 openssl=$3 work=$4 prefix=$5
host=x86_64-w64-mingw32
jobs=${VELMORA_JOBS:-2}

mkdir -p "$work" "$prefix"/{bin,lib,include}
cp -a "$openssl/." "$prefix/"
rm -f "$prefix/.complete"

# libpq: the port and common libraries it needs come along with its make.
rm -rf "$work/postgresql"
cp -a "$pg_src" "$work/postgresql"
(
  cd "$work/postgresql"
  ./configure -q --host=$host --prefix="$prefix" CC="ccache $host-gcc-posix" \
    CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" --with-openssl \
    --without-readline --without-zlib --without-icu \
    --without-llvm --without-gssapi --without-ldap --without-perl --without-python
  make -s -C src/interfaces/libpq -j"$jobs"
  make -s -C src/include install
  make -s -C src/interfaces/libpq install
)

# SQLite: the amalgamation is generated with host tools (tclsh, lemon), then
# compiled for Windows.
rm -rf "$work/sqlite"
cp -a "$sqlite_src" "$work/sqlite"
(
  cd "$work/sqlite"
  ./configure -q --disable-tcl >/dev/null
  make -s sqlite3.c sqlite3.h
  $host-gcc-posix -O2 -c sqlite3.c -o sqlite3.o \
    -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_OMIT_LOAD_EXTENSION
  $host-ar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$prefix/include/"
)
