#!/usr/bin/env bash
# Qt's base modules for Windows from Debian's qt6-base source, only what the
# program needs: Core, Gui, Widgets, Network, Sql (drivers come later, against
# libpq and SQLite), Test, and the windows platform plugin. What it does not
# use is left out, as a cold build of this stage is most of a cold CI run:
# Concurrent and Xml, JPEG, GIF and ICO images, PDF, ODF and Markdown text,
# HTTP, TLS (libpq brings its own) and local sockets, TUIO touch input, the
# graphics view and the widgets and dialogs no window of ours shows.
#   scripts/windows/qtbase.sh SOURCE_DIR WORK_DIR PREFIX
set -euo pipefail
src=$1 work=$2 prefix=$3
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work/qtbase"
mkdir -p "$work"
cp -a "$src" "$work/qtbase"
cd "$work/qtbase"

# Debian's source leaves out the Wintab headers (src/3rdparty/wintab), which
# only the Wacom tablet support of the windows platform plugin needs: build
# the plugin without it. Tablets through Windows' pointer messages stay.
patch_file() {  # FILE SED-EXPRESSION: fails when the text to change is gone
  grep -q "$3" "$1" || { echo "qtbase.sh: $1 no longer says $3" >&2; exit 1; }
  sed -i "$2" "$1"
}
windows=src/plugins/platforms/windows
patch_file $windows/CMakeLists.txt \
  's/CONDITION QT_FEATURE_tabletevent$/CONDITION QT_FEATURE_tabletevent AND EXISTS "${QtBase_SOURCE_DIR}\/src\/3rdparty\/wintab\/wintab.h"\n    DEFINES QT_WINDOWS_WINTAB/' \
  'CONDITION QT_FEATURE_tabletevent$'
patch_file $windows/qwindowscontext.cpp \
  's/^#if QT_CONFIG(tabletevent)/#ifdef QT_WINDOWS_WINTAB/' \
  '^#if QT_CONFIG(tabletevent)'
patch_file $windows/qwindowspointerhandler.cpp \
  '0,/^#if QT_CONFIG(tabletevent)/s//#ifdef QT_WINDOWS_WINTAB/' \
  '^#if QT_CONFIG(tabletevent)'
# Without Direct2D (not needed here) Qt Gui leaves out its DirectWrite font
# database, which the plugin would still name: it keeps to GDI's fonts.
patch_file $windows/qwindowsintegration.cpp \
  's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
  '^#if QT_CONFIG(directwrite3)$'

mkdir -p "$prefix"
cp "$here/mingw-w64.toolchain.cmake" "$prefix/"
cmake -S . -B build -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64.toolchain.cmake" \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF \
  -DFEATURE_direct2d=OFF -DFEATURE_printsupport=OFF -DFEATURE_freetype=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_jpeg=OFF -DFEATURE_ico=OFF \
  -DFEATURE_pdf=OFF -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF \
  -DFEATURE_textmarkdownwriter=OFF -DFEATURE_http=OFF -DFEATURE_networkdiskcache=OFF \
  -DFEATURE_localserver=OFF -DFEATURE_schannel=OFF -DFEATURE_gif=OFF -DFEATURE_tuiotouch=OFF \
  -DFEATURE_graphicsview=OFF -DFEATURE_mdiarea=OFF -DFEATURE_calendarwidget=OFF -DFEATURE_dial=OFF \
  -DFEATURE_lcdnumber=OFF -DFEATURE_keysequenceedit=OFF -DFEATURE_fontcombobox=OFF \
  -DFEATURE_toolbox=OFF -DFEATURE_columnview=OFF -DFEATURE_undoview=OFF -DFEATURE_wizard=OFF \
  -DFEATURE_fontdialog=OFF -DFEATURE_colordialog=OFF -DFEATURE_splashscreen=OFF \
  -DFEATURE_openssl=OFF -DFEATURE_sql_psql=OFF -DFEATURE_sql_sqlite=OFF \
  -DFEATURE_sql_odbc=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF \
  -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF
cmake --build build -j"${VELMORA_JOBS:-2}"
cmake --install build
