# The autopilot: forbidden input, its hand, its headless frames; and short report runs of the real game.
ostrel_test(autopilot_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/autopilot_test.cpp LIBS ostrel_autopilot LABELS autopilot)
add_test(NAME autopilot_report_smoke
  COMMAND ostrel --autopilot-report 2 --first-seed 7 --person --max-seconds 4)
set_tests_properties(autopilot_report_smoke PROPERTIES LABELS "autopilot" TIMEOUT 300
  PASS_REGULAR_EXPRESSION "seed 7: -?[0-9]+ m, [0-9.]+ s, (floor|ceiling|wall|alive at the cap), section [0-9]\r?\nseed 8: [^\r\n]*\r?\n(section [0-9]: entered [0-9]+, crossed [0-9]+\r?\n)+autopilot: 2 runs, median -?[0-9]+ m, quartiles -?[0-9]+/-?[0-9]+ m, longest -?[0-9]+ m, median time [0-9.]+ s, [0-9]+ ms CPU per game second\r?\n")
# A run the cap stops a second into its first section has not entered it in
# the report's sense: the cap, not the section, ended that entry.
add_test(NAME autopilot_report_leaves_out_an_entry_the_cap_cut
  COMMAND ostrel --autopilot-report 1 --first-seed 7 --person --max-seconds 1)
set_tests_properties(autopilot_report_leaves_out_an_entry_the_cap_cut PROPERTIES LABELS "autopilot" TIMEOUT 120
  PASS_REGULAR_EXPRESSION "alive at the cap, section 0\r?\nsection 0: entered 0, crossed 0\r?\n")
ostrel_window_suites(${CMAKE_SOURCE_DIR}/tests/e2e/test_autopilot.py autopilot_window 300 AutopilotWindow)
# (Windows' standard output ends lines in "\r\n"; a Windows build runs the
# game through its emulator, Wine.)
# A report run is the game's own run: the longest that ended, saved as a
# replay, re-simulates to the same end. A run that survives the cap saves
# nothing, so the three levels from seed 25 are chosen for two runs that come
# down within 25 s (seeds 25 and 26); a change to the autopilot may call for
# other seeds.
add_test(NAME autopilot_report_saves_a_replay_that_verifies
  COMMAND /bin/sh -c "${CMAKE_CROSSCOMPILING_EMULATOR} \"$1\" --autopilot-report 3 --first-seed 25 --person --max-seconds 30 --save-best \"$2\" >/dev/null && ${CMAKE_CROSSCOMPILING_EMULATOR} \"$1\" --verify-replay \"$2\""
    sh $<TARGET_FILE:ostrel> ${CMAKE_BINARY_DIR}/autopilot-best.replay)
set_tests_properties(autopilot_report_saves_a_replay_that_verifies PROPERTIES LABELS "autopilot" TIMEOUT 300
  PASS_REGULAR_EXPRESSION "replay ok: [0-9]+ ticks, distance [0-9.]+ meters, hash [0-9a-f]+\r?\n")
