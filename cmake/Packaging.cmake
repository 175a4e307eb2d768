# The Debian package (scripts/package.sh runs cpack): the program, its tools,
# the units, the desktop entry, AppStream metainfo and icon, the manual pages,
# the database files, the example arguments and the service README. Libraries come from dpkg-shlibdeps; Qt
# loads its SQL drivers at run time, so they are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora-hytek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Installed with DESTDIR and the prefix /usr, so that the units name
# /usr/bin/velmora-hytek and go to /lib/systemd/system.
set(CPACK_SET_DESTDIR ON)
# cpack builds nothing itself: scripts/package.sh builds the three installed
# programs and their manual pages first, not every test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmora maintainers <maintainers@velmora.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-psql, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "socat, postgresql-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bridge between a photo-finish timing system and a competition database")
# The body; CPack puts the summary above it and turns the empty line into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmora Hytek answers a photo-finish timing system on a serial line (Hytek
protocol: schedule, start lists, competitors) from a Velmora competition
database on PostgreSQL, and stores the results it sends back, keeping them
in a journal while the database cannot take them.

It runs as a small window with a tray entry, or as a hardened systemd
service, one instance per serial line (velmora-hytek@ttyUSB0.service).")

# What Debian wants of every package: a copyright file (the program's notice
# and the licences of the libraries it links to) and a changelog, compressed
# as dpkg does it.
set(VELMORA_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packaging)
execute_process(COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog
                OUTPUT_FILE ${changelog} COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog}
        DESTINATION ${VELMORA_PACKAGE_DOCDIR})

include(CPack)
