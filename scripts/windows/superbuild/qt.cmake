# What the program needs of Qt beyond its base modules, built against a copy
# of the qtbase stage (copy-qtbase.cmake), so the program finds one Qt with
# everything: Qt Serial Port from its source tarball, checked against its
# sha256, and the QPSQL and QSQLITE drivers from qtbase's source against
# libpq and SQLite of the client library stage.
# Given by the superbuild: qt_stage (where the stage works, logs and
# installs), qtbase_prefix, qtbase_source, clientlibs_prefix,
# VELMORA_SERIALPORT_TARBALL, serialport_sha256, windows_jobs.
set(qt_ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
ExternalProject_Add(qt
    ${qt_stage}
    DEPENDS qtbase clientlibs
    URL ${VELMORA_SERIALPORT_TARBALL}
    URL_HASH SHA256=${serialport_sha256}
    DOWNLOAD_EXTRACT_TIMESTAMP ON
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -DFROM=${qtbase_prefix} -DTO=<INSTALL_DIR>
            -P ${CMAKE_CURRENT_LIST_DIR}/copy-qtbase.cmake
        COMMAND <INSTALL_DIR>/bin/qt-cmake -S <SOURCE_DIR> -B <BINARY_DIR> -G Ninja ${qt_ccache}
            -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j${windows_jobs}
    INSTALL_COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR>)

ExternalProject_Add_Step(qt sqldrivers
    COMMENT "Building the QPSQL and QSQLITE drivers for 'qt'"
    COMMAND <INSTALL_DIR>/bin/qt-cmake -S ${qtbase_source}/src/plugins/sqldrivers
            -B <BINARY_DIR>-sqldrivers -G Ninja ${qt_ccache}
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_ROOT_PATH=${clientlibs_prefix}
            -DPostgreSQL_INCLUDE_DIR=${clientlibs_prefix}/include
            -DPostgreSQL_LIBRARY=${clientlibs_prefix}/lib/libpq.a
            -DSQLite3_INCLUDE_DIR=${clientlibs_prefix}/include
            -DSQLite3_LIBRARY=${clientlibs_prefix}/lib/libsqlite3.a
            -DFEATURE_sql_psql=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON
            -DFEATURE_sql_odbc=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF
            -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF
        COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>-sqldrivers -j${windows_jobs}
        COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR>-sqldrivers
        # Qt leaves out a driver whose library it cannot find: both must be there.
        COMMAND ${CMAKE_COMMAND} -E sha256sum <INSTALL_DIR>/plugins/sqldrivers/qsqlpsql.dll
            <INSTALL_DIR>/plugins/sqldrivers/qsqlite.dll
    DEPENDEES build DEPENDERS install
    LOG ON)
