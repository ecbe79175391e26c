# The real executable in a real window (CI runs ctest inside an Xvfb of its own).
foreach(suite StartAndQuit Trace PlayDieRestart Sound Recording)
  add_test(NAME e2e_${suite}
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/e2e/test_game.py -v ${suite}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/e2e)
  set_tests_properties(e2e_${suite} PROPERTIES
    ENVIRONMENT "OSTREL_EXE=$<TARGET_FILE:ostrel>;SDL_AUDIODRIVER=dummy"
    LABELS "window;e2e" RUN_SERIAL TRUE TIMEOUT 300)
endforeach()
