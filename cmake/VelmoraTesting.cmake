# How a Qt Test suite of this project is built and run. Every test runs in a
# private network namespace with loopback only, so no test can broadcast on,
# or listen to, the machine's real network. Tests that need the competition
# database get a throwaway PostgreSQL cluster of their own. Each has data and
# settings folders of its own, empty at every run (a results journal, a
# remembered competition, a log file), so no run depends on an earlier one or
# on the user's.

# Every directory that includes this module sees where the scripts are.
set(VELMORA_SCRIPTS ${PROJECT_SOURCE_DIR}/scripts)

# velmora_add_test(NAME SOURCES a.cpp ... [LIBS ...] [DATABASE] [DEMO] [TIMEOUT s])
#   DATABASE: a cluster with the schema; DEMO: with the demo meeting loaded too.
function(velmora_add_test name)
    cmake_parse_arguments(T "DATABASE;DEMO" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE velmora_core velmora_testsupport Qt6::Test
                          velmora_settings ${T_LIBS})
    set(command ${VELMORA_SCRIPTS}/with-private-net.sh ${VELMORA_SCRIPTS}/with-fresh-home.sh)
    if(T_DATABASE OR T_DEMO)
        list(APPEND command ${VELMORA_SCRIPTS}/with-test-db.sh)
        if(T_DEMO)
            list(APPEND command --demo)
        endif()
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    add_test(NAME ${name} COMMAND ${command} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        FIXTURES_REQUIRED velmora_user_folders
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR};XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}.data")
endfunction()
