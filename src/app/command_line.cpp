/*
 * Turns argv into a CommandLine through the COMMAND_LINE_OPTIONS table. Each word is matched
 * exactly by name, with -h read as --help, and its argument is taken from the next word; the row's
 * setter checks that argument and stores it through CommandLineReading. When every word has been
 * read, COMBINATION_MISTAKES rejects options that conflict, and the first match gives the message.
 * --help and --version stop the reading at once, which skips the combination checks. The stored
 * strings point into argv rather than copying it, and command_line_help prints the same table, so
 * parsing and help stay in step.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "game/daily_level.h"

const char* const COMMAND_LINE_USAGE =
    "usage: ostrel [--autopilot [--person] [--stick]] [--daily [YYYY-MM-DD]] [--board URL]\n"
    "       ostrel --replay FILE | --verify-replay FILE | --timedemo FILE | --watch URL\n"
    "       ostrel --daily-state YYYY-MM-DD\n"
    "       ostrel --autopilot-report N [--first-seed S] [--person] [--stick] [--max-seconds T] [--save-best FILE]\n";

// The line as the words fill it, and what the checks after the last word need.
struct CommandLineReading {
  // The caller's line, filled in place.
  CommandLine& line;
  bool seedGiven = false;  // --first-seed
  bool capGiven = false;   // --max-seconds
  bool done = false;       // --help or --version: the words after it are not read
};

namespace {

// Rejects null, empty, trailing characters, overflow (errno set by strtoll) and out-of-range
// values: with 1..10, "12x" fails at *end and "11" fails the range. strtoll accepts leading spaces
// and a sign, so "+5" passes.
bool whole_number(const char* text, long long low, long long high, long long& value) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  value = strtoll(text, &end, 10);
  return errno == 0 && *end == 0 && value >= low && value <= high;
}

// Lets a setter store its message and return false in one statement.
bool fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// One way of running at a time: the replay modes and --watch.
bool take_mode(CommandLine& line, GameMode mode, std::string& error) {
  // The mode starts as Play, so a second mode option fails even when it repeats the first, as in
  // --replay a --replay b.
  if (line.mode != GameMode::Play) return fail(error, "only one of --replay, --verify-replay, --timedemo and --watch");
  line.mode = mode;
  return true;
}

// The replay modes claim the mode before checking for the file, while --watch checks its URL
// first; a missing argument and a second mode therefore report different messages depending on the
// option.
bool set_replay_mode(const char* option, GameMode mode, const char* file, CommandLineReading& r, std::string& error) {
  if (!take_mode(r.line, mode, error)) return false;
  if (!file) return fail(error, std::string(option) + " needs a replay file: ostrel " + option + " FILE");
  r.line.replayPath = file;
  return true;
}

bool set_replay(const char* file, CommandLineReading& r, std::string& error) {
  return set_replay_mode("--replay", GameMode::Replay, file, r, error);
}

bool set_verify_replay(const char* file, CommandLineReading& r, std::string& error) {
  return set_replay_mode("--verify-replay", GameMode::VerifyReplay, file, r, error);
}

bool set_timedemo(const char* file, CommandLineReading& r, std::string& error) {
  return set_replay_mode("--timedemo", GameMode::Timedemo, file, r, error);
}

bool set_watch(const char* url, CommandLineReading& r, std::string& error) {
  if (!url) return fail(error, "--watch needs a board run's address");
  if (!take_mode(r.line, GameMode::Watch, error)) return false;
  r.line.watchUrl = url;
  return true;
}

// daily is set before the day is checked; dailyDay stays null when no day is given, and the parsed
// value is thrown away and parsed again at start-up.
bool set_daily(const char* day, CommandLineReading& r, std::string& error) {
  r.line.daily = true;
  Day parsed;
  if (day && !parse_day(day, parsed)) return fail(error, std::string("--daily needs a day as YYYY-MM-DD: ") + day);
  if (day) r.line.dailyDay = day;
  return true;
}

// Unlike --daily, the day is required here.
bool set_daily_state(const char* day, CommandLineReading& r, std::string& error) {
  Day parsed;
  if (!day || !parse_day(day, parsed)) return fail(error, "--daily-state needs a day as YYYY-MM-DD");
  r.line.dailyState = day;
  return true;
}

bool set_board(const char* url, CommandLineReading& r, std::string& error) {
  if (!url) return fail(error, "--board needs the board's address: ostrel --board http://HOST:PORT");
  r.line.board = url;
  return true;
}

bool set_save_best(const char* file, CommandLineReading& r, std::string& error) {
  if (!file) return fail(error, "--save-best needs a file name");
  r.line.saveBest = file;
  return true;
}

// These take no argument; each assignment evaluates to true, so the setter always succeeds.
bool set_autopilot(const char*, CommandLineReading& r, std::string&) { return r.line.autopilot = true; }
bool set_person(const char*, CommandLineReading& r, std::string&) { return r.line.person = true; }
bool set_stick(const char*, CommandLineReading& r, std::string&) { return r.line.stick = true; }

// The upper bound keeps the count within int32_t.
bool set_report(const char* count, CommandLineReading& r, std::string& error) {
  long long runs = 0;
  if (!whole_number(count, 1, 1000000, runs))
    return fail(error, "--autopilot-report needs a run count from 1 to 1000000");
  r.line.report = true;
  r.line.runs = int32_t(runs);
  return true;
}

// 4294967295 is the largest uint32_t, so the cast loses nothing.
bool set_first_seed(const char* seed, CommandLineReading& r, std::string& error) {
  long long value = 0;
  if (!whole_number(seed, 0, 4294967295ll, value))
    return fail(error, "--first-seed needs a whole number from 0 to 4294967295");
  r.line.firstSeed = uint32_t(value);
  r.seedGiven = true;
  return true;
}

// The negated test also rejects NaN; "0" and "2x" fail, while "1e3" gives 1000 seconds.
bool set_max_seconds(const char* text, CommandLineReading& r, std::string& error) {
  char* end = nullptr;
  double seconds = text ? strtod(text, &end) : NAN;
  if (!text || *end != 0 || !(seconds > 0 && seconds <= 1e6))
    return fail(error, "--max-seconds needs a number of seconds above 0");
  r.line.maxSeconds = float(seconds);
  r.capGiven = true;
  return true;
}

// done makes the parser return at once, so the words that follow are never read or checked.
bool set_help(const char*, CommandLineReading& r, std::string&) { return r.done = r.line.help = true; }
bool set_version(const char*, CommandLineReading& r, std::string&) { return r.done = r.line.version = true; }

// What the options mean together, checked in this order once every word is
// read: the first that holds is the mistake.
const struct {
  // holds tests the finished reading: --daily --replay f matches the third row and fails with that
  // row's message, and --autopilot --autopilot-report 5 stops at the first row.
  bool (*holds)(const CommandLineReading& r);
  const char* error;
} COMBINATION_MISTAKES[] = {
    {[](const CommandLineReading& r) { return r.line.autopilot && r.line.report; },
     "--autopilot and --autopilot-report exclude each other"},
    {[](const CommandLineReading& r) { return r.line.mode != GameMode::Play && (r.line.autopilot || r.line.report); },
     "a replay mode and the autopilot exclude each other"},
    {[](const CommandLineReading& r) { return r.line.daily && (r.line.mode != GameMode::Play || r.line.report); },
     "--daily belongs to playing in the window"},
    {[](const CommandLineReading& r) { return (r.seedGiven || r.capGiven || r.line.saveBest) && !r.line.report; },
     "--first-seed, --max-seconds and --save-best belong to --autopilot-report"},
    {[](const CommandLineReading& r) { return r.line.person && !r.line.autopilot && !r.line.report; },
     "--person belongs to --autopilot or --autopilot-report"},
    {[](const CommandLineReading& r) { return r.line.stick && !r.line.autopilot && !r.line.report; },
     "--stick belongs to --autopilot or --autopilot-report"},
};

}  // namespace

// The row order is the help order. Only --daily has a bracketed argument that may be left out;
// every other argument is required.
const CommandLineOption COMMAND_LINE_OPTIONS[] = {
    {"--daily", "[YYYY-MM-DD]", set_daily,
     "play that day's level (no day: today's, the board's day when there is one)"},
    {"--board", "URL", set_board, "send runs to this board (else OSTREL_BOARD, else board.txt in the player's folder)"},
    {"--watch", "URL", set_watch, "download a board's run (its page, /api/runs/ID or its /replay) and watch it"},
    {"--replay", "FILE", set_replay, "watch a saved run"},
    {"--verify-replay", "FILE", set_verify_replay,
     "play a saved run again with no window and check it ends as recorded"},
    {"--timedemo", "FILE", set_timedemo, "play a saved run as fast as the machine draws it, then print the timing"},
    {"--autopilot", "", set_autopilot, "the game plays itself in the window"},
    {"--autopilot-report", "N", set_report, "the game plays itself N runs with no window, then prints a report"},
    {"--first-seed", "S", set_first_seed, "the report's first level (1 unless given)"},
    {"--max-seconds", "T", set_max_seconds, "the most game seconds a report's run lasts (120 unless given)"},
    {"--save-best", "FILE", set_save_best, "where the report's longest run is saved as a replay"},
    {"--person", "", set_person, "the autopilot limited as a person is (reaction time, aim)"},
    {"--stick", "", set_stick, "the autopilot aims with a controller's stick instead of the mouse"},
    {"--daily-state", "YYYY-MM-DD", set_daily_state,
     "print that day's generator state, \"YYYY-MM-DD 0x%08x\", with no window"},
    {"--help", "", set_help, "print this and end (also -h)"},
    {"--version", "", set_version, "print the game's version, the one its replays record, and end"},
};
// Counts the table's rows.
const size_t COMMAND_LINE_OPTION_COUNT = sizeof COMMAND_LINE_OPTIONS / sizeof COMMAND_LINE_OPTIONS[0];

// Each left column is padded to at least 34 characters and always gets two spaces more than its
// text, so "  --daily [YYYY-MM-DD]" (22 characters) is padded to 34.
std::string command_line_help() {
  std::string text = COMMAND_LINE_USAGE;
  text += "\noptions:\n";
  for (size_t i = 0; i < COMMAND_LINE_OPTION_COUNT; i++) {
    const CommandLineOption& o = COMMAND_LINE_OPTIONS[i];
    std::string left = std::string("  ") + o.name + (o.argument[0] ? " " : "") + o.argument;
    left.resize(std::max<size_t>(left.size() + 2, 34), ' ');
    text += left + o.meaning + "\n";
  }
  return text;
}

// Linear search by exact name, so an abbreviation such as --dail is unknown.
static const CommandLineOption* option_named(const char* name) {
  for (const CommandLineOption& o : COMMAND_LINE_OPTIONS)
    if (strcmp(name, o.name) == 0) return &o;
  return nullptr;
}

// The line is reset to its defaults first (mode Play, first seed 1, 120 seconds), so nothing from
// an earlier call remains.
bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& error) {
  line = {};
  line.mode = GameMode::Play;
  line.firstSeed = 1;
  line.maxSeconds = 120;
  CommandLineReading reading{line};
  for (int i = 1; i < argc; i++) {
    const char* arg = strcmp(argv[i], "-h") == 0 ? "--help" : argv[i];
    const CommandLineOption* option = option_named(arg);
    if (!option) return fail(error, std::string("unknown argument: ") + arg + " (ostrel --help lists the options)");
    // The option's argument is the next word, if it takes one; one that may
    // be left out is, unless the next word is an option.
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    const char* argument = nullptr;
    // A required argument takes the next word even if it starts with a dash: --board --daily sets
    // the board to "--daily" and skips it. At the last word, next is null, and the setter reports
    // the missing argument.
    if (option->argument[0] == '[')
      argument = next && next[0] != '-' ? next : nullptr;
    else if (option->argument[0])
      argument = next;
    if (!option->set(argument, reading, error)) return false;
    if (reading.done) return true;
    // The argument is skipped only when it was taken; an omitted --daily day leaves the next word
    // to be read as an option.
    if (argument) i++;
  }
  for (const auto& mistake : COMBINATION_MISTAKES)
    if (mistake.holds(reading)) return fail(error, mistake.error);
  return true;
}
