// Built in place of the PostgreSQL engine when this build has none.
#include "board/storage.h"

std::unique_ptr<BoardStorage> open_postgresql_storage(const std::string&, std::string& error) {
  error = "this ostrel-board was built without PostgreSQL (libpq)";
  return nullptr;
}

std::unique_ptr<BoardStorage> open_postgresql_storage_as_is(const std::string&, std::string& error) {
  error = "this ostrel-board was built without PostgreSQL (libpq)";
  return nullptr;
}
