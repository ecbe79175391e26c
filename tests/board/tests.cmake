# The board server: its storage engines, its HTTP API, its verifiers.
include(${CMAKE_CURRENT_LIST_DIR}/postgresql.cmake)
ostrel_test(board_cache_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/board_cache_test.cpp LIBS ostrel_board_core LABELS board)
