// The command line: which way the game runs. No arguments: the player plays.
//   --replay FILE | --verify-replay FILE | --timedemo FILE
//                                 watch, re-simulate or time a saved run
//   --autopilot [--person] [--stick]  the game plays itself in the window
//   --autopilot-report N [--first-seed S] [--person] [--stick] [--max-seconds T] [--save-best FILE]
//                                 (--stick: it aims with a controller stick instead of the mouse)
//                                 N runs with no window, then a report
//   --daily [YYYY-MM-DD]          the runs are on that day's level (today's, UTC or the board's, when no day is given)
//   --board URL                   the board runs are sent to (else OSTREL_BOARD, else board.txt in the player's folder)
//   --watch URL                   downloads a board's run (its page, /api/runs/ID or its /replay) and watches it
//   --daily-state YYYY-MM-DD      prints that day's generator state, "YYYY-MM-DD 0x%08x", with no window
//   --help, --version             print the usage with every option, or the game version a replay records, and end
// COMMAND_LINE_OPTIONS is the table of every option, a row each: its name,
// its argument, what it sets and its help line. The parser reads the words
// through it (refusing one that is not in it) and --help prints it.
#pragma once

#include <cstdint>
#include <string>

enum class GameMode { Play, Replay, VerifyReplay, Timedemo, Watch };

struct CommandLine {
  GameMode mode;           // Play unless a replay mode is given
  const char* replayPath;  // the replay mode's file, as given (relative to the starting folder)
  bool autopilot;          // play itself in the window
  bool report;             // --autopilot-report
  int32_t runs;            // N of --autopilot-report
  uint32_t firstSeed;      // 1 unless given
  bool person;             // the autopilot limited like a person
  bool stick;              // the autopilot aims with a controller stick
  float maxSeconds;        // game seconds a report run lasts at most; 120 unless given
  const char* saveBest;    // --save-best: where the report's longest run goes as a replay; null: nowhere
  bool daily;              // --daily: the runs start on a day's level
  const char* dailyDay;    // its day as given ("YYYY-MM-DD", checked); null: today's
  const char* board;       // --board URL as given; null: none on the command line
  const char* watchUrl;    // --watch URL (mode Watch)
  const char* dailyState;  // --daily-state DAY (checked): print its state and end
  bool help;               // --help (or -h): print command_line_help() and end; the words after it are not read
  bool version;            // --version: print the game's version and end; the words after it are not read
};

struct CommandLineReading;  // the line being filled (command_line.cpp)

struct CommandLineOption {
  const char* name;  // "--board"
  // "URL"; "" for none; in brackets, "[YYYY-MM-DD]", one that may be left out
  // (it is when the next word is an option)
  const char* argument;
  // Sets what the option means in the line from its argument (null when
  // there is none, or it was left out); false with the one-line message.
  bool (*set)(const char* argument, CommandLineReading& reading, std::string& error);
  const char* meaning;  // one line
};
extern const CommandLineOption COMMAND_LINE_OPTIONS[];
extern const size_t COMMAND_LINE_OPTION_COUNT;

// Fills `line` from the arguments; on a mistake returns false with a one-line
// message (the caller prints it and COMMAND_LINE_USAGE, and exits with 2).
bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& error);

extern const char* const COMMAND_LINE_USAGE;

// COMMAND_LINE_USAGE, then each option with its argument and meaning, a line each.
std::string command_line_help();
