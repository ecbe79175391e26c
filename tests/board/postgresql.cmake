# A throwaway PostgreSQL 15 server shared by the board's tests that need one:
# started before the first of them (FIXTURES_SETUP), removed after the last
# (FIXTURES_CLEANUP), also when one fails. ctest -R/-L pulls both in for any
# test it selects. A test finds the server's URL in the file named by
# OSTREL_BOARD_PG_URL_FILE and makes a database of its own in it
# (tests/board/pg_test_database.h).
set(OSTREL_BOARD_PG_DIR ${CMAKE_BINARY_DIR}/board-pg)
set(OSTREL_BOARD_PG_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/pg_server.sh)
add_test(NAME board_pg_server_start COMMAND bash ${OSTREL_BOARD_PG_SCRIPT} start ${OSTREL_BOARD_PG_DIR})
add_test(NAME board_pg_server_stop COMMAND bash ${OSTREL_BOARD_PG_SCRIPT} stop ${OSTREL_BOARD_PG_DIR})
set_tests_properties(board_pg_server_start PROPERTIES
  FIXTURES_SETUP board_pg LABELS "board;once" TIMEOUT 120)
set_tests_properties(board_pg_server_stop PROPERTIES
  FIXTURES_CLEANUP board_pg LABELS "board;once" TIMEOUT 60)

# The properties of a test that needs the server:
#   ostrel_test(... LABELS board_once PROPERTIES ${OSTREL_BOARD_PG_PROPERTIES})
# Heavy: the sanitizer pass leaves out every label matching "once", having run
# them in the plain build. One label only, matching both "board" and "once":
# gtest_discover_tests flattens a list of labels.
set(OSTREL_BOARD_PG_PROPERTIES
  FIXTURES_REQUIRED board_pg
  ENVIRONMENT "OSTREL_BOARD_PG_URL_FILE=${OSTREL_BOARD_PG_DIR}/url")

ostrel_test(postgres_storage_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/postgres_storage_test.cpp
  LIBS ostrel_board_storage
  LABELS board_once PROPERTIES ${OSTREL_BOARD_PG_PROPERTIES})


# The HTTP contract of board_api_test once more, each case on a database of
# its own on the server (board_fixture.h), named "postgresql.<case>".
if(TARGET board_api_test)
  gtest_discover_tests(board_api_test TEST_PREFIX "postgresql." WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS board_once ${OSTREL_BOARD_PG_PROPERTIES} DISCOVERY_TIMEOUT 60)
endif()

# Two servers and a --verify-only process on one database take 300 submissions.
if(TARGET ostrel-board)
  add_test(NAME board_scale_out
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/scale_out_test.py -v
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(board_scale_out PROPERTIES
    FIXTURES_REQUIRED board_pg LABELS "board;once" TIMEOUT 400
    ENVIRONMENT "OSTREL_BOARD_PG_URL_FILE=${OSTREL_BOARD_PG_DIR}/url;OSTREL_BOARD_EXE=$<TARGET_FILE:ostrel-board>")
endif()

# The kill -9 in a burst of submissions, and the hostile HTTP clients, with
# the runs in PostgreSQL.
if(TARGET ostrel-board)
  foreach(suite board_crash_test board_hostile_test)
    add_test(NAME postgresql.${suite}
      COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/${suite}.py -v
      WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
    set_tests_properties(postgresql.${suite} PROPERTIES
      FIXTURES_REQUIRED board_pg LABELS "board;once" TIMEOUT 300
      ENVIRONMENT "OSTREL_BOARD_PG_URL_FILE=${OSTREL_BOARD_PG_DIR}/url;OSTREL_BOARD_EXE=$<TARGET_FILE:ostrel-board>")
  endforeach()
endif()

# The admin commands beside a serving process, and what the operator reads
# (health, metrics, access log), on PostgreSQL.
if(TARGET ostrel-board)
  foreach(suite board_admin_test board_operator_test)
    add_test(NAME postgresql.${suite}
      COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/${suite}.py -v
      WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
    set_tests_properties(postgresql.${suite} PROPERTIES
      FIXTURES_REQUIRED board_pg LABELS "board;once" TIMEOUT 300
      ENVIRONMENT "OSTREL_BOARD_PG_URL_FILE=${OSTREL_BOARD_PG_DIR}/url;OSTREL_BOARD_EXE=$<TARGET_FILE:ostrel-board>")
  endforeach()
endif()
