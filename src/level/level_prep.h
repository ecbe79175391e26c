// The first level, read ahead: the ten section files are read and the 60 MB
// grid is faulted in on a worker thread while the window and the GL context
// come up, so that the level is ready when the window is.
//
//   LevelPrep prep;
//   start_level_prep(prep);                  // once the working directory is set
//   ...                                      // window, graphics, settings
//   World world = finish_level_prep(prep, rng, sections, block);  // hands both over, then builds
//
// The worker prints nothing and never touches a random generator or the
// trace: the log lines, the random draws and any fatal stop for a broken
// section all happen in finish_level_prep, on the calling thread. Each section
// file is read by whichever thread claims it first, and faulting the grid in
// stops when the level is wanted, so a worker starved by a busy machine makes
// the main thread wait at most for one file or one page.
#pragma once

#include <atomic>
#include <thread>

#include "level/level.h"

struct LevelPrep {
  std::thread worker;
  const char* root = nullptr;
  LevelSections sections;               // written by both threads until the worker is joined
  GridBlock block;                      // faulted in by the worker
  std::atomic<int32_t> nextSection{0};  // the next section file nobody has claimed
  std::atomic<bool> finishing{false};   // the main thread wants the level now
  // A start-up that ends early still waits for the worker, which holds files and memory.
  ~LevelPrep();
};

// Starts the worker on the files under `root` (the working directory when
// null; a given root must stay valid until the prep is finished).
void start_level_prep(LevelPrep& prep, const char* root = nullptr);

// Waits for the worker, stops the game on a broken section (the start-up
// check, stop_on_broken_sections), hands the sections and the grid block over
// to the caller, who keeps them for every later level, and builds the first
// level from them with draws from `rng`. Once per prep; a prep that was never
// started is read here.
World finish_level_prep(LevelPrep& prep, Rng& rng, LevelSections& sections, GridBlock& block);
