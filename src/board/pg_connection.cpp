// libpq connections, prepared statements and the connection pool (pg_connection.h).
#include "board/pg_connection.h"

#include <cstdlib>

// A PgResult with no PGresult: ok() is false and error() returns the message.
PgResult pg_failure(std::string message) {
  PgResult r;
  r.local_error_ = std::move(message);
  return r;
}

// A null result (nothing from libpq, or pg_failure) is a failure, and so is every status other
// than COMMAND_OK and TUPLES_OK.
bool PgResult::ok() const {
  if (!result_) return false;
  ExecStatusType s = PQresultStatus(result_.get());
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// Trailing newlines and spaces of libpq's message are trimmed so it fits in one-line errors.
std::string PgResult::error() const {
  if (!result_) return local_error_.empty() ? "no result" : local_error_;
  if (ok()) return "";
  const char* m = PQresultErrorMessage(result_.get());
  std::string s = m ? m : "unknown error";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string PgResult::sql_state() const {
  if (!result_) return "";
  const char* s = PQresultErrorField(result_.get(), PG_DIAG_SQLSTATE);
  return s ? s : "";
}

// The length comes from PQgetlength, so values with zero bytes are kept whole.
std::string PgResult::text(int row, int col) const {
  const char* v = PQgetvalue(result_.get(), row, col);
  return std::string(v, PQgetlength(result_.get(), row, col));
}

// NULL gives 0, and so does text strtoll cannot parse; this expects text-format columns.
int64_t PgResult::integer(int row, int col) const {
  if (is_null(row, col)) return 0;
  return std::strtoll(PQgetvalue(result_.get(), row, col), nullptr, 10);
}

double PgResult::real(int row, int col) const {
  if (is_null(row, col)) return 0;
  return std::strtod(PQgetvalue(result_.get(), row, col), nullptr);
}

// Format 1 (binary) is copied raw. A text-format bytea is unescaped by libpq into memory freed
// with PQfreemem; a null return gives an empty string.
std::string PgResult::bytes(int row, int col) const {
  if (PQfformat(result_.get(), col) == 1) return text(row, col);
  size_t n = 0;
  unsigned char* raw = PQunescapeBytea(
      reinterpret_cast<const unsigned char*>(PQgetvalue(result_.get(), row, col)), &n);
  if (!raw) return "";
  std::string out(reinterpret_cast<const char*>(raw), n);
  PQfreemem(raw);
  return out;
}

// PQcmdTuples gives an empty string for commands without a row count, which strtoll reads as 0.
int64_t PgResult::changed() const {
  if (!result_) return 0;
  return std::strtoll(PQcmdTuples(result_.get()), nullptr, 10);
}

PgConnection::~PgConnection() {
  if (conn) PQfinish(conn);
}

// Reconnecting closes the old session and forgets its prepared names, since they do not exist on
// the new one.
bool pg_connect(PgConnection& c, const std::string& url, std::string& error) {
  if (c.conn) PQfinish(c.conn);
  c.prepared.clear();
  c.url = url;
  c.conn = PQconnectdb(url.c_str());
  if (!c.conn || PQstatus(c.conn) != CONNECTION_OK) {
    error = c.conn ? PQerrorMessage(c.conn) : "out of memory";
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    return false;
  }
  // Notices (e.g. "relation already exists, skipping") are not the log's business.
  PQsetNoticeProcessor(c.conn, [](void*, const char*) {}, nullptr);
  return true;
}

// After a dropped connection: reconnect and forget what was prepared on it.
static bool reset_if_broken(PgConnection& c) {
  // True only when a new working connection was made. A healthy connection gives false, so a
  // statement that failed for other reasons is not retried.
  if (c.conn && PQstatus(c.conn) == CONNECTION_OK) return false;
  if (!c.conn) {
    std::string ignored;
    return pg_connect(c, c.url, ignored);
  }
  // PQreset reconnects with the same parameters; the old session's prepared statements are gone.
  PQreset(c.conn);
  c.prepared.clear();
  return PQstatus(c.conn) == CONNECTION_OK;
}

// Retried once only when no transaction was open before and the failure left the connection
// broken, so a BEGIN or COMMIT inside a transaction is never replayed.
PgResult pg_exec(PgConnection& c, const char* sql) {
  if (!c.conn) return pg_failure("not connected");
  bool alone = PQtransactionStatus(c.conn) == PQTRANS_IDLE;
  PgResult r(PQexec(c.conn, sql));
  if (!r.ok() && alone && PQstatus(c.conn) != CONNECTION_OK && reset_if_broken(c))
    r = PgResult(PQexec(c.conn, sql));
  return r;
}

// The name is recorded only after a successful prepare, so a failed prepare is tried again on the
// next call. A nullopt value sends SQL NULL.
static PgResult run_once(PgConnection& c, const PgStatement& s, const std::vector<PgParam>& params,
                         bool binaryResult) {
  if (!c.prepared.count(s.name)) {
    PgResult prep(PQprepare(c.conn, s.name, s.sql, 0, nullptr));
    if (!prep.ok()) return prep;
    c.prepared.insert(s.name);
  }
  std::vector<const char*> values(params.size());
  std::vector<int> lengths(params.size());
  std::vector<int> formats(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    const PgParam& p = params[i];
    values[i] = p.value ? p.value->data() : nullptr;
    lengths[i] = p.value ? static_cast<int>(p.value->size()) : 0;
    formats[i] = p.binary ? 1 : 0;
  }
  return PgResult(PQexecPrepared(c.conn, s.name, static_cast<int>(params.size()), values.data(),
                                 lengths.data(), formats.data(), binaryResult ? 1 : 0));
}

PgResult pg_run(PgConnection& c, const PgStatement& s, const std::vector<PgParam>& params,
                bool binaryResult) {
  if (!c.conn) return pg_failure("not connected");
  // Only a statement on its own is tried again on a fresh connection: inside a
  // transaction the reset has ended it, so the caller must see the failure.
  bool alone = PQtransactionStatus(c.conn) == PQTRANS_IDLE;
  PgResult r = run_once(c, s, params, binaryResult);
  // At most one retry; a second failure is returned as is.
  if (!r.ok() && alone && PQstatus(c.conn) != CONNECTION_OK && reset_if_broken(c))
    r = run_once(c, s, params, binaryResult);
  return r;
}

// Waits until a connection is free or there is room to open one. opening_ counts connects in
// flight, so with size 2, one open and one opening, a third taker waits.
std::optional<PgPool::Lease> PgPool::take(const std::string& url, std::string& error) {
  std::unique_lock<std::mutex> lock(mutex_);
  freed_.wait(lock, [this] { return !free_.empty() || static_cast<int>(all_.size()) + opening_ < size_; });
  if (!free_.empty()) {
    PgConnection* c = free_.back();
    free_.pop_back();
    return Lease(*this, c);
  }
  ++opening_;
  // Connects outside the lock, so a slow connect does not block give_back or other takers.
  lock.unlock();
  auto c = std::make_unique<PgConnection>();
  bool ok = pg_connect(*c, url, error);
  lock.lock();
  --opening_;
  if (!ok) {
    // The failed connect freed its slot, so one waiter blocked on the size limit may try to open
    // one.
    freed_.notify_one();
    return std::nullopt;
  }
  PgConnection* raw = c.get();
  // all_ owns every connection for the pool's life; a Lease returns its pointer to free_.
  all_.push_back(std::move(c));
  return Lease(*this, raw);
}

void PgPool::give_back(PgConnection* c) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(c);
  }
  // Notified after the lock is released, so the woken taker does not block on the mutex.
  freed_.notify_one();
}
