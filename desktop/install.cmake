# What `cmake --install` puts under the prefix, and the Debian package that
# `cpack -G DEB` makes of it.
include(GNUInstallDirs)

set(PINAFILE_APP_ID org.pinafile.Pinafile)
set(PINAFILE_DESKTOP ${CMAKE_CURRENT_LIST_DIR})

install(TARGETS pinafile RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The Word readers' module, private to the program, where it looks for it;
# like any shared library it is not executable.
install(TARGETS pinafile_wordreaders LIBRARY DESTINATION ${PINAFILE_WORDREADERS_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${PINAFILE_DESKTOP}/${PINAFILE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The session bus starts the program for a desktop's call when none runs.
# The service file names the installed program, so it is written when the
# prefix is known: at install time (`--prefix`, or the package's /usr).
set(PINAFILE_SERVICE ${CMAKE_CURRENT_BINARY_DIR}/${PINAFILE_APP_ID}.service)
install(CODE "set(PINAFILE_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pinafile\")
  configure_file(\"${PINAFILE_DESKTOP}/${PINAFILE_APP_ID}.service.in\" \"${PINAFILE_SERVICE}\" @ONLY)")
install(FILES ${PINAFILE_SERVICE} DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)
install(FILES ${PINAFILE_DESKTOP}/${PINAFILE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PINAFILE_DESKTOP}/${PINAFILE_APP_ID}.mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${PINAFILE_APP_ID}.xml)
install(FILES ${PINAFILE_DESKTOP}/${PINAFILE_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# File managers show registers with the program's icon.
install(FILES ${PINAFILE_DESKTOP}/${PINAFILE_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes
        RENAME application-x-pinafile-register.svg)

# The manual page and the Debian changelog are installed compressed the way
# Debian does it: gzip -9n, without a name or time stamp, so that the same
# sources give the same bytes.
set(PINAFILE_GZIPPED ${CMAKE_CURRENT_BINARY_DIR}/gzipped)
set(PINAFILE_MAN_PAGE ${PINAFILE_GZIPPED}/pinafile.1.gz)
set(PINAFILE_CHANGELOG ${PINAFILE_GZIPPED}/changelog.Debian.gz)
add_custom_command(OUTPUT ${PINAFILE_MAN_PAGE} ${PINAFILE_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PINAFILE_GZIPPED}
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${PINAFILE_DESKTOP}/pinafile.1 ${PINAFILE_MAN_PAGE}
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${PINAFILE_DESKTOP}/debian/changelog ${PINAFILE_CHANGELOG}
  DEPENDS ${PINAFILE_DESKTOP}/pinafile.1 ${PINAFILE_DESKTOP}/debian/changelog
  VERBATIM)
add_custom_target(pinafile_docs ALL DEPENDS ${PINAFILE_MAN_PAGE} ${PINAFILE_CHANGELOG})
install(FILES ${PINAFILE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PINAFILE_CHANGELOG} ${PINAFILE_DESKTOP}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pinafile)
install(FILES ${PINAFILE_DESKTOP}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME pinafile)

set(CPACK_PACKAGE_NAME pinafile)
set(CPACK_PACKAGE_VENDOR "The Pinafile developers")
set(CPACK_PACKAGE_CONTACT "Pinafile developers <maintainers@pinafile.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "letter-indexed card file for short notes")
# Debian wants the lines of the long description under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "Pinafile keeps short notes on cards in a register of up to 999 cards,
each with a headline and a free text, browsed by letter tabs and
headlines, searched and printed.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pinafile.org/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first Debian packaging of this version; desktop/debian/changelog
# carries the same version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Library dependencies come from the shared-library scan; the platform
# plugins are loaded at run time, so the scan cannot see them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, xdg-utils")
include(CPack)
