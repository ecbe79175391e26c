// The command line: which way the game runs. No arguments: the player plays.
//   --replay FILE | --verify-replay FILE | --timedemo FILE
//                                 watch, re-simulate or time a saved run
//   --autopilot [--person]        the game plays itself in the window
//   --autopilot-report N [--first-seed S] [--person] [--max-seconds T] [--save-best FILE]
//                                 N runs with no window, then a report
#pragma once

#include <cstdint>
#include <string>

enum class GameMode { Play, Replay, VerifyReplay, Timedemo };

struct CommandLine {
  GameMode mode;           // Play unless a replay mode is given
  const char* replayPath;  // the replay mode's file, as given (relative to the starting folder)
  bool autopilot;          // play itself in the window
  bool report;             // --autopilot-report
  int32_t runs;            // N of --autopilot-report
  uint32_t firstSeed;      // 1 unless given
  bool person;             // the autopilot limited like a person
  float maxSeconds;        // game seconds a report run lasts at most; 120 unless given
  const char* saveBest;    // --save-best: where the report's longest run goes as a replay; null: nowhere
};

// Fills `line` from the arguments; on a mistake returns false with a one-line
// message (the caller prints it and COMMAND_LINE_USAGE, and exits with 2).
bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& error);

extern const char* const COMMAND_LINE_USAGE;
