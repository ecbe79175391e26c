// The board's storage: one interface, an engine per database (SQLite, the
// embedded default, in sqlite_storage.cpp; PostgreSQL in postgres_storage.cpp).
// The server speaks only to this interface; an engine owns its connections.
//
//   std::string error;
//   std::unique_ptr<BoardStorage> db = open_board_storage("board-data/board.sqlite", error);
//   if (!db) { puts(error.c_str()); return 1; }   // opened and migrated, or nothing
//
// Threads. Every method may be called from any thread, from several at once:
// the HTTP handlers (httplib's pool) call insert/claim/get/board/place, each
// verifier thread calls take_pending and finish_run, the main thread calls
// release_expired_claims now and then. An engine serialises what it must
// (SQLite: a small pool of connections, one writer at a time; PostgreSQL: a
// connection per caller from a pool).
//
// Errors. A database that fails (disk full, connection lost) throws
// StorageError; the server answers 503 and the verifier waits and retries.
// Nothing here returns half a result.
//
// Runs. A run's id is an opaque string made by the server from the key's and
// the body's hashes, so a resent body maps to the first id on any process.
// A run's status is "pending", "verified", "rejected" or "hidden" (by a
// moderator: it leaves every board and its replay is not served); a pending run may be
// claimed by one verifier (claimed_by, claim_until) until its lease ends.
// Times are Unix milliseconds, read by the caller (engines read no clock, so
// tests can set them).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The numbered schema migrations: both engines apply the same numbers in
// order at open, each in one transaction, recorded in schema_migrations in
// that transaction with the time it ran (the database's clock: PostgreSQL's,
// or this machine's for a SQLite file; not the caller's, as everywhere else).
// The runner keeps that table itself, outside the numbered steps, so any
// server can read it. A time of 0 there means unknown: the SQLite engine of
// earlier versions recorded none.
// The SQL differs only where the engines do (an identity column, a blob
// type); migrations.cpp keeps each number's text for both side by side.
struct Migration {
  int number;
  const char* name;
  const char* sqlite;
  const char* postgresql;
};
const std::vector<Migration>& board_migrations();

// A migration a database has had, as schema_migrations records it.
struct AppliedMigration {
  int64_t number;
  std::string name;
  int64_t appliedMs;  // Unix milliseconds; 0 when unknown (see above)
};

// Why this server must not run a database whose newest applied migration is
// `newest`: a newer server's, whose tables may mean what this code does not
// know. "" when it may. Both engines refuse at open with it.
std::string newer_schema_refusal(int64_t newest);

// A submission, as the server stores it before any verification.
struct NewRun {
  std::string id;           // made by the server (run_id_of)
  std::string keyHash;      // hex; the key itself is never stored
  std::string bodyHash;     // hex
  std::string player;       // the name as sent (already checked)
  std::string board;        // "daily" or "open"
  std::string day;          // "YYYY-MM-DD" for a daily run, "" for the open board
  std::string gameVersion;  // from the replay's header
  std::string address;      // the client's address (after trusted proxies)
  uint32_t ticks;           // from the replay's header, until verified
  double distance;          // meters, from the replay's header, until verified
  int64_t submittedMs;
  std::string body;  // the replay file's bytes
};

struct RunRecord {
  std::string id;
  std::string status;  // "pending", "verified", "rejected", "hidden"
  std::string reason;  // why it was rejected or hidden; "" otherwise
  std::string player;
  std::string board;
  std::string day;
  uint32_t ticks;
  double distance;
  int64_t seq;  // the order of submission (ties on a board go to the lower)
  int64_t submittedMs;
};

// A run a verifier holds: what it needs to check it.
struct ClaimedRun {
  std::string id;
  std::string board;
  std::string day;
  int64_t submittedMs;
  std::string body;
};

struct BoardEntry {
  int64_t rank;  // 1-based, in the page's order
  std::string player;
  double distance;
  uint32_t ticks;
  std::string run;  // the run's id
};

// One page of a board's ranking (what /api/boards/... answers): up to a
// limit of its entries from an offset, and how many players the whole board has.
struct RankingPage {
  int64_t total;  // players on the board
  std::vector<BoardEntry> entries;
};

struct RunPlace {
  int64_t rank;         // 1 + players (other than the run's) whose best is longer or as long and earlier
  int64_t of;           // players on the board, the run's player counted once
  int64_t bestRank;     // the place the player's best run on the board holds; 0 when the player has none
  std::string bestRun;  // that run's id; "" when the player has none
};

enum class NameClaim { Held, TakenByOtherKey };

// What became of a submission handed to store_submission.
enum class Stored {
  Created,    // stored pending, its name held by its key, both in one commit
  Resent,     // the key sent this body before: nothing stored, the first run's id
  NameTaken,  // another key holds the name: nothing stored
  QueueFull,  // maxPending runs or more wait for a verifier: nothing stored
};

struct StoredSubmission {
  Stored outcome = Stored::QueueFull;
  std::string id;            // Created: the new run's; Resent: the first run's; else ""
  int64_t pendingTicks = 0;  // Created: the ticks of the pending runs up to and with this one
};

// A moderator's action (ostrel-board admin). Hiding a run (hide-run, and the
// runs a ban or a freed name hides) keeps what it was, so showing it again
// (show-run, unban-player) puts it back; bests, the counts of bests by
// distance and the boards' sizes follow either way, in the same transaction.
struct Moderation {
  std::string action;   // "hide-run", "show-run", "ban-player", "unban-player", "rename-player", "free-name"
  std::string target;   // a run's id, or a player's name
  std::string newName;  // rename-player's new name (already checked)
  std::string by;       // who did it
  std::string reason;
  int64_t nowMs = 0;
};

struct ModerationEntry {
  int64_t atMs;
  std::string by, action, target, reason;
};

// The log's line for a moderator's action (a rename's target reads "OLD -> NEW").
inline ModerationEntry log_entry_of(const Moderation& m) {
  return {m.nowMs, m.by, m.action, m.action == "rename-player" ? m.target + " -> " + m.newName : m.target, m.reason};
}

// The form under which names are held and players counted: ASCII letters in
// lower case (names are printable ASCII, checked before they get here).
inline std::string board_name_key(const std::string& name) {
  std::string key = name;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return key;
}

// What BoardStorage::count_submission found.
struct SubmissionUses {
  bool shared = false;  // the counts below were kept in the database
  int64_t addressWindowStartMs = 0, addressUses = 0;
  int64_t keyWindowStartMs = 0, keyUses = 0;  // 0s when the address was over its limit: not counted
  std::string refusal;  // submission_refusal's answer
};

class BoardStorage {
 public:
  virtual ~BoardStorage() = default;
  virtual const char* engine() const = 0;  // "sqlite", "postgresql"

  // The first key to use a name holds it (names compare without case, so
  // "Ada" and "ada" are one name). Held when `keyHash` holds it now.
  virtual NameClaim claim_name(const std::string& name, const std::string& keyHash, int64_t nowMs) = 0;

  // Stores a pending run durably (returns only after the commit). When a run
  // with the same key and body hash exists, stores nothing and returns that
  // run's id with created = false.
  virtual std::string insert_pending(const NewRun& run, bool& created) = 0;

  // A submission's writes: claims its name for its key (as claim_name) and
  // stores the run pending (as insert_pending), both or neither, unless the
  // queue already holds `maxPending` runs. Returns only after a commit that
  // covers it, and submissions arriving together share that commit's flush.
  // SQLite: a caller queues its run and waits while one writer stores every
  // run waiting in one transaction, each in a savepoint of its own, so that
  // one submission's refusal or failure is its own (group_commit.h).
  // PostgreSQL: one statement and commit each, from the caller's connection;
  // the server flushes commits that come together once. The queue's length
  // is kept in the database beside the runs (queue_length, changed by
  // triggers in the same transactions as the inserts and the verdicts),
  // never counted here.
  virtual StoredSubmission store_submission(const NewRun& run, int64_t maxPending) = 0;

  // Claims the oldest pending run nobody holds (or whose holder's lease ended)
  // for `owner` until nowMs + leaseMs. False when there is none. Several
  // verifiers on several machines never get the same run while a lease runs
  // (PostgreSQL: FOR UPDATE SKIP LOCKED; SQLite: one UPDATE ... RETURNING in
  // a write transaction).
  virtual bool take_pending(const std::string& owner, int64_t nowMs, int64_t leaseMs, ClaimedRun& out) = 0;

  // Marks a claimed run verified (with its re-simulated ticks and distance)
  // or rejected with `reason`, in one transaction. A verified run becomes its
  // player's row in `bests` for its board when the player has none (then
  // board_sizes.players grows by one) or when it is longer, or as long and
  // submitted earlier (lower seq); the counts of bests by distance move with
  // the best in the same transaction. A rejected run is
  // only marked (its ticks and distance stay the header's). Only a pending run still claimed by `owner` changes: false
  // when another verifier took it over, so each run is marked exactly once.
  virtual bool finish_run(const std::string& id, const std::string& owner, bool verified, const std::string& reason,
                          uint32_t ticks, double distance, int64_t nowMs) = 0;

  // Records the copy print of run `id` (once: a run taken up again keeps its
  // first place) and returns the ids, oldest first and at most `limit`, of the runs on
  // its board whose same print was recorded before it, under another name
  // (compared without case), not rejected, their replay kept. Prints are
  // recorded one after another (SQLite: the write lock; PostgreSQL: an
  // advisory lock on the print), so of two runs with one print exactly one
  // sees the other.
  virtual std::vector<std::string> register_print(const std::string& id, const std::string& print, int64_t limit) = 0;

  // Frees the claims whose lease ended before nowMs (a verifier that died);
  // returns how many. The SQLite engine also frees every claim at open: its
  // file has one server.
  virtual int64_t release_expired_claims(int64_t nowMs) = 0;

  virtual bool get_run(const std::string& id, RunRecord& out) = 0;
  virtual bool get_replay(const std::string& id, std::string& body) = 0;

  // Each player's best verified run on the board, longest first, ties by
  // earlier submission; `board` "daily" with its day, or "open" with "".
  virtual RankingPage ranking_page(const std::string& board, const std::string& day, int64_t limit, int64_t offset) = 0;

  // The place `run` holds or would hold on its board as its player's best,
  // and the place and id of the player's best run there (the player's
  // standing, which a shorter run leaves where it was), from one snapshot.
  // Read from the counts of bests by distance (board/best_counts.h): a few
  // dozen rows and two short index ranges, however many players the board has.
  virtual RunPlace place_of(const RunRecord& run) = 0;

  // Runs waiting for a verifier (the server refuses submissions with 503
  // when too many wait): the kept length, read, not counted.
  virtual int64_t pending_count() = 0;

  // The ticks of the pending runs submitted up to `seq` (this run's and those
  // ahead of it in the verifiers' queue): what a pending answer's retry_ms
  // is reckoned from.
  virtual int64_t pending_ticks_through(int64_t seq) = 0;

  // ---- Limits shared between servers, and moderation ----

  // Counts one submission of `who` where every server on this database sees
  // it: its window opens at its first use and lasts windowMs; gives the
  // window's start and the uses counted in it, this one included. False when
  // this engine keeps no shared counts (SQLite: one server per file, so the
  // server counts in memory).
  virtual bool count_use(const std::string& who, int64_t nowMs, int64_t windowMs, int64_t& windowStartMs,
                         int64_t& uses) {
    (void)who, (void)nowMs, (void)windowMs, (void)windowStartMs, (void)uses;
    return false;
  }

  // Why a moderator refuses this key or this name: "" when nothing does.
  virtual std::string submission_refusal(const std::string& name, const std::string& keyHash) = 0;

  // A submission's two counts and its refusal in one call (one statement on
  // PostgreSQL, where each of them was a round trip): count_use of
  // `addressWho`, then, only when that use is within `addressLimit`, of
  // `keyWho`, and submission_refusal(name, keyHash). Nothing is counted or
  // read (shared false) when this engine keeps no counts: the server counts
  // in memory, then asks submission_refusal itself.
  virtual SubmissionUses count_submission(const std::string& addressWho, int64_t addressLimit,
                                          const std::string& keyWho, const std::string& name,
                                          const std::string& keyHash, int64_t nowMs, int64_t windowMs) {
    SubmissionUses u;
    u.shared = count_use(addressWho, nowMs, windowMs, u.addressWindowStartMs, u.addressUses);
    if (!u.shared) return u;
    if (u.addressUses <= addressLimit) count_use(keyWho, nowMs, windowMs, u.keyWindowStartMs, u.keyUses);
    u.refusal = submission_refusal(name, keyHash);
    return u;
  }

  // Applies one moderator's action and records it in the moderation log, in
  // one transaction. "" when done, else why nothing was done (no such run,
  // no such player, a name held by another key...).
  virtual std::string moderate(const Moderation& action) = 0;

  // The newest `limit` entries of the moderation log, newest first.
  virtual std::vector<ModerationEntry> moderation_log(int64_t limit) = 0;

  // Runs of one status submitted in [fromMs, toMs), oldest first.
  virtual std::vector<RunRecord> runs_with_status(const std::string& status, int64_t fromMs, int64_t toMs,
                                                  int64_t limit) = 0;

  // Drops the replays of finished runs outside each past board's top
  // `keepTop`: daily boards of days before `beforeDay`, and open-board runs
  // submitted before `beforeMs` outside the open board's top. Their rows stay
  // (GET .../replay answers 410). Logged as the moderation `entry` says, in
  // the same transaction. Returns how many replays went.
  virtual int64_t prune_replays(const std::string& beforeDay, int64_t beforeMs, int64_t keepTop,
                                const ModerationEntry& entry) = 0;

  // Puts finished runs (verified or rejected, replay kept) of a daily board's
  // `day`, or of the open board when `day` is "", and of `gameVersion` when
  // not "", in the queue of runs to play again; logged as `entry` says.
  // Returns how many. They keep their status meanwhile; a verifier takes them
  // only when no pending run waits (take_reverify) and pending_count leaves
  // them out.
  virtual int64_t queue_reverify(const std::string& board, const std::string& day, const std::string& gameVersion,
                                 int64_t nowMs, const ModerationEntry& entry) = 0;

  // As take_pending, for the queue of runs to play again.
  virtual bool take_reverify(const std::string& owner, int64_t nowMs, int64_t leaseMs, ClaimedRun& out) = 0;

  // The new verdict of a run played again, and its player's best on its
  // board made again from it (in one transaction). False when the claim was
  // lost; a run hidden meanwhile only leaves the queue.
  virtual bool finish_reverify(const std::string& id, const std::string& owner, bool verified,
                               const std::string& reason, uint32_t ticks, double distance, int64_t nowMs) = 0;

  // Every migration this database has had, by number.
  virtual std::vector<AppliedMigration> applied_migrations() = 0;

  // A copy of the whole database in `file`, consistent, taken while servers
  // write (SQLite's online backup). "" when done, else why not (PostgreSQL:
  // its own tools do it, the README's recipe).
  virtual std::string backup_to(const std::string& file) = 0;
};

// "postgresql://..." or "postgres://..." opens the PostgreSQL engine; anything
// else is a SQLite file's path (its folder must exist). Runs the migrations.
// Null with `error` set when the database cannot be opened or migrated.
std::unique_ptr<BoardStorage> open_board_storage(const std::string& url, std::string& error);

// For the admin commands, run beside serving processes: opens without
// migrating and without freeing any claim, and refuses a database whose schema
// is not this program's newest (a server of this version migrates it).
std::unique_ptr<BoardStorage> open_board_storage_as_is(const std::string& url, std::string& error);

// The engines, for open_board_storage and for tests that name one.
std::unique_ptr<BoardStorage> open_sqlite_storage(const std::string& path, std::string& error);
// Defined by the PostgreSQL engine when it is built (OSTREL_BOARD_POSTGRESQL);
// without it open_board_storage answers that this build has no PostgreSQL.
std::unique_ptr<BoardStorage> open_postgresql_storage(const std::string& url, std::string& error);
std::unique_ptr<BoardStorage> open_sqlite_storage_as_is(const std::string& path, std::string& error);
std::unique_ptr<BoardStorage> open_postgresql_storage_as_is(const std::string& url, std::string& error);
