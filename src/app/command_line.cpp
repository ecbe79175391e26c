#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/daily_level.h"

const char* const COMMAND_LINE_USAGE =
    "usage: ostrel [--autopilot [--person] [--stick]] [--daily [YYYY-MM-DD]] [--board URL]\n"
    "       ostrel --replay FILE | --verify-replay FILE | --timedemo FILE | --watch URL\n"
    "       ostrel --daily-state YYYY-MM-DD\n"
    "       ostrel --autopilot-report N [--first-seed S] [--person] [--stick] [--max-seconds T] [--save-best FILE]\n";

const CommandLineOption COMMAND_LINE_OPTIONS[] = {
    {"--daily", "[YYYY-MM-DD]", "play that day's level (no day: today's, the board's day when there is one)"},
    {"--board", "URL", "send runs to this board (else OSTREL_BOARD, else board.txt in the player's folder)"},
    {"--watch", "URL", "download a board's run (its page, /api/runs/ID or its /replay) and watch it"},
    {"--replay", "FILE", "watch a saved run"},
    {"--verify-replay", "FILE", "play a saved run again with no window and check it ends as recorded"},
    {"--timedemo", "FILE", "play a saved run as fast as the machine draws it, then print the timing"},
    {"--autopilot", "", "the game plays itself in the window"},
    {"--autopilot-report", "N", "the game plays itself N runs with no window, then prints a report"},
    {"--first-seed", "S", "the report's first level (1 unless given)"},
    {"--max-seconds", "T", "the most game seconds a report's run lasts (120 unless given)"},
    {"--save-best", "FILE", "where the report's longest run is saved as a replay"},
    {"--person", "", "the autopilot limited as a person is (reaction time, aim)"},
    {"--stick", "", "the autopilot aims with a controller's stick instead of the mouse"},
    {"--daily-state", "YYYY-MM-DD", "print that day's generator state, \"YYYY-MM-DD 0x%08x\", with no window"},
    {"--help", "", "print this and end (also -h)"},
    {"--version", "", "print the game's version, the one its replays record, and end"},
};
const size_t COMMAND_LINE_OPTION_COUNT = sizeof COMMAND_LINE_OPTIONS / sizeof COMMAND_LINE_OPTIONS[0];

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

static bool known_option(const char* arg) {
  for (size_t i = 0; i < COMMAND_LINE_OPTION_COUNT; i++)
    if (strcmp(arg, COMMAND_LINE_OPTIONS[i].name) == 0) return true;
  return false;
}

static bool whole_number(const char* text, long long low, long long high, long long& value) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  value = strtoll(text, &end, 10);
  return errno == 0 && *end == 0 && value >= low && value <= high;
}

bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& error) {
  static const struct {
    const char* option;
    GameMode mode;
  } replayModes[] = {
      {"--replay", GameMode::Replay}, {"--verify-replay", GameMode::VerifyReplay}, {"--timedemo", GameMode::Timedemo}};
  line = {};
  line.mode = GameMode::Play;
  line.firstSeed = 1;
  line.maxSeconds = 120;
  bool seedGiven = false, capGiven = false;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    long long number = 0;
    const char* replayOption = nullptr;
    if (strcmp(arg, "-h") == 0) arg = "--help";
    if (!known_option(arg)) {
      error = std::string("unknown argument: ") + arg + " (ostrel --help lists the options)";
      return false;
    }
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "--version") == 0) {
      (arg[2] == 'h' ? line.help : line.version) = true;
      return true;
    }
    for (const auto& option : replayModes)
      if (strcmp(arg, option.option) == 0) {
        replayOption = option.option;
        if (line.mode != GameMode::Play) {
          error = "only one of --replay, --verify-replay, --timedemo and --watch";
          return false;
        }
        line.mode = option.mode;
      }
    if (replayOption) {
      if (!value) {
        error = std::string(replayOption) + " needs a replay file: ostrel " + replayOption + " FILE";
        return false;
      }
      line.replayPath = value;
      i++;
    } else if (strcmp(arg, "--save-best") == 0) {
      if (!value) {
        error = "--save-best needs a file name";
        return false;
      }
      line.saveBest = value;
      i++;
    } else if (strcmp(arg, "--daily") == 0) {
      line.daily = true;
      Day day;
      if (value && value[0] != '-') {
        if (!parse_day(value, day)) {
          error = std::string("--daily needs a day as YYYY-MM-DD: ") + value;
          return false;
        }
        line.dailyDay = value;
        i++;
      }
    } else if (strcmp(arg, "--daily-state") == 0) {
      Day day;
      if (!value || !parse_day(value, day)) {
        error = "--daily-state needs a day as YYYY-MM-DD";
        return false;
      }
      line.dailyState = value;
      i++;
    } else if (strcmp(arg, "--board") == 0) {
      if (!value) {
        error = "--board needs the board's address: ostrel --board http://HOST:PORT";
        return false;
      }
      line.board = value;
      i++;
    } else if (strcmp(arg, "--watch") == 0) {
      if (!value) {
        error = "--watch needs a board run's address";
        return false;
      }
      if (line.mode != GameMode::Play) {
        error = "only one of --replay, --verify-replay, --timedemo and --watch";
        return false;
      }
      line.mode = GameMode::Watch;
      line.watchUrl = value;
      i++;
    } else if (strcmp(arg, "--autopilot") == 0) {
      line.autopilot = true;
    } else if (strcmp(arg, "--person") == 0) {
      line.person = true;
    } else if (strcmp(arg, "--stick") == 0) {
      line.stick = true;
    } else if (strcmp(arg, "--autopilot-report") == 0) {
      if (!whole_number(value, 1, 1000000, number)) {
        error = "--autopilot-report needs a run count from 1 to 1000000";
        return false;
      }
      line.report = true;
      line.runs = int32_t(number);
      i++;
    } else if (strcmp(arg, "--first-seed") == 0) {
      if (!whole_number(value, 0, 4294967295ll, number)) {
        error = "--first-seed needs a whole number from 0 to 4294967295";
        return false;
      }
      line.firstSeed = uint32_t(number);
      seedGiven = true;
      i++;
    } else if (strcmp(arg, "--max-seconds") == 0) {
      char* end = nullptr;
      double seconds = value ? strtod(value, &end) : NAN;
      if (!value || *end != 0 || !(seconds > 0 && seconds <= 1e6)) {
        error = "--max-seconds needs a number of seconds above 0";
        return false;
      }
      line.maxSeconds = float(seconds);
      capGiven = true;
      i++;
    } else {
      error = std::string("unknown argument: ") + arg;
      return false;
    }
  }
  if (line.autopilot && line.report) {
    error = "--autopilot and --autopilot-report exclude each other";
    return false;
  }
  if (line.mode != GameMode::Play && (line.autopilot || line.report)) {
    error = "a replay mode and the autopilot exclude each other";
    return false;
  }
  if (line.daily && (line.mode != GameMode::Play || line.report)) {
    error = "--daily belongs to playing in the window";
    return false;
  }
  if ((seedGiven || capGiven || line.saveBest) && !line.report) {
    error = "--first-seed, --max-seconds and --save-best belong to --autopilot-report";
    return false;
  }
  if (line.person && !line.autopilot && !line.report) {
    error = "--person belongs to --autopilot or --autopilot-report";
    return false;
  }
  if (line.stick && !line.autopilot && !line.report) {
    error = "--stick belongs to --autopilot or --autopilot-report";
    return false;
  }
  return true;
}
