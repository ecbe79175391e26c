// A database of its own for one test on the shared throwaway PostgreSQL server
// (tests/board/pg_server.sh, started by the ctest fixture "board_pg"): made
// empty when the test starts, dropped when it ends, so tests running side by
// side never see each other's rows.
//
//   PgTestDatabase db;
//   if (!db.available()) GTEST_SKIP() << db.why();
//   auto storage = open_postgresql_storage(db.url(), error);
//
// Without OSTREL_BOARD_PG_URL_FILE (the test run by hand, outside ctest) the
// test is skipped with the reason; under ctest the fixture always sets it, and
// a server that cannot be reached fails the test.
#pragma once

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

class PgTestDatabase {
 public:
  PgTestDatabase() {
    const char* file = std::getenv("OSTREL_BOARD_PG_URL_FILE");
    if (!file) {
      why_ = "OSTREL_BOARD_PG_URL_FILE is not set (run through ctest, which starts the server)";
      return;
    }
    std::ifstream in(file);
    std::getline(in, server_);
    if (server_.empty()) {
      failed_ = true;
      why_ = std::string("no server URL in ") + file;
      return;
    }
    static std::atomic<int> counter{0};
    name_ = "t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    std::string made = admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    if (made.empty()) made = admin("CREATE DATABASE " + name_);
    if (!made.empty()) {
      failed_ = true;
      why_ = made;
      name_.clear();
      return;
    }
    url_ = server_.substr(0, server_.rfind('/') + 1) + name_;
  }
  ~PgTestDatabase() {
    if (!name_.empty()) admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }
  PgTestDatabase(const PgTestDatabase&) = delete;
  PgTestDatabase& operator=(const PgTestDatabase&) = delete;

  bool available() const { return !url_.empty(); }
  bool failed() const { return failed_; }  // the fixture was set but the server did not answer
  const std::string& why() const { return why_; }
  const std::string& url() const { return url_; }

 private:
  // Runs one statement on the server's own database; "" or the error.
  std::string admin(const std::string& sql) {
    PGconn* c = PQconnectdb(server_.c_str());
    std::string error;
    if (PQstatus(c) != CONNECTION_OK) {
      error = PQerrorMessage(c);
    } else {
      PGresult* r = PQexec(c, sql.c_str());
      if (PQresultStatus(r) != PGRES_COMMAND_OK) error = PQresultErrorMessage(r);
      PQclear(r);
    }
    PQfinish(c);
    return error;
  }

  std::string server_, name_, url_, why_;
  bool failed_ = false;
};
