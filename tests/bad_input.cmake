# Bad input for the real executable: broken data files, settings, replays and a
# read-only folder (tests/e2e/test_bad_input.py).
ostrel_window_suites(${CMAKE_SOURCE_DIR}/tests/e2e/test_bad_input.py bad_input 600
  MissingOrUnreadableFiles ShadersAndFonts BrokenSectionMaps SettingsAndSaves BrokenReplays)
