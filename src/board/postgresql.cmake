# The board's PostgreSQL engine (libpq from Debian's libpq-dev): a library of
# its own so the SQLite-only parts build without it.
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
add_library(ostrel_board_postgresql STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pg_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/postgres_storage.cpp)
target_include_directories(ostrel_board_postgresql PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(ostrel_board_postgresql PUBLIC PkgConfig::LIBPQ)
