# Bad input for the real executable: broken data files, settings and a read-only
# folder (tests/e2e/test_bad_input.py). Window tests, so they run one at a time.
foreach(suite MissingOrUnreadableFiles ShadersAndFonts BrokenSectionMaps SettingsAndSaves)
  add_test(NAME bad_input_${suite}
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/e2e/test_bad_input.py -v ${suite}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/e2e)
  set_tests_properties(bad_input_${suite} PROPERTIES
    ENVIRONMENT "OSTREL_EXE=$<TARGET_FILE:ostrel>;SDL_AUDIODRIVER=dummy"
    LABELS "window;bad_input" RUN_SERIAL TRUE TIMEOUT 600)
endforeach()
