#include "board/storage.h"

std::unique_ptr<BoardStorage> open_board_storage(const std::string& url, std::string& error) {
  // rfind from position 0 only matches at the start, so this is a prefix test.
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
    return open_postgresql_storage(url, error);
  return open_sqlite_storage(url, error);
}

std::unique_ptr<BoardStorage> open_board_storage_as_is(const std::string& url, std::string& error) {
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
    return open_postgresql_storage_as_is(url, error);
  return open_sqlite_storage_as_is(url, error);
}
