// Copied runs: a replay sent again under another name is refused as "a copy
// of run ID" before it costs a re-simulation. Two runs are copies when, on
// the same level (generator state), their per-tick mouse motions are equal
// from tick 1 over at least COPY_SHARE of the shorter run's ticks and that
// stretch holds at least COPY_MIN_MOTIONS motions. W/A/S/D are ignored (they
// move nothing while the debug camera is off, so a copier can flip them at
// will); a run with fewer motions is never a copy (two players who barely
// moved play alike).
//
// The print finds the candidates through an index: a hash of the level and
// of the motions up to and including the COPY_MIN_MOTIONS-th, which any two
// copies share. The storage registers each run's print in one serialised
// step (BoardStorage::register_print) and returns the runs registered before
// it, so of two copies verified at once exactly one sees the other.
//
//   std::string print = copy_print(replay);             // "" when it cannot be a copy
//   if (!print.empty() && runs_are_copies(replay, earlier)) ...
//
// Pure functions: no storage, no threads, no errors.
#pragma once

#include <cstddef>
#include <string>

struct Replay;

const size_t COPY_MIN_MOTIONS = 100;
const double COPY_SHARE = 0.9;

// The index key of a run that can be a copy; "" for a run with fewer than
// COPY_MIN_MOTIONS ticks of mouse motion.
std::string copy_print(const Replay& replay);

// Whether `a` and `b` are copies of each other (the rule above).
bool runs_are_copies(const Replay& a, const Replay& b);
