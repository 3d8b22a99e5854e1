# Installation (cmake --install) and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

set(VK_APP_ID tn.veskaro.Veskaro)
set(VK_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/veskaro)

install(TARGETS veskaro veskaro-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VK_DATA_DIR}/tej/TEJDeclarationRS_v1.0.xsd ${VK_DATA_DIR}/tej/TEJISOPaysDevises.xsd
              ${VK_DATA_DIR}/tej/TEJRSCodesOperations_v1.0.xsd ${VK_DATA_DIR}/tej/README.md
        DESTINATION ${VK_SHARE_DIR}/tej)
# The program carries its catalogues and scripts inside; these copies are for reading.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/src/data/catalogues/ DESTINATION ${VK_SHARE_DIR}/catalogues)
install(FILES ${CMAKE_SOURCE_DIR}/src/data/sql/demo.sql DESTINATION ${VK_SHARE_DIR})
install(FILES ${VK_DATA_DIR}/${VK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VK_DATA_DIR}/${VK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VK_DATA_DIR}/icons/${VK_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
    install(FILES ${VK_DATA_DIR}/icons/veskaro-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${VK_APP_ID}.png)
endforeach()
install(FILES ${VK_DATA_DIR}/veskaro-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veskaro)
set(CPACK_PACKAGE_VENDOR "Veskaro")
set(CPACK_PACKAGE_CONTACT "Veskaro <support@veskaro.tn>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Withholding tax declarations for Tunisian companies")
set(CPACK_PACKAGE_DESCRIPTION "Annual employer's declaration (seven annexes, recap, filing \
files), withholding journals and certificates, monthly TEJ declaration and printed statements, \
over Firebird 3.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Libraries are found by dpkg-shlibdeps; what is loaded at run time is named here: the embedded
# Firebird engine, Qt's platform plugins (a window needs xcb or wayland), Qt's own French
# texts and the fonts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "firebird3.0-server-core, qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxml2-utils")
include(CPack)
