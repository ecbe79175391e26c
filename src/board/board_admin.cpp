/*
 * Turns an admin command line into options and positional words, checks every usage rule before
 * the database is opened, then opens the storage and runs the command. The listing commands print
 * rows. backup, export, reverify and prune call their own storage entries. The six moderation
 * commands become one Moderation passed to storage->moderate. A usage fault returns 2 through
 * usage(). A storage refusal or a StorageError thrown by any storage call prints to stderr and
 * returns 1.
 */
#include "board/board_admin.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "board/board_export.h"
#include "board/run_rules.h"
#include "board/storage.h"
#include "board/verifier.h"
#include "game/daily_level.h"

const char BOARD_ADMIN_USAGE[] =
    "usage: ostrel-board admin [--database PATH|URL] [--by NAME] [--reason TEXT] COMMAND\n"
    "  hide-run ID               take a run off every board; its replay is no longer served\n"
    "  show-run ID               put a hidden run back as it was\n"
    "  ban-player NAME           hide every run of the key holding NAME and refuse its submissions\n"
    "  unban-player NAME         lift the ban and show the runs it hid\n"
    "  rename-player NAME NEW    the key keeps its runs under NEW; NAME may no longer be used\n"
    "  free-name NAME            release NAME for anyone; its runs are hidden\n"
    "  log [--limit N]           the moderation log, newest first (50)\n"
    "  pending                   the runs waiting for a verifier\n"
    "  rejected [--day DAY]      the refused runs (submitted on DAY, UTC) and why\n"
    "  backup FILE               a consistent copy of a SQLite board, taken while it serves\n"
    "  export --day DAY FILE     the day's verified runs as a tar: runs.jsonl and ID.replay each\n"
    "  reverify (--day DAY | --board open) [--version V]\n"
    "                            play a board's finished runs again (after a fix of the game),\n"
    "                            behind new runs; boards follow the new verdicts\n"
    "  prune --older-than DAYS --keep-top N\n"
    "                            drop the replays outside each past board's top N (rows stay)\n"
    "  migrations                the schema's numbered steps this database has had and when each ran\n"
    "--reason is required for hide-run, ban-player, rename-player and free-name;\n"
    "--by defaults to $USER. The database is the servers' (board-data/board.sqlite).\n";

namespace {

// Prints the error line and then the whole usage text to stderr. The 2 keeps usage faults apart
// from the 1 returned when the database fails or refuses.
int usage(const std::string& error) {
  fprintf(stderr, "ostrel-board admin: %s\n%s", error.c_str(), BOARD_ADMIN_USAGE);
  return 2;
}

// Names of the changing commands and how many arguments each takes.
const std::map<std::string, int>& moderation_commands() {
  // Counts leave out the command word: "rename-player ana bob" gives args {ana, bob}, size 2. Any
  // command missing here is checked against 0 arguments, except backup and export, which check
  // their own count.
  static const std::map<std::string, int> commands = {{"hide-run", 1},     {"show-run", 1},      {"ban-player", 1},
                                                      {"unban-player", 1}, {"rename-player", 2}, {"free-name", 1}};
  return commands;
}

bool needs_reason(const std::string& command) {
  return command == "hide-run" || command == "ban-player" || command == "rename-player" || command == "free-name";
}

// With reasons true the line ends with why the run was refused; otherwise it ends with how long
// the run has waited, in whole seconds truncated toward zero: a run submitted 2500 ms before nowMs
// prints "waiting 2s".
void print_runs(FILE* out, const std::vector<RunRecord>& runs, int64_t nowMs, bool reasons) {
  for (const RunRecord& r : runs) {
    std::string where = r.board == "daily" ? "daily " + r.day : "open";
    if (reasons)
      fprintf(out, "%s  %s  %-16s %-17s %s\n", r.id.c_str(), utc_text(r.submittedMs, "%Y-%m-%d %H:%M:%S").c_str(), r.player.c_str(),
              where.c_str(), r.reason.c_str());
    else
      fprintf(out, "%s  %s  %-16s %-17s waiting %llds\n", r.id.c_str(), utc_text(r.submittedMs, "%Y-%m-%d %H:%M:%S").c_str(),
              r.player.c_str(), where.c_str(), (long long)((nowMs - r.submittedMs) / 1000));
  }
}

}  // namespace

int board_admin_main(int argc, char** argv, FILE* out) {
  std::string database = "board-data/board.sqlite", by, reason, day, boardName, version;
  bool hasReason = false;
  int64_t limit = 50, olderThan = -1, keepTop = -1;
  std::vector<std::string> words;
  // An argument starting with "--" takes the next argument as its value, even one that itself
  // starts with "--". Every other argument is a positional word, so options and words may come in
  // any order.
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      fputs(BOARD_ADMIN_USAGE, out);
      return 0;
    }
    if (arg.rfind("--", 0) != 0) {
      words.push_back(arg);
      continue;
    }
    // An unknown option given last is also reported here, because the missing value is checked
    // before the name.
    if (i + 1 >= argc) return usage(arg + " needs a value (or is unknown)");
    std::string value = argv[++i];
    if (arg == "--database")
      database = value;
    else if (arg == "--by")
      by = value;
    else if (arg == "--reason")
      reason = value, hasReason = true;
    else if (arg == "--day")
      day = value;
    else if (arg == "--board")
      boardName = value;
    else if (arg == "--version")
      version = value;
    else if (arg == "--limit" || arg == "--older-than" || arg == "--keep-top") {
      char* end = nullptr;
      long long n = strtoll(value.c_str(), &end, 10);
      // *end refuses trailing text such as "10x". --limit must be at least 1 and the other two at
      // least 0; prune later demands --older-than of 1 or more.
      if (value.empty() || *end || n < (arg == "--limit" ? 1 : 0)) return usage("bad value for " + arg + ": " + value);
      (arg == "--limit" ? limit : arg == "--older-than" ? olderThan : keepTop) = n;
    } else
      return usage("unknown option " + arg);
  }
  if (words.empty()) return usage("which command?");
  std::string command = words[0];
  std::vector<std::string> args(words.begin() + 1, words.end());
  auto changing = moderation_commands().find(command);
  bool listing = command == "log" || command == "pending" || command == "rejected" || command == "prune" ||
                 command == "reverify" || command == "migrations";
  // Exactly one of --day and --board open is allowed. day.empty() equals (boardName != "open")
  // when both are given or neither: with neither, true == true and the command is refused.
  if (command == "reverify" && day.empty() == (boardName != "open"))
    return usage("reverify takes --day DAY (a daily board) or --board open");
  // backup and export count their one argument here, since wanted is 0 for them. Setting listing
  // lets them pass the unknown-command check. An existing path is refused before anything is
  // opened.
  if (command == "backup" || command == "export") {
    if (words.size() != 2) return usage(command + " takes 1 argument(s)");
    if (command == "export" && day.empty()) return usage("export needs --day DAY");
    if (access(words[1].c_str(), F_OK) == 0) return usage(words[1] + " exists: a backup never overwrites a file");
    listing = true;
  }
  if (command == "prune" && (olderThan < 1 || keepTop < 0))
    return usage("prune needs --older-than DAYS (1 or more) and --keep-top N");
  if (changing == moderation_commands().end() && !listing) return usage("unknown command " + command);
  // Listing commands want 0 arguments, so "log extra" is refused.
  size_t wanted = changing != moderation_commands().end() ? size_t(changing->second) : 0;
  if (command != "backup" && command != "export" && args.size() != wanted)
    return usage(command + " takes " + std::to_string(wanted) + " argument(s)");
  // An explicit --reason "" is refused just like a missing one.
  if (needs_reason(command) && (!hasReason || reason.empty())) return usage(command + " needs --reason TEXT");
  Day parsedDay;
  // The day is parsed only to check its form; the code below passes the text on.
  if (!day.empty() && !parse_day(day.c_str(), parsedDay)) return usage("a day is YYYY-MM-DD");
  if (command == "rename-player") {
    std::string why;
    if (!valid_player_name(args[1], why)) return usage("the new name: " + why);
  }
  // getenv is called again after the checks; an unset or empty USER gives "unknown".
  if (by.empty()) by = getenv("USER") && *getenv("USER") ? getenv("USER") : "unknown";

  std::string error;
  std::unique_ptr<BoardStorage> storage = open_board_storage_as_is(database, error);
  if (!storage) {
    fprintf(stderr, "ostrel-board admin: %s\n", error.c_str());
    return 1;
  }
  // One timestamp serves the whole command: log entries, waiting times and the prune cutoff all
  // agree.
  int64_t now = system_now_ms();
  try {
    if (command == "log") {
      for (const ModerationEntry& e : storage->moderation_log(limit))
        fprintf(out, "%s  %-12s %-14s %s  (%s)\n", utc_text(e.atMs, "%Y-%m-%d %H:%M:%S").c_str(), e.by.c_str(), e.action.c_str(),
                e.target.c_str(), e.reason.c_str());
      return 0;
    }
    if (command == "pending") {
      // At most 100000 rows are fetched, and the printed count is of the rows fetched.
      std::vector<RunRecord> runs = storage->runs_with_status("pending", 0, INT64_MAX, 100000);
      print_runs(out, runs, now, false);
      fprintf(out, "%zu waiting\n", runs.size());
      return 0;
    }
    if (command == "rejected") {
      // With --day the window is [start of DAY, start + DAY_MS), by submission time; without it
      // the window covers all time.
      int64_t from = day.empty() ? 0 : day_start_ms(day), to = day.empty() ? INT64_MAX : from + DAY_MS;
      std::vector<RunRecord> runs = storage->runs_with_status("rejected", from, to, 100000);
      print_runs(out, runs, now, true);
      fprintf(out, "%zu rejected\n", runs.size());
      return 0;
    }
    if (command == "migrations") {
      // A SQLite server of an earlier version noted no time (storage.h).
      for (const AppliedMigration& m : storage->applied_migrations())
        fprintf(out, "%3lld  %-19s  %s\n", (long long)m.number,
                m.appliedMs ? utc_text(m.appliedMs, "%Y-%m-%d %H:%M:%S").c_str() : "unknown", m.name.c_str());
      return 0;
    }
    if (command == "backup") {
      std::string why = storage->backup_to(args[0]);
      if (!why.empty()) {
        fprintf(stderr, "ostrel-board admin: backup: %s\n", why.c_str());
        return 1;
      }
      fprintf(out, "backed up to %s\n", args[0].c_str());
      return 0;
    }
    if (command == "export") {
      int64_t runs = 0;
      std::string why = export_day(*storage, day, args[0], runs);
      if (!why.empty()) {
        fprintf(stderr, "ostrel-board admin: export: %s\n", why.c_str());
        return 1;
      }
      fprintf(out, "%lld runs of %s in %s\n", (long long)runs, day.c_str(), args[0].c_str());
      return 0;
    }
    if (command == "reverify") {
      std::string target =
          (day.empty() ? std::string("open board") : "daily " + day) + (version.empty() ? "" : ", version " + version);
      // The log entry goes to storage with the queueing; the reason is optional and defaults to
      // "played again".
      ModerationEntry entry = {now, by, "reverify", target, reason.empty() ? "played again" : reason};
      int64_t queued = storage->queue_reverify(day.empty() ? "open" : "daily", day, version, now, entry);
      fprintf(out, "%lld runs of the %s queued to be played again\n", (long long)queued, target.c_str());
      return 0;
    }
    if (command == "prune") {
      // Whole days only: a day's board is past once the day is olderThan days behind today.
      std::string beforeDay = utc_text(now - olderThan * DAY_MS, "%Y-%m-%d");
      ModerationEntry entry = {now, by, "prune",
                               "older than " + std::to_string(olderThan) + " days, top " + std::to_string(keepTop),
                               reason.empty() ? "pruned" : reason};
      int64_t dropped = storage->prune_replays(beforeDay, now - olderThan * DAY_MS, keepTop, entry);
      fprintf(out, "%lld replays dropped (days before %s, open-board runs sent before then)\n", (long long)dropped,
              beforeDay.c_str());
      return 0;
    }
    // Only the six moderation commands reach this point, since every other accepted command has
    // returned above. newName is filled only for rename-player.
    Moderation m;
    m.action = command;
    m.target = args[0];
    m.newName = args.size() > 1 ? args[1] : "";
    m.by = by;
    m.reason = reason;
    m.nowMs = now;
    // An empty string means done; anything else is the storage's reason for refusing, and exits
    // with 1.
    std::string why = storage->moderate(m);
    if (!why.empty()) {
      fprintf(stderr, "ostrel-board admin: %s: %s\n", command.c_str(), why.c_str());
      return 1;
    }
    fprintf(out, "%s %s%s: done, in the moderation log\n", command.c_str(), m.target.c_str(),
            m.newName.empty() ? "" : (" -> " + m.newName).c_str());
    return 0;
  } catch (const StorageError& e) {
    fprintf(stderr, "ostrel-board admin: %s\n", e.what());
    return 1;
  }
}
