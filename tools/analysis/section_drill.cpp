// A quick measure of one section type for whoever redraws the sections: the
// autopilot (person mode) is put at the left edge of every section of type T
// among the first sections of N levels, with a random height and speed such
// as a run brings, and flies until it reaches the next section, touches
// rock or runs out of time. Prints where each failed drill ended, then the
// share crossed. A full --autopilot-report is the real figure; this one takes
// a minute instead of ten.
//
//   section_drill T N [FIRST_SEED] [MAX_SECTIONS] [full]
//
// "full" lets the autopilot see everything (not limited like a person).
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "autopilot/autopilot.h"
#include "autopilot/headless_run.h"
#include "level/level.h"
#include "game/sim.h"

namespace {

struct Drill {
  uint32_t seed;
  int32_t index;  // of the section in its level
};

struct Outcome {
  bool crossed;
  bool dead;
  float column, row;  // where it ended, in cells of the section
  float seconds;
};

bool person = true;
LevelSections sections;  // read once, shared by every thread

Outcome fly(uint32_t seed, int32_t index, GridBlock& block) {
  List<PlacedSection> placed = {};
  HeadlessRun run = {};
  run.rng = {seed};
  run.world = build_world(sections, block, run.rng, &placed);
  float left = float(placed[index].column) * 2, right = float(placed[index + 1].column) * 2;
  Rng own = {seed * 747796405u + uint32_t(index) * 2891336453u + 1};
  auto unit = [&own] { return random_unit(own); };
  World& w = run.world;
  w.pos = {left + 1.5f, 30 + 40 * unit()};
  w.vel = {6 + 12 * unit(), -4 + 8 * unit()};
  w.camera = w.pos;
  run.clock.introClock = INTRO_LENGTH;
  Autopilot pilot = {};
  autopilot_start(pilot, person, own.state);
  while (!w.dead && w.pos.x < right && headless_seconds(run) < 40) {
    int32_t ticks = begin_headless_frame(run);
    int32_t dx = 0, dy = 0;
    autopilot_frame(pilot, w, ticks, TICK_PERIOD, dx, dy);
    finish_headless_frame(run, ticks, dx, dy);
  }
  Outcome out = {w.pos.x >= right, w.dead, (w.pos.x - left) * 0.5f, w.pos.y * 0.5f, headless_seconds(run)};
  autopilot_free(pilot);
  free_headless_run(run);
  list_free(placed);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: section_drill T N [FIRST_SEED] [MAX_SECTIONS] [full]\n");
    return 2;
  }
  int32_t type = atoi(argv[1]), levels = atoi(argv[2]);
  uint32_t first = argc > 3 ? uint32_t(strtoul(argv[3], nullptr, 10)) : 1;
  int32_t maxSections = argc > 4 ? atoi(argv[4]) : 40;
  person = !(argc > 5 && strcmp(argv[5], "full") == 0);

  read_level_sections_or_stop(sections, nullptr);
  std::vector<Drill> drills;
  GridBlock block;
  for (int32_t i = 0; i < levels; i++) {
    List<PlacedSection> placed = {};
    Rng rng = {first + uint32_t(i)};
    World w = build_world(sections, block, rng, &placed);
    for (int32_t k = 1; k < maxSections && k + 1 < int32_t(placed.len); k++)
      if (placed[k].type == type) drills.push_back({first + uint32_t(i), k});
    release_world(w);
    list_free(placed);
  }

  std::vector<Outcome> outcomes(drills.size());
  std::atomic<size_t> next(0);
  auto worker = [&](GridBlock& own) {
    for (size_t i = next++; i < drills.size(); i = next++) outcomes[i] = fly(drills[i].seed, drills[i].index, own);
  };
  GridBlock helperBlock;
  std::thread helper([&] { worker(helperBlock); });
  worker(block);
  helper.join();

  int32_t crossed = 0;
  for (size_t i = 0; i < drills.size(); i++) {
    const Outcome& o = outcomes[i];
    if (o.crossed) {
      crossed++;
      continue;
    }
    printf("seed %u section #%d: %s at column %.0f, row %.0f after %.1f s\n", drills[i].seed, drills[i].index,
           o.dead ? "died" : "stuck", o.column, o.row, o.seconds);
  }
  printf("section %d: %zu drills, crossed %d (%.0f %%)\n", type, drills.size(), crossed,
         drills.empty() ? 0.0 : 100.0 * crossed / double(drills.size()));
  return 0;
}
