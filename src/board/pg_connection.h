// A thin layer over libpq for the board's PostgreSQL engine: one connection,
// statements prepared once per connection under a name and then executed with
// parameters (no SQL is ever built from outside input), and a small pool that
// hands each thread a connection of its own.
//
//   PgConnection c;
//   if (!pg_connect(c, "postgresql://board@127.0.0.1:5432/board", error)) ...
//   PgResult r = pg_run(c, {"top", "SELECT ... WHERE board = $1 LIMIT $2"}, {board, "100"});
//   if (!r.ok()) ... r.error() ...
//
// Text parameters and results, except where a parameter is marked binary
// (bytea values such as a replay's bytes) or a statement asks for binary results.
// A dropped connection is reset once before a statement gives up, so a
// restarted server costs one failed request per connection, not a restart.
#pragma once

#include <libpq-fe.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct PgStatement {
  const char* name;  // unique per statement text; prepared under it on first use
  const char* sql;   // with $1, $2, ... placeholders
};

// A parameter: SQL NULL, text, or binary bytes (for bytea).
struct PgParam {
  std::optional<std::string> value;  // nullopt is NULL
  bool binary = false;

  PgParam() = default;                                      // NULL
  PgParam(std::string text) : value(std::move(text)) {}     // NOLINT: implicit on purpose
  PgParam(const char* text) : value(std::string(text)) {}   // NOLINT
  static PgParam bytes(std::string_view data) {
    PgParam p;
    p.value = std::string(data);
    p.binary = true;
    return p;
  }
  static PgParam integer(int64_t n) { return PgParam(std::to_string(n)); }
};

// Owns one PGresult. ok() is true for a command or a query that succeeded.
class PgResult {
 public:
  PgResult() = default;
  explicit PgResult(PGresult* r) : result_(r, PQclear) {}
  bool ok() const;
  std::string error() const;            // the server's message, or "" when ok()
  std::string sql_state() const;        // five characters, e.g. "23505" for a unique violation
  int rows() const { return result_ ? PQntuples(result_.get()) : 0; }
  int64_t changed() const;  // rows an INSERT, UPDATE or DELETE touched
  bool is_null(int row, int col) const { return PQgetisnull(result_.get(), row, col) != 0; }
  std::string text(int row, int col) const;
  int64_t integer(int row, int col) const;  // 0 for NULL
  double real(int row, int col) const;      // 0 for NULL
  std::string bytes(int row, int col) const;  // a bytea column, text or binary result
  bool binary_result() const { return result_ && PQfformat(result_.get(), 0) == 1; }

 private:
  std::shared_ptr<PGresult> result_;
  std::string local_error_;  // set when no result came back at all
  friend PgResult pg_failure(std::string message);
};

struct PgConnection {
  PGconn* conn = nullptr;
  std::string url;
  std::set<std::string> prepared;  // statement names prepared on this connection

  PgConnection() = default;
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;
  ~PgConnection();
};

// Connects; on failure returns false with libpq's reason in `error`.
bool pg_connect(PgConnection& c, const std::string& url, std::string& error);

// Runs SQL with no parameters (migrations, BEGIN, COMMIT, ROLLBACK).
PgResult pg_exec(PgConnection& c, const char* sql);

// Prepares the statement on first use on this connection, then executes it.
PgResult pg_run(PgConnection& c, const PgStatement& s, const std::vector<PgParam>& params,
                bool binaryResult = false);

// The connections of one process's threads: take() hands out a free one,
// opens a new one while fewer than `size` are open, else waits for one.
class PgPool {
 public:
  explicit PgPool(int size = 32) : size_(size) {}

  class Lease {
   public:
    Lease(PgPool& pool, PgConnection* c) : pool_(&pool), c_(c) {}
    Lease(Lease&& o) noexcept : pool_(o.pool_), c_(o.c_) { o.c_ = nullptr; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { if (c_) pool_->give_back(c_); }
    PgConnection& operator*() const { return *c_; }
    PgConnection* operator->() const { return c_; }

   private:
    PgPool* pool_;
    PgConnection* c_;
  };
  // Nothing, with libpq's reason in `error`, when a new connection fails.
  std::optional<Lease> take(const std::string& url, std::string& error);

 private:
  void give_back(PgConnection* c);
  int size_;
  int opening_ = 0;  // connections being opened outside the lock
  std::vector<std::unique_ptr<PgConnection>> all_;
  std::vector<PgConnection*> free_;
  std::mutex mutex_;
  std::condition_variable freed_;
};
