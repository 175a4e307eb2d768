# The manual pages of the installed programs, made by help2man from each
# program's own --help (which ends before any window, serial line or socket
# exists) and a few paragraphs of its own (packaging/man/<program>.h2m),
# gzipped as Debian wants them. Linux only: a Windows build has no manual.
find_program(VELMORA_HELP2MAN help2man)
if(NOT VELMORA_HELP2MAN)
    message(FATAL_ERROR "help2man is missing (scripts/install-deps.sh installs it)")
endif()

# The page carries the date of the release it belongs to, not of the build,
# so the same sources give the same package.
execute_process(COMMAND dpkg-parsechangelog -l ${PROJECT_SOURCE_DIR}/packaging/changelog -STimestamp
                OUTPUT_VARIABLE velmora_release_timestamp OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)

set(VELMORA_MANUAL_PAGES)
foreach(program velmora-hytek timing-sim discovery-responder)
    set(include ${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    # The source texts, whatever language the machine that builds speaks;
    # a sanitizer build's programs end without a leak report.
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 LANGUAGE= QT_QPA_PLATFORM=offscreen
                SOURCE_DATE_EPOCH=${velmora_release_timestamp} ASAN_OPTIONS=detect_leaks=0
                ${VELMORA_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
                --include=${include} --output=${page} $<TARGET_FILE:${program}>
        COMMAND gzip -9nf ${page}
        DEPENDS ${program} ${include}
        COMMENT "Manual page ${program}(1)"
        VERBATIM)
    list(APPEND VELMORA_MANUAL_PAGES ${page}.gz)
endforeach()
add_custom_target(velmora_manual_pages ALL DEPENDS ${VELMORA_MANUAL_PAGES})
install(FILES ${VELMORA_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
