# What `cmake --install` puts under the prefix, and the Debian package that
# `cpack -G DEB` makes of it.
include(GNUInstallDirs)

set(PINAFILE_APP_ID org.pinafile.Pinafile)
set(PINAFILE_DESKTOP ${CMAKE_CURRENT_LIST_DIR})

install(TARGETS pinafile RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PINAFILE_DESKTOP}/${PINAFILE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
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

set(CPACK_PACKAGE_NAME pinafile)
set(CPACK_PACKAGE_VENDOR "The Pinafile developers")
set(CPACK_PACKAGE_CONTACT "The Pinafile developers <pinafile@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "letter-indexed card file for short notes")
set(CPACK_PACKAGE_DESCRIPTION "Pinafile keeps short notes on cards in a register of up to 999 cards,\
 each with a headline and a free text, browsed by letter tabs and headlines,\
 searched and printed.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Library dependencies come from the shared-library scan; the platform
# plugins are loaded at run time, so the scan cannot see them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, xdg-utils")
include(CPack)
