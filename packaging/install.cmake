# Install rules and the Debian package. The executable and res/ share a folder
# of their own, lib/ostrel/, because the game reads its data beside itself; the
# command bin/ostrel is a relative link to it (the game's folder is found through
# links), and the desktop entry, icons and AppStream metadata go where Linux
# desktops and software centres look for them. Tests, benchmarks and tools are
# never installed.
set(OSTREL_GAME_DIR lib/ostrel)
install(TARGETS ostrel RUNTIME DESTINATION ${OSTREL_GAME_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/res/ DESTINATION ${OSTREL_GAME_DIR}/res
  PATTERN "*.md" EXCLUDE)

# Relative, so the same link works under any prefix, in DESTDIR and in the package.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
file(CREATE_LINK ../${OSTREL_GAME_DIR}/ostrel ${CMAKE_BINARY_DIR}/packaging/ostrel SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/ostrel DESTINATION bin)

# The board server beside the game, sharing its res/ (it reads the level's
# sections beside itself), its command a link as the game's, and its systemd
# units (packaging/ostrel-board.service.in; README "Hosting a board").
if(TARGET ostrel-board)
  install(TARGETS ostrel-board RUNTIME DESTINATION ${OSTREL_GAME_DIR})
  file(CREATE_LINK ../${OSTREL_GAME_DIR}/ostrel-board ${CMAKE_BINARY_DIR}/packaging/ostrel-board SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/ostrel-board DESTINATION bin)
  install(CODE "set(OSTREL_PACKAGING_DIR \"${CMAKE_SOURCE_DIR}/packaging\")")
  install(SCRIPT ${CMAKE_SOURCE_DIR}/packaging/install-board-units.cmake)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/ostrel.desktop DESTINATION share/applications)
# The release named in the metadata is the project's version (CMakeLists.txt).
configure_file(${CMAKE_SOURCE_DIR}/packaging/ostrel.metainfo.xml.in ${CMAKE_BINARY_DIR}/packaging/ostrel.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/ostrel.metainfo.xml DESTINATION share/metainfo)
# Made by tools/assets/make_icons.py from the game's sprites, whole-number enlargements only.
foreach(size 32 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/ostrel-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ostrel.png)
endforeach()

# `cpack -G DEB` in the build folder makes ostrel_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ostrel maintainers")
set(CPACK_PACKAGE_CONTACT "Ostrel maintainers <maintainers@users.noreply.c-seed-b39f18f4.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "action game: fall through a cavern, steering with a shield")
set(CPACK_PACKAGE_DESCRIPTION
  "A small action game: you are a falling figure in a long cavern. You cannot walk
or jump; you steer only by aiming a shield with the mouse so that the ghosts'
bullets rebound from it and push you the other way. Walkers hurl you off against
your aim. The first touch of the ground ends the run.

Also holds ostrel-board, the server of a shared board that verifies every
submitted run by playing it again (its systemd unit ostrel-board.service is
not enabled by installing).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the executable links (SDL2, SDL2_mixer, the C++ runtime) are
# read from the binary by dpkg-shlibdeps; GL is loaded at run time through SDL,
# so Mesa's GL and its drivers have to be named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libgl1-mesa-dri")
include(CPack)
