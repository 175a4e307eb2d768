#!/usr/bin/env bash
# What the program needs beyond qtbase, built against it into PREFIX (a copy
# of the qtbase stage): Qt Serial Port from its source tarball, and the QPSQL
# and QSQLITE drivers against libpq and SQLite of the client library stage.
#   scripts/windows/qtextras.sh QTBASE_SOURCE SERIALPORT_TARBALL CLIENTLIBS_PREFIX WORK_DIR PREFIX
set -euo pipefail
qtbase_src=$1 serialport_tar=$2 clientlibs=$3 work=$4 prefix=$5
jobs=${VELMORA_JOBS:-2}
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

rm -rf "$work/qtserialport" "$work/sqldrivers-build"
mkdir -p "$work/qtserialport"
tar -xJf "$serialport_tar" -C "$work/qtserialport" --strip-components=1
"$prefix/bin/qt-cmake" -S "$work/qtserialport" -B "$work/qtserialport/build" -G Ninja "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/qtserialport/build" -j"$jobs"
cmake --install "$work/qtserialport/build" >/dev/null

"$prefix/bin/qt-cmake" -S "$qtbase_src/src/plugins/sqldrivers" -B "$work/sqldrivers-build" -G Ninja "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_ROOT_PATH="$clientlibs" \
  -DPostgreSQL_INCLUDE_DIR="$clientlibs/include" -DPostgreSQL_LIBRARY="$clientlibs/lib/libpq.a" \
  -DSQLite3_INCLUDE_DIR="$clientlibs/include" -DSQLite3_LIBRARY="$clientlibs/lib/libsqlite3.a" \
  -DFEATURE_sql_psql=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON \
  -DFEATURE_sql_odbc=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF \
  -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF >/dev/null
cmake --build "$work/sqldrivers-build" -j"$jobs"
cmake --install "$work/sqldrivers-build" >/dev/null
for driver in qsqlpsql qsqlite; do
  [ -f "$prefix/plugins/sqldrivers/$driver.dll" ] || { echo "qtextras.sh: $driver.dll was not built" >&2; exit 1; }
done
