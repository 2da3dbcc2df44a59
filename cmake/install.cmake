# Installation like a desktop program and the Debian package made by CPack:
#   cmake --install build --prefix /usr      (or: cd build && cpack)
# The window and kvrand go to bin/, the bundled map types to
# share/korvane-randomizer/maps (the installed window copies them into the
# user's workspace on its first start), with a desktop entry, an icon and
# AppStream metadata.
include(GNUInstallDirs)

set(KV_APPID org.korvane.Randomizer)

foreach(program korvane-randomizer kvrand)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/maps/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane-randomizer/maps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${KV_APPID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${KV_APPID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${KV_APPID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane-randomizer)
set(CPACK_PACKAGE_VENDOR "Korvane map Randomizer")
set(CPACK_PACKAGE_CONTACT "Korvane map Randomizer maintainers <maintainers@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "random island maps for a tile-based strategy game")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Generates random island maps from map types (tile sets with placement rules)\n\
and saves them in the game's native container, as loose files or as a classic\n\
world file. Includes the command-line tool kvrand and the bundled map types.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library packages the programs link against, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
