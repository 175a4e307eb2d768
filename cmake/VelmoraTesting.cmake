# How a Qt Test suite of this project is built and run. Every test runs in a
# private network namespace with loopback only, so no test can broadcast on,
# or listen to, the machine's real network. Tests that need the competition
# database get a throwaway PostgreSQL cluster of their own. Each has data and
# settings folders of its own, empty at every run (a results journal, a
# remembered competition, a log file), so no run depends on an earlier one or
# on the user's.

# Every directory that includes this module sees where the scripts are.
set(VELMORA_SCRIPTS ${PROJECT_SOURCE_DIR}/scripts)

# CTest labels, to choose suites with ctest -L / -LE:
#   database  the suite has a throwaway cluster of its own (given by DATABASE
#             and DEMO, and to the tests added by hand that have one)
#   timing    the suite is there to measure or hold times; the sanitizer pass
#             leaves it out, as instrumented code is several times slower
#   script    the suite runs none of our compiled code (shell scripts, the
#             sources), so a sanitizer build has nothing to add to it

# The suites built for Windows: those that need no fork or /proc of their own
# and no throwaway cluster (the test database's helpers stop and start it by
# Linux's means). A suite's pseudo-terminals are COM port pairs there
# (SERIAL_PAIRS). The whole program, its serial line and its database are
# tried under Wine by scripts/windows-test.sh.
set(VELMORA_WINDOWS_SUITES
    tst_platform tst_autostart tst_packet tst_wiretext tst_packetframer tst_serialportlistmodel
    tst_serialcomthread tst_journallock tst_resultsjournal tst_activityfeed tst_rememberedchoice
    tst_idtextlistmodel tst_translatabletext)

# A Windows build made here runs its suites under Wine (the emulator given
# as CMAKE_CROSSCOMPILING_EMULATOR), one at a time in the build's own Wine
# prefix (scripts/windows/with-wine.sh), finding the DLLs of Qt, the client
# libraries, ICU and the compiler's runtime where the build found them
# (WindowsDllFolders.cmake).
set(VELMORA_WINE_COMMAND)
set(VELMORA_WINE_ENVIRONMENT)
if(WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    list(JOIN VELMORA_WINDOWS_DLL_DIRS ":" dll_path)
    set(VELMORA_WINE_COMMAND ${VELMORA_SCRIPTS}/windows/with-wine.sh)
    set(VELMORA_WINE_ENVIRONMENT "VELMORA_WINE_PREFIX=${CMAKE_BINARY_DIR}/wine-prefix"
                                 "VELMORA_WINE_DLL_PATH=${dll_path}")
endif()

# velmora_add_test(NAME SOURCES a.cpp ... [LIBS ...] [DATABASE] [DEMO] [TIMEOUT s]
#                  [SERIAL_PAIRS n] [LABELS label...])
#   DATABASE: a cluster with the schema; DEMO: with the demo meeting loaded too.
#   SERIAL_PAIRS: under Wine, the most pseudo-terminals the suite holds at once,
#   given as pairs of COM ports joined by socat (scripts/windows/with-com-pairs.sh).
function(velmora_add_test name)
    cmake_parse_arguments(T "DATABASE;DEMO" "TIMEOUT;SERIAL_PAIRS" "SOURCES;LIBS;LABELS" ${ARGN})
    if(WIN32 AND NOT name IN_LIST VELMORA_WINDOWS_SUITES)
        return()
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE velmora_core velmora_testsupport Qt6::Test
                          velmora_settings ${T_LIBS})
    set(command ${VELMORA_SCRIPTS}/with-private-net.sh ${VELMORA_SCRIPTS}/with-fresh-home.sh)
    set(labels ${T_LABELS})
    if(T_DATABASE OR T_DEMO)
        list(APPEND command ${VELMORA_SCRIPTS}/with-test-db.sh)
        list(APPEND labels database)
        if(T_DEMO)
            list(APPEND command --demo)
        endif()
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set(wine_command ${VELMORA_WINE_COMMAND})
    if(wine_command AND T_SERIAL_PAIRS)
        list(APPEND wine_command ${VELMORA_SCRIPTS}/windows/with-com-pairs.sh ${T_SERIAL_PAIRS})
    endif()
    # A cross build runs the suite through its emulator (Wine for Windows).
    add_test(NAME ${name} COMMAND ${command} ${wine_command} ${CMAKE_CROSSCOMPILING_EMULATOR}
             $<TARGET_FILE:${name}>)
    set(environment QT_QPA_PLATFORM=offscreen VELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}
                    XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.data ${VELMORA_WINE_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        FIXTURES_REQUIRED velmora_user_folders
        LABELS "${labels}"
        ENVIRONMENT "${environment}")
    if(VELMORA_WINE_COMMAND)
        # One Wine server at a time: it would make every suite's sockets in
        # the private network of the suite that started it.
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK velmora_wine_prefix)
    endif()
endfunction()
