# Replays in the real game: recorded from play, watched, timed, verified (tests/e2e/test_replay.py).
ostrel_window_suites(${CMAKE_SOURCE_DIR}/tests/e2e/test_replay.py replay_e2e 300
  RecordedRun Playback Timedemo VerifyHeadless)
