// The autopilot's report: plays runs on the levels of consecutive seeds with
// no window and no sound, on every core, and prints how each ended, how often
// each section type was crossed of the entries that came to an end, and the
// distances in short.
#pragma once

#include <cstdint>
#include <string>

// A run still alive at the cap counts its last section as entered only when
// it had been in it for longer than this (stuck, say, at a passage's mouth);
// otherwise the cap, not the section, ended that entry.
const float STUCK_SECONDS = 30;

struct ReportOptions {
  int32_t runs;        // levels to play
  uint32_t firstSeed;  // the generator's state before the first level is built
  bool person;         // the autopilot limited like a person
  float maxSeconds;    // game seconds after which a run stops alive
  const char* saveBest;  // when given, the longest run that ended is saved there as a replay
};

// How one run ended, from the player's last motion: "floor", "ceiling", "wall"
// or "alive at the cap".
struct RunEnd {
  uint32_t seed;
  float distance;  // meters right of the start
  float seconds;   // game seconds played
  std::string how;
  int32_t section;  // type of the section the player was in at the end
};

// The autopilot's own generator seed for the run on the level of `levelSeed`:
// with it a run of the report can be played again frame for frame.
uint32_t report_pilot_seed(uint32_t levelSeed);

// Plays the runs and prints the report on standard output. Returns the exit
// status: 0, or 1 when the longest run was asked for and could not be saved.
int run_autopilot_report(const ReportOptions& options);
