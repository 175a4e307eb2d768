# Qt's base modules for Windows from Debian's qt6-base source, only what the
# program needs: Core, Gui, Widgets, Network, Sql (drivers come later, against
# libpq and SQLite, in qt.cmake), Test, and the windows platform plugin. What
# it does not use is left out, as a cold build of this stage is most of a cold
# CI run: Concurrent and Xml, JPEG, GIF and ICO images, PDF, ODF and Markdown
# text, HTTP, TLS (libpq brings its own) and local sockets, TUIO touch input,
# the graphics view and the widgets and dialogs no window of ours shows.
# Qt's source is changed by the patches beside this file (patches/qtbase-*),
# each saying why; a patch that no longer applies stops the stage.
# Given by the superbuild: qtbase_source (Debian's unpacked source),
# qtbase_stage (where the stage works, logs and installs), qtbase_work (the
# folder it works in), windows_toolchain, windows_jobs.
set(qtbase_patches
    ${CMAKE_CURRENT_LIST_DIR}/patches/qtbase-windows-plugin-without-wintab.patch
    ${CMAKE_CURRENT_LIST_DIR}/patches/qtbase-gdi-fonts-without-direct2d.patch)
set(qtbase_patch_command)
foreach(patch IN LISTS qtbase_patches)
    list(APPEND qtbase_patch_command COMMAND patch -p1 --forward --batch --fuzz=0 -i ${patch})
endforeach()
list(POP_FRONT qtbase_patch_command)

# Compiled objects are cached relative to the stage's work folder, so a new
# recipe (another folder) still finds the objects its patches do not touch.
set(qtbase_ccache ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${qtbase_work})

ExternalProject_Add(qtbase
    ${qtbase_stage}
    # A copy of Debian's source, which the patches change.
    DOWNLOAD_COMMAND ${CMAKE_COMMAND} -E rm -rf <SOURCE_DIR>
        COMMAND cp -a ${qtbase_source} <SOURCE_DIR>
    PATCH_COMMAND ${qtbase_patch_command}
    # Qt's installed scripts name the toolchain file: it is kept with Qt.
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -E copy ${windows_toolchain} <INSTALL_DIR>/
        COMMAND ${qtbase_ccache} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G Ninja
        -DCMAKE_TOOLCHAIN_FILE=<INSTALL_DIR>/mingw-w64.toolchain.cmake
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
        -DQT_HOST_PATH=/usr
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
        -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
        -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF
        -DFEATURE_direct2d=OFF -DFEATURE_printsupport=OFF -DFEATURE_freetype=OFF
        -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_jpeg=OFF -DFEATURE_ico=OFF
        -DFEATURE_pdf=OFF -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF
        -DFEATURE_textmarkdownwriter=OFF -DFEATURE_http=OFF -DFEATURE_networkdiskcache=OFF
        -DFEATURE_localserver=OFF -DFEATURE_schannel=OFF -DFEATURE_gif=OFF -DFEATURE_tuiotouch=OFF
        -DFEATURE_graphicsview=OFF -DFEATURE_mdiarea=OFF -DFEATURE_calendarwidget=OFF -DFEATURE_dial=OFF
        -DFEATURE_lcdnumber=OFF -DFEATURE_keysequenceedit=OFF -DFEATURE_fontcombobox=OFF
        -DFEATURE_toolbox=OFF -DFEATURE_columnview=OFF -DFEATURE_undoview=OFF -DFEATURE_wizard=OFF
        -DFEATURE_fontdialog=OFF -DFEATURE_colordialog=OFF -DFEATURE_splashscreen=OFF
        -DFEATURE_openssl=OFF -DFEATURE_sql_psql=OFF -DFEATURE_sql_sqlite=OFF
        -DFEATURE_sql_odbc=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF
        -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF
    BUILD_COMMAND ${qtbase_ccache} ${CMAKE_COMMAND} --build <BINARY_DIR> -j${windows_jobs}
    INSTALL_COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR>)
