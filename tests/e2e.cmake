# The real executable in a real window (CI runs ctest inside an Xvfb of its own).
ostrel_window_suites(${CMAKE_SOURCE_DIR}/tests/e2e/test_game.py e2e 300
  StartAndQuit Trace PlayDieRestart Sound Recording)
