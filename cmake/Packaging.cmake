# A Debian package of the Linux service: `cpack -G DEB` in the build folder
# (or `cmake --build <build> --target package`). It holds the executable and
# an example configuration, and enables nothing: after installing it, an
# administrator runs "vessik /INSTALL" to register and enable the service.
include(GNUInstallDirs)

install(TARGETS Vessik RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})

# The example stands in /usr/share/doc, not in /etc: the service must not
# pick up a configuration nobody wrote for this machine.
set(VESSIK_EXAMPLE_CONFIG ${CMAKE_BINARY_DIR}/packaging/Vessik.ini.example)
file(WRITE ${VESSIK_EXAMPLE_CONFIG}
"; Vessik configuration: copy to /etc/vessik/Vessik.ini. The file and every
; folder above it must belong to root and be writable by nobody else, or the
; service ignores it and says so in the journal.

[OPTIONS]
; Seconds after the service starts before the first check (default 60),
; counted in steps of 4 seconds.
StartDelay=20

; One section per program to keep running at the console; the name is free.
[Panel]
exe=/usr/bin/xclock
")
install(FILES ${VESSIK_EXAMPLE_CONFIG} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vessik)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vessik)
set(CPACK_PACKAGE_VENDOR "Vessik")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps configured desktop programs running at the console")
set(CPACK_PACKAGE_DESCRIPTION "Vessik is a service that starts again any configured program \
that has been missing from the console user's desktop for five checks in a row, as that user and \
in that user's session.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vessik maintainers <maintainers@vessik.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time for logind's answers, so shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libsystemd0)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS systemd)
include(CPack)
