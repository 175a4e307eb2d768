# The Windows packages, made by cpack (scripts/windows/superbuild runs it):
#   velmora-hytek-<version>-windows-x86_64.zip   CPack's ZIP
#   velmora-hytek-<version>-x64.msi              CPack's External generator,
#       scripts/windows/msi.sh with wixl (WindowsInstaller.cmake)
# Both hold one folder: the programs, every DLL they and Qt's plugins load,
# the plugins, qt.conf, the database files and the licence notices; the
# zip's note on unpacking it stays out of the installer.
# Given by the superbuild: VELMORA_WINDOWS_SOURCES, Debian's unpacked sources
# the DLLs were built from, and VELMORA_SERIALPORT_TARBALL, for the licences.
set(VELMORA_WINDOWS_SOURCES "" CACHE PATH "Debian's sources of the Windows build's libraries")
set(VELMORA_SERIALPORT_TARBALL "" CACHE FILEPATH "Qt Serial Port's source tarball")
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS velmora-hytek discovery-responder timing-sim RUNTIME DESTINATION .)
install(DIRECTORY db/ DESTINATION db FILES_MATCHING PATTERN "*.sql")

# Qt's plugins the program loads; no import table names them. The SQL drivers
# are built apart from Qt's base modules, which therefore do not list them.
find_package(Qt6QPSQLDriverPlugin CONFIG REQUIRED HINTS ${Qt6Sql_DIR})
find_package(Qt6QSQLiteDriverPlugin CONFIG REQUIRED HINTS ${Qt6Sql_DIR})
set(qt_plugins platforms:QWindowsIntegrationPlugin styles:QWindowsVistaStylePlugin
               sqldrivers:QPSQLDriverPlugin sqldrivers:QSQLiteDriverPlugin)
set(plugin_files)
foreach(plugin IN LISTS qt_plugins)
    string(REPLACE ":" ";" plugin ${plugin})
    list(GET plugin 0 folder)
    list(GET plugin 1 target)
    install(IMPORTED_RUNTIME_ARTIFACTS Qt6::${target} LIBRARY DESTINATION plugins/${folder})
    list(APPEND plugin_files $<TARGET_FILE:Qt6::${target}>)
endforeach()
# Written apart from the programs in the build folder, which the checks under
# Wine run with the plugins of Qt's own folder.
set(package_files ${CMAKE_CURRENT_BINARY_DIR}/windows-package)
file(WRITE ${package_files}/qt.conf "[Paths]\nPlugins = plugins\n")
install(FILES ${package_files}/qt.conf DESTINATION .)

# Every DLL the programs and the plugins load, found through their import
# tables by CMake (file(GET_RUNTIME_DEPENDENCIES), as install(RUNTIME_DEPENDENCY_SET)
# does) in the folders of WindowsDllFolders.cmake. Windows' own DLLs, left
# out, are those mingw-w64 has import libraries for and its API sets
# (api-ms-win-*, ext-ms-win-*). Any other DLL not
# found stops the install. CMake looks each DLL up under its name in lower
# case, as Windows ignores case, which Linux's folders do not (Qt6Core.dll):
# it is given a folder of links with such names, and each link found is
# installed as the file it names.
set(dll_links ${package_files}/dll-links)
file(REMOVE_RECURSE ${dll_links})
file(MAKE_DIRECTORY ${dll_links})
foreach(dir IN LISTS VELMORA_WINDOWS_DLL_DIRS)
    file(GLOB dlls ${dir}/*.dll)
    foreach(dll IN LISTS dlls)
        get_filename_component(name ${dll} NAME)
        string(TOLOWER ${name} name)
        if(NOT EXISTS ${dll_links}/${name})
            file(CREATE_LINK ${dll} ${dll_links}/${name} SYMBOLIC)
        endif()
    endforeach()
endforeach()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libkernel32.a
                OUTPUT_VARIABLE kernel32 OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(import_library_dir ${kernel32} DIRECTORY)
install(CODE "
    set(programs $<TARGET_FILE:velmora-hytek> $<TARGET_FILE:discovery-responder> $<TARGET_FILE:timing-sim>)
    set(plugins ${plugin_files})
    set(dll_links ${dll_links})
    set(import_library_dir ${import_library_dir})
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${CMAKE_OBJDUMP})
")
install(CODE [[
    file(GLOB import_libraries RELATIVE ${import_library_dir} ${import_library_dir}/lib*.a)
    set(windows_dlls "^api-ms-win-" "^ext-ms-win-")
    foreach(import_library IN LISTS import_libraries)
        string(REGEX REPLACE "^lib(.*)\\.a$" "\\1" name ${import_library})
        string(TOLOWER ${name} name)
        string(REGEX REPLACE "([.+])" "\\\\\\1" name ${name})
        list(APPEND windows_dlls "^${name}\\.dll$")
    endforeach()
    file(GET_RUNTIME_DEPENDENCIES
        EXECUTABLES ${programs} MODULES ${plugins}
        DIRECTORIES ${dll_links}
        PRE_EXCLUDE_REGEXES ${windows_dlls}
        RESOLVED_DEPENDENCIES_VAR found UNRESOLVED_DEPENDENCIES_VAR missing)
    if(missing)
        message(FATAL_ERROR "The programs load DLLs found in none of the build's folders: ${missing}")
    endif()
    foreach(link IN LISTS found)
        file(REAL_PATH ${link} dll)
        file(INSTALL ${dll} DESTINATION ${CMAKE_INSTALL_PREFIX} TYPE SHARED_LIBRARY)
    endforeach()
]])

# The licences of everything in the folder, from the sources it was built
# from; scripts/windows/licence-papers.sh writes the program's notice, the
# LGPL notice with the sources' versions and Qt's recipe beside them, and
# stops the install when a DLL has no licence here.
function(debian_source_file out pattern)
    file(GLOB found ${VELMORA_WINDOWS_SOURCES}/${pattern})
    if(NOT found)
        message(FATAL_ERROR "No ${pattern} in ${VELMORA_WINDOWS_SOURCES}")
    endif()
    list(GET found -1 found)
    set(${out} ${found} PARENT_SCOPE)
endfunction()
debian_source_file(qtbase_licences qt6-base-*/LICENSES)
debian_source_file(qtbase_copyright qt6-base-*/debian/copyright)
install(DIRECTORY ${qtbase_licences}/ DESTINATION licenses/qtbase)
install(FILES ${qtbase_copyright} DESTINATION licenses/qtbase RENAME debian-copyright)
set(serialport_sources ${package_files}/qtserialport-licences)
file(REMOVE_RECURSE ${serialport_sources})
file(ARCHIVE_EXTRACT INPUT ${VELMORA_SERIALPORT_TARBALL} DESTINATION ${serialport_sources}
     PATTERNS */LICENSES)
file(GLOB serialport_licences ${serialport_sources}/*/LICENSES)
install(DIRECTORY ${serialport_licences}/ DESTINATION licenses/qtserialport)
foreach(licence
        libpq-COPYRIGHT.txt:postgresql-15-*/COPYRIGHT openssl-LICENSE.txt:openssl-*/LICENSE.txt
        sqlite-LICENSE.md:sqlite3-*/LICENSE.md icu-LICENSE.txt:icu-*/LICENSE)
    string(REPLACE ":" ";" licence ${licence})
    list(GET licence 0 name)
    list(GET licence 1 pattern)
    debian_source_file(file ${pattern})
    install(FILES ${file} DESTINATION licenses RENAME ${name})
endforeach()
install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION licenses
        RENAME gcc-runtime-copyright.txt)
install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION licenses
        RENAME mingw-w64-copyright.txt)
install(CODE "
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env VELMORA_SERIALPORT_TARBALL=${VELMORA_SERIALPORT_TARBALL}
            ${PROJECT_SOURCE_DIR}/scripts/windows/licence-papers.sh
            ${PROJECT_SOURCE_DIR} ${VELMORA_WINDOWS_SOURCES} \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}
        COMMAND_ERROR_IS_FATAL ANY)
")

set(zip_note ${package_files}/README-windows.txt)
file(WRITE ${zip_note} "Velmora Hytek ${PROJECT_VERSION} for Windows (x86-64)

Unpack the folder anywhere and start velmora-hytek.exe. Choose the timing
system's COM port in the window. See the project's README, \"On Windows\".
The licences of the program and the libraries in this folder are in
licenses\\ (for Qt: licenses\\LGPL-NOTICE.txt).
")
install(FILES ${zip_note} DESTINATION .)

set(CPACK_GENERATOR ZIP External)
set(CPACK_PACKAGE_NAME velmora-hytek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME velmora-hytek-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/WindowsInstaller.cmake)
set(CPACK_VELMORA_MSI_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/windows/msi.sh)
include(CPack)
