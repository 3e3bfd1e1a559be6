# A Debian package of the Linux service: `cpack -G DEB` in the build folder
# (or `cmake --build <build> --target package`). It holds the executable, the
# operator's check, an example configuration and alert rules, and enables nothing: after installing it, an
# administrator runs "vessik /INSTALL" to register and enable the service.
# Its maintainer scripts (packaging/) stop the service and undo /INSTALL on
# removal, delete /etc/vessik on purge and restart a running service after an
# upgrade.
include(GNUInstallDirs)
set(VESSIK_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS Vessik RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
# The operator's check: what the service makes of its configuration now.
install(TARGETS VessikCheck RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
# The agent that judges X11 windows, beside the service, where it looks.
install(TARGETS VessikAgent RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})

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
# Prometheus alerting rules for the metrics file, to copy beside
# Prometheus's own.
install(FILES ${VESSIK_PACKAGING_DIR}/vessik.rules.yml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vessik/examples)

# What a Debian package is expected to carry besides the program: its
# copyright, its changelog and manual page (compressed as Debian does, gzip -9n
# so the bytes do not depend on when they were built), and the lintian tags
# kept on purpose, each with its reason in that file.
function(vessik_gzip_for_package source output)
  configure_file(${source} ${output} COPYONLY)  # re-runs configure on a change
  execute_process(COMMAND gzip -9nf ${output} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
vessik_gzip_for_package(${VESSIK_PACKAGING_DIR}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
vessik_gzip_for_package(${VESSIK_PACKAGING_DIR}/vessik.8 ${CMAKE_BINARY_DIR}/packaging/vessik.8)
vessik_gzip_for_package(${VESSIK_PACKAGING_DIR}/vessik-check.8 ${CMAKE_BINARY_DIR}/packaging/vessik-check.8)
vessik_gzip_for_package(${VESSIK_PACKAGING_DIR}/vessik-agent.8 ${CMAKE_BINARY_DIR}/packaging/vessik-agent.8)
install(FILES ${VESSIK_PACKAGING_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vessik)
install(FILES ${CMAKE_BINARY_DIR}/packaging/vessik.8.gz ${CMAKE_BINARY_DIR}/packaging/vessik-check.8.gz
              ${CMAKE_BINARY_DIR}/packaging/vessik-agent.8.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
# The journal's explanations of the service's message ids ("journalctl -x").
install(FILES ${VESSIK_PACKAGING_DIR}/vessik.catalog DESTINATION lib/systemd/catalog)
install(FILES ${VESSIK_PACKAGING_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME vessik)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vessik)
set(CPACK_PACKAGE_VENDOR "Vessik")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps configured desktop programs running at the console")
# CPack puts each line of the description on a line of its own in the control
# file, so the lines are kept short here.
set(CPACK_PACKAGE_DESCRIPTION "Vessik is a service that starts again any configured program that has
been missing from the console user's desktop for five checks in a row, as
that user and in that user's session. The package itself enables nothing:
after installing it, run vessik /INSTALL to register and enable the service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vessik maintainers <maintainers@vessik.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time for logind's answers, so shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libsystemd0)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS systemd)
# vessik-agent loads it at run time to judge X11 windows; without it windows
# are simply not judged.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS libxcb1)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${VESSIK_PACKAGING_DIR}/postinst ${VESSIK_PACKAGING_DIR}/prerm ${VESSIK_PACKAGING_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)  # 0755 scripts, 0644 data
include(CPack)
