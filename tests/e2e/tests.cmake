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
# A game controller alone (SDL's virtual joystick, fed through the game's
# OSTREL_VIRTUAL_PAD hook): aim, end, restart, record, quit, and the run's replay.
ostrel_window_suites(${CMAKE_SOURCE_DIR}/tests/e2e/test_controller.py e2e 300 ControllerPlay)
# Today's level and the board (tests/e2e/test_daily.py): a daily run sent to a
# board on 127.0.0.1, verified and ranked on the game-over screen; the outbox
# through a restart; a refusal; recording on today's level.
ostrel_window_suites(${CMAKE_SOURCE_DIR}/tests/e2e/test_daily.py daily_e2e 300
  DailyRun DailyShadow DailyOffline DailyRecording)
