# Precompiled Qt headers (VELMORA_PCH, on in scripts/test.sh's builds).
# Parsing QtCore, QtNetwork, QtSql and the test library's headers is most of
# the time clang takes for one of our files, and much of gcc's, and nearly
# every file includes them. So they are compiled once, by one target, and
# every other target that builds with the project's settings and Qt reuses
# that result: on two cores a cold build took 39 % less CPU with clang (the
# sanitizer build) and 26 % less with gcc. Left out are the headers whose
# content depends on which Qt modules a target links (qtest.h and its
# helpers, the SQL relational delegate): their QT_*_LIB checks differ from
# target to target. The widget headers stay out as well, so a core library
# that used one without including it still fails to compile. A file that
# lacks an include of QtCore, QtNetwork or QtSql compiles here; a build
# without VELMORA_PCH (the default) finds it.

# CMake hands clang its precompiled header through -Xclang, whose paths
# ccache cannot make relative to the checkout, and clang stamps the header's
# time into it. Named as gcc names it (the driver finds cmake_pch.hxx.pch
# beside the header) and without the time stamp. Clang's precompiled header
# still names the absolute path of the header it was made from and refuses
# to load once that file is gone, so the donor's is never taken from the
# compiler cache: one made in another clone, since deleted, would fail every
# file (see velmora_add_pch_donor). Its path in the header also makes every
# file that uses it miss the cache in another clone, so scripts/build-setup.sh
# builds with clang without precompiled headers where ccache is there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -fno-pch-timestamp -x c++-header -include <PCH_HEADER>)
    set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
endif()

set(VELMORA_PRECOMPILED_QT_HEADERS
    <QtCore/QtCore>
    <QtNetwork/QtNetwork>
    <QtSql/qsqldatabase.h> <QtSql/qsqldriver.h> <QtSql/qsqlerror.h> <QtSql/qsqlfield.h>
    <QtSql/qsqlindex.h> <QtSql/qsqlquery.h> <QtSql/qsqlrecord.h> <QtSql/qsqlresult.h>
    <QtTest/qtestcase.h> <QtTest/qsignalspy.h>)

# velmora_add_pch_donor(NAME): the target that compiles the headers, with the
# settings and compile options in effect where it is called. Targets built
# with other options (the libFuzzer instrumentation of src/) need a donor of
# their own: clang refuses a precompiled header made with other options.
# The donor has Qt's include folders but none of the QT_*_LIB definitions
# that linking Qt adds: gcc takes a precompiled header only where every macro
# defined when it was made is defined alike, and no target has them all.
function(velmora_add_pch_donor name)
    add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch-donor.cpp)
    # Qt6::Platform: the definitions every Qt user gets (on Windows UNICODE,
    # MINGW_HAS_SECURE_API and others), which the precompiled headers must share.
    target_link_libraries(${name} PRIVATE velmora_settings Qt6::Platform)
    foreach(module Core Network Sql Test)
        target_include_directories(${name} SYSTEM PRIVATE
            $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_compile_definitions(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
    target_compile_features(${name} PRIVATE cxx_std_17)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_precompile_headers(${name} PRIVATE ${VELMORA_PRECOMPILED_QT_HEADERS})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "")
    endif()
endfunction()

# Every target below DIR, recursively.
function(velmora_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        velmora_targets_below(${subdirectory} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# velmora_reuse_precompiled_headers(DONOR [INSTRUMENTED_DONOR]): every C++
# target that builds with velmora_settings and Qt takes the precompiled
# headers of the donor made with the same options: INSTRUMENTED_DONOR for the
# targets compiled with -fsanitize=fuzzer-no-link, DONOR for the rest.
function(velmora_reuse_precompiled_headers donor)
    set(instrumented_donor ${ARGV1})
    velmora_targets_below(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" OR target STREQUAL donor
           OR target STREQUAL instrumented_donor)
            continue()
        endif()
        # With the project's settings and Qt (directly or through one of our
        # libraries): a target without Qt is built without -fPIC, which the
        # precompiled headers must match.
        get_target_property(libraries ${target} LINK_LIBRARIES)
        if(NOT "velmora_settings" IN_LIST libraries)
            continue()
        endif()
        set(qt_libraries ${libraries})
        list(FILTER qt_libraries INCLUDE REGEX "^(Qt6::|velmora_)")
        list(REMOVE_ITEM qt_libraries velmora_settings)
        if(NOT qt_libraries)
            continue()
        endif()
        get_target_property(options ${target} COMPILE_OPTIONS)
        if(instrumented_donor AND "-fsanitize=fuzzer-no-link" IN_LIST options)
            target_precompile_headers(${target} REUSE_FROM ${instrumented_donor})
        else()
            target_precompile_headers(${target} REUSE_FROM ${donor})
        endif()
    endforeach()
endfunction()
