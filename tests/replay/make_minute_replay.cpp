// Records the minute-of-play fixture (tests/replays/minute.replay): the
// person-mode autopilot plays seed 22 as --autopilot-report does, for a minute,
// then lets go of the mouse and the run falls to its end, as a player's would. The
// verification benchmark and the replay tests re-simulate it; run this only to replace it:
//   cmake --build build --target make_minute_replay && (cd build && ./make_minute_replay ../tests/replays/minute.replay)
#include <cstdio>

#include "autopilot/autopilot.h"
#include "autopilot/autopilot_report.h"
#include "autopilot/headless_run.h"
#include "test_level.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE (run from a folder with res/)\n", argv[0]);
    return 2;
  }
  const uint32_t seed = 22;
  const float handsOffAt = 62;  // game seconds
  TestLevel level;
  HeadlessRun run = {};
  run.rng = {seed};
  start_replay(run.replay, seed, run.debugCam);
  run.world = level.build(run.rng);
  Autopilot pilot = {};
  autopilot_start(pilot, true, report_pilot_seed(seed));  // the report's hand on this seed
  while (!run.world.dead && headless_seconds(run) < 600) {
    int32_t ticks = begin_headless_frame(run);
    int32_t dx = 0, dy = 0;
    if (headless_seconds(run) < handsOffAt) autopilot_frame(pilot, run.world, ticks, TICK_PERIOD, dx, dy);
    finish_headless_frame(run, ticks, dx, dy);
  }
  autopilot_free(pilot);
  if (!run.replay.ended) {
    fprintf(stderr, "the run did not end within ten minutes\n");
    return 1;
  }
  if (!write_replay_file(run.replay, argv[1])) return 1;
  printf("%s: seed %u, %zu ticks, %.1f s, distance %.1f m\n", argv[1], seed, run.replay.inputs.size(),
         double(headless_seconds(run)), double(run.replay.endDistance));
  free_headless_run(run);
  return 0;
}
