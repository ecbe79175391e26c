// A board for tests, in this process: storage from the database the test run
// names (OSTREL_BOARD_TEST_DATABASE; a fresh SQLite file when unset), the
// HTTP routes on a free port of 127.0.0.1, a clock the test sets, and the
// verifier's one step run on the test's thread when the test asks.
//
// Under ctest's PostgreSQL fixture (OSTREL_BOARD_PG_URL_FILE) every board gets
// an empty database of its own on that server. By hand, with
// OSTREL_BOARD_TEST_DATABASE=postgresql://... every case runs against
// PostgreSQL; whoever sets it gives each test an empty database
// (OSTREL_BOARD_TEST_RESET names a command run before each test, e.g. one
// that drops and makes the database again).
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/board_http.h"
#ifdef OSTREL_BOARD_POSTGRESQL
#include "pg_test_database.h"
#endif
#include "board/verifier.h"
#include "test_level.h"

inline std::string fresh_test_database() {
#ifdef OSTREL_BOARD_POSTGRESQL
  // Under ctest's throwaway PostgreSQL server (tests/board/postgresql.cmake):
  // an empty database for each board, dropped when the program ends.
  if (getenv("OSTREL_BOARD_PG_URL_FILE")) {
    static std::vector<std::unique_ptr<PgTestDatabase>> made;
    made.push_back(std::make_unique<PgTestDatabase>());
    if (!made.back()->available()) throw std::runtime_error("PostgreSQL for the test: " + made.back()->why());
    return made.back()->url();
  }
#endif
  const char* url = getenv("OSTREL_BOARD_TEST_DATABASE");
  if (url && *url) {
    if (const char* reset = getenv("OSTREL_BOARD_TEST_RESET"))
      if (system(reset) != 0) ADD_FAILURE() << "OSTREL_BOARD_TEST_RESET failed: " << reset;
    return url;
  }
  char folder[] = "/tmp/ostrel-board-test-XXXXXX";
  if (!mkdtemp(folder)) return "";
  return std::string(folder) + "/board.sqlite";
}

// Shared by every test of a program: the sections, read once.
inline TestLevel& board_test_level() {
  static TestLevel level;
  return level;
}

struct TestBoard {
  BoardOptions options;
  std::unique_ptr<BoardStorage> storage;
  std::unique_ptr<BoardService> service;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::atomic<int64_t> now{0};  // the board's clock, Unix ms (read by the server's threads)
  std::string database;         // its URL or file, for a second process's view (admin commands)

  explicit TestBoard(BoardOptions opts = BoardOptions()) : options(opts), database(fresh_test_database()) {
    std::string error;
    storage = open_board_storage(database, error);
    if (!storage) throw std::runtime_error(error);
    service = std::make_unique<BoardService>(
        options, *storage, [this] { return now.load(); }, nullptr);
    install_board_routes(server, *service);
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TestBoard() {
    server.stop();
    thread.join();
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(30, 0);
    return c;
  }

  // Verifies every waiting run, as a verifier thread would.
  int verify_all() {
    int n = 0;
    while (verify_next_run(*storage, board_test_level().sections, board_test_level().block, options.policy,
                           "test-verifier", now) != VerifyStep::Idle)
      n++;
    return n;
  }
};
