#include "app/command_line.h"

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
