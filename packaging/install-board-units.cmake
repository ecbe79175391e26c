# Run at install time (install(SCRIPT)): the board's systemd units, with the
# path of the command under the prefix installed to, which is only known now
# (cmake --install --prefix, cpack's /usr).
set(unit_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
set(OSTREL_BOARD_BIN "${CMAKE_INSTALL_PREFIX}/bin/ostrel-board")
file(MAKE_DIRECTORY "${unit_dir}")
foreach(unit ostrel-board ostrel-board-verifier)
  message(STATUS "Installing: ${unit_dir}/${unit}.service")
  configure_file("${OSTREL_PACKAGING_DIR}/${unit}.service.in" "${unit_dir}/${unit}.service" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${unit_dir}/${unit}.service")
endforeach()
