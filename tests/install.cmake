# The installed game and the Debian package (tests/e2e/test_install.py): they
# install from and package this build folder, so they need the game built.
ostrel_window_suites(${CMAKE_SOURCE_DIR}/tests/e2e/test_install.py install 300
  Layout InstalledPlay DebianPackage)
