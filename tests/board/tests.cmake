# The board server: its storage engines, its HTTP API, its verifiers.
include(${CMAKE_CURRENT_LIST_DIR}/postgresql.cmake)
