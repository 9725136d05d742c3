# Installing both programs as a Linux desktop expects them (make install,
# PREFIX and DESTDIR), and the Debian package of the same tree (make package).
include(GNUInstallDirs)

set(_res ${CMAKE_SOURCE_DIR}/resources/install)
set(_gen ${CMAKE_BINARY_DIR}/install)
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/dirroller)

install(TARGETS dirroll dr-client RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET dr_client_window)
  install(TARGETS dr_client_window LIBRARY DESTINATION ${DR_CLIENT_MODULE_INSTALL_DIR})
endif()
# The link the build made beside dirroll; file(INSTALL) keeps it a link.
install(FILES ${CMAKE_BINARY_DIR}/dr-server DESTINATION ${CMAKE_INSTALL_BINDIR})

set(_ids org.dirroller.Dirroll org.dirroller.DrClient)
foreach(_id ${_ids})
  install(FILES ${_res}/${_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${_res}/${_id}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  configure_file(${_res}/${_id}.metainfo.xml ${_gen}/${_id}.metainfo.xml @ONLY)
  install(FILES ${_gen}/${_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endforeach()

# The help pages. Their folder also tells an installed program from a
# portable one (the program folder is then the user's data folder).
install(FILES ${CMAKE_SOURCE_DIR}/resources/dirroll/help-dirroll.html
              ${CMAKE_SOURCE_DIR}/resources/client/help-dr-client.html
        DESTINATION ${CMAKE_INSTALL_DATADIR}/dirroll)

# Manual pages, compressed as Debian wants them; dr-server's is dirroll's.
find_program(DR_GZIP gzip REQUIRED)
set(_man_gz)
foreach(_page dirroll dr-client)
  configure_file(${_res}/man/${_page}.1 ${_gen}/${_page}.1 @ONLY)
  add_custom_command(OUTPUT ${_gen}/${_page}.1.gz
    COMMAND ${DR_GZIP} -9nc ${_gen}/${_page}.1 > ${_gen}/${_page}.1.gz
    DEPENDS ${_gen}/${_page}.1 VERBATIM)
  list(APPEND _man_gz ${_gen}/${_page}.1.gz)
endforeach()
configure_file(${_res}/changelog ${_gen}/changelog @ONLY)
add_custom_command(OUTPUT ${_gen}/changelog.gz
  COMMAND ${DR_GZIP} -9nc ${_gen}/changelog > ${_gen}/changelog.gz
  DEPENDS ${_gen}/changelog VERBATIM)
add_custom_target(dr_install_files ALL DEPENDS ${_man_gz} ${_gen}/changelog.gz)
file(CREATE_LINK dirroll.1.gz ${_gen}/dr-server.1.gz SYMBOLIC)
install(FILES ${_man_gz} ${_gen}/dr-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_res}/copyright ${_gen}/changelog.gz DESTINATION ${_doc})

# The systemd units name the installed dr-server, so they are written when the
# prefix is known: at install time (cmake --install --prefix, or cpack).
install(CODE "
  set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  foreach(_unit dr-server@.service dr-server@.timer)
    configure_file(${_res}/\${_unit} ${_gen}/units/\${_unit} @ONLY)
  endforeach()
  file(INSTALL ${_gen}/units/dr-server@.service ${_gen}/units/dr-server@.timer
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dirroller)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Dirroller developers <dirroller@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lists of files from profiles, and a fast search over them")
# CPack puts the summary first and indents every line; an empty line becomes " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "dirroll builds lists of files from profiles (folders, patterns, a date range,
excluded folders), shows them with running totals and a viewer, and keeps
each list as a saved file list. dr-server refreshes the configured lists
unattended and copies them to a shared folder.

dr-client searches the saved lists by name, type, date and owner, in a
window or from a terminal like locate.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Documents, folders and addresses open through the desktop's opener.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# Office documents are shown once LibreOffice has converted them to PDF.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-writer-nogui | libreoffice-writer, libreoffice-calc-nogui | libreoffice-calc")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
