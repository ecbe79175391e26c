# The real executable in a real window (CI runs ctest inside an Xvfb of its own): play,
# replays, bad input, and the installed game and its Debian package.
ostrel_window_suites(${CMAKE_SOURCE_DIR}/tests/e2e/test_game.py e2e 300
  StartAndQuit Trace PlayDieRestart Sound Recording)
# Replays in the real game: recorded from play, watched, timed, verified (tests/e2e/test_replay.py).
ostrel_window_suites(${CMAKE_SOURCE_DIR}/tests/e2e/test_replay.py replay_e2e 300
  RecordedRun Playback Timedemo VerifyHeadless)
# Bad input for the real executable: broken data files, settings, replays and a
# read-only folder (tests/e2e/test_bad_input.py).
ostrel_window_suites(${CMAKE_SOURCE_DIR}/tests/e2e/test_bad_input.py bad_input 600
  MissingOrUnreadableFiles ShadersAndFonts NoWindow BrokenSectionMaps SettingsAndSaves BrokenReplays)
# The installed game and the Debian package (tests/e2e/test_install.py): they
# install from and package this build folder, so they need the game built.
ostrel_window_suites(${CMAKE_SOURCE_DIR}/tests/e2e/test_install.py install 300
  Layout InstalledBoard InstalledPlay DebianPackage)
# A game controller alone (SDL's virtual joystick, fed through the OSTREL_VIRTUAL_PAD
# hook of the test variant ostrel_test_pad): aim, end, restart, record, quit, and the run's replay.
ostrel_window_suites(${CMAKE_SOURCE_DIR}/tests/e2e/test_controller.py e2e 300 ControllerPlay)
if(TARGET ostrel_test_pad)
  set_tests_properties(e2e_ControllerPlay PROPERTIES
    ENVIRONMENT "OSTREL_EXE=$<TARGET_FILE:ostrel_test_pad>;SDL_AUDIODRIVER=dummy")
endif()
# The shipped game carries no test pad: no code of it and not its variable's name.
if(NOT WIN32)
  add_test(NAME e2e_ShippedGameHasNoTestPad
    COMMAND /bin/sh -c "! grep -qa OSTREL_VIRTUAL_PAD \"$0\"" $<TARGET_FILE:ostrel>)
  set_tests_properties(e2e_ShippedGameHasNoTestPad PROPERTIES LABELS "unit")
endif()
# Today's level and the board (tests/e2e/test_daily.py): a daily run sent to a
# board on 127.0.0.1, verified and ranked on the game-over screen; the outbox
# through a restart; a refusal; recording on today's level.
# They play against the real board (ostrel-board on 127.0.0.1, SQLite in a scratch folder).
ostrel_window_suites(${CMAKE_SOURCE_DIR}/tests/e2e/test_daily.py daily_e2e 300
  DailyRun DailyShadow DailyOffline DailyRecording)
if(TARGET ostrel-board AND TEST daily_e2e_DailyRun)
  foreach(suite DailyRun DailyShadow DailyOffline DailyRecording)
    set_tests_properties(daily_e2e_${suite} PROPERTIES ENVIRONMENT
      "OSTREL_EXE=$<TARGET_FILE:ostrel>;OSTREL_BOARD_EXE=$<TARGET_FILE:ostrel-board>;SDL_AUDIODRIVER=dummy")
  endforeach()
endif()
