// The command line: which way the game runs. No arguments: the player plays.
//   --autopilot [--person]        the game plays itself in the window
//   --autopilot-report N [--first-seed S] [--person] [--max-seconds T]
//                                 N runs with no window, then a report
#pragma once

#include <cstdint>
#include <string>

struct CommandLine {
  bool autopilot;      // play itself in the window
  bool report;         // --autopilot-report
  int32_t runs;        // N of --autopilot-report
  uint32_t firstSeed;  // 1 unless given
  bool person;         // the autopilot limited like a person
  float maxSeconds;    // game seconds a report run lasts at most; 120 unless given
};

// Fills `line` from the arguments; on a mistake returns false with a message.
bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& error);

extern const char* const COMMAND_LINE_USAGE;
