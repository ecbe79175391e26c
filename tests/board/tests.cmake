# The board server: its HTTP contract against a storage engine (SQLite, or
# the database in OSTREL_BOARD_TEST_DATABASE), the hostile submissions, the
# verifier's claims; a kill -9 in a burst of submissions; the page in Chromium;
# hostile HTTP clients against the real server.
set(T ${CMAKE_CURRENT_LIST_DIR})
if(TARGET ostrel_board_core)
  ostrel_test(board_api_test SOURCES ${T}/board_api_test.cpp ${T}/board_copies_test.cpp ${T}/board_group_commit_test.cpp LIBS ostrel_board_core nlohmann_json::nlohmann_json
    LABELS board)
  if(TARGET board_api_test)
    target_compile_definitions(board_api_test PRIVATE GOLDEN_REPLAYS="${CMAKE_SOURCE_DIR}/tests/replays")
  endif()
endif()

# The real server in its own processes: heavy, so labelled "once" (the
# sanitizer pass does not run them again).
if(TARGET ostrel-board)
  foreach(suite board_crash_test front_page_test board_verify_only_test board_command_line_test board_hostile_test
      board_admin_test board_operator_test)
    add_test(NAME ${suite} COMMAND /usr/bin/python3 ${T}/${suite}.py -v WORKING_DIRECTORY ${T})
    set_tests_properties(${suite} PROPERTIES ENVIRONMENT "OSTREL_BOARD_EXE=$<TARGET_FILE:ostrel-board>"
      LABELS "board;once" TIMEOUT 300)
  endforeach()
  # An export is checked by the game itself, run by run.
  if(TARGET ostrel)
    set_property(TEST board_admin_test APPEND PROPERTY ENVIRONMENT "OSTREL_GAME_EXE=$<TARGET_FILE:ostrel>")
  endif()
endif()

# The verifier threads (also under ThreadSanitizer: labelled threads).
if(TARGET ostrel_board_core)
  ostrel_test(board_verifier_test SOURCES ${T}/board_verifier_test.cpp LIBS ostrel_board_core LABELS threads)
  if(TARGET board_verifier_test)
    target_compile_definitions(board_verifier_test PRIVATE GOLDEN_REPLAYS="${CMAKE_SOURCE_DIR}/tests/replays")
  endif()
endif()

# A verifier's kept daily levels against fresh builds.
if(TARGET ostrel_board_core)
  ostrel_test(daily_levels_test SOURCES ${T}/daily_levels_test.cpp LIBS ostrel_board_core LABELS board)
  if(TARGET daily_levels_test)
    target_compile_definitions(daily_levels_test PRIVATE GOLDEN_REPLAYS="${CMAKE_SOURCE_DIR}/tests/replays")
  endif()
endif()

# The same contract on PostgreSQL (tests/board/postgresql.cmake: a throwaway
# server for the run, a database of its own for each test), the PostgreSQL
# engine with several processes on one database, the scale-out.
# The board is built where its libraries are (not in the Windows cross build).
if(TARGET ostrel_board_core)
  include(${T}/postgresql.cmake)
  # Places against a plain count, on SQLite and on the PostgreSQL server.
  ostrel_test(board_places_test SOURCES ${T}/board_places_test.cpp LIBS ostrel_board_storage
    LABELS board_once PROPERTIES ${OSTREL_BOARD_PG_PROPERTIES})
  ostrel_test(board_cache_test SOURCES ${T}/board_cache_test.cpp LIBS ostrel_board_core LABELS board)
endif()
