// How far the simplest players get: plays N levels with a fixed policy and
// prints each run's distance and the section type it ended in, then the
// median. A check that the level still asks for skill.
//
//   policy_report none|down-left|up N [FIRST_SEED] [MAX_SECONDS]
//
// "none" never touches the mouse; "down-left" puts the cursor down and to the
// left of the player in the first tick and holds it there; "up" puts it
// straight above (what the window tests do to end a run soon).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "autopilot/headless_run.h"
#include "level/level.h"

int main(int argc, char** argv) {
  bool none = argc >= 3 && strcmp(argv[1], "none") == 0;
  bool downLeft = argc >= 3 && strcmp(argv[1], "down-left") == 0;
  bool up = argc >= 3 && strcmp(argv[1], "up") == 0;
  if (!none && !downLeft && !up) {
    fprintf(stderr, "usage: policy_report none|down-left|up N [FIRST_SEED] [MAX_SECONDS]\n");
    return 2;
  }
  int32_t runs = atoi(argv[2]);
  uint32_t first = argc > 3 ? uint32_t(strtoul(argv[3], nullptr, 10)) : 1;
  float maxSeconds = argc > 4 ? float(atof(argv[4])) : 120;
  std::vector<float> distances;
  int32_t positive = 0;
  LevelSections sections;  // kept until the process ends
  read_level_sections_or_stop(sections, nullptr);
  GridBlock block;
  for (int32_t i = 0; i < runs; i++) {
    uint32_t seed = first + uint32_t(i);
    List<PlacedSection> placed = {};
    HeadlessRun run = {};
    run.rng = {seed};
    run.world = build_world(sections, block, run.rng, &placed);
    bool moved = false;
    while (!run.world.dead && headless_seconds(run) < maxSeconds) {
      int32_t ticks = begin_headless_frame(run);
      int32_t dx = 0, dy = 0;
      if (!none && ticks > 0 && !moved) {
        dx = downLeft ? -75 : 0;  // 3 units left and 3 down at 0.04 units per pixel
        dy = downLeft ? 75 : -300;  // or 12 units up: the aim stops at 5
        moved = true;
      }
      finish_headless_frame(run, ticks, dx, dy);
    }
    int32_t column = int32_t(run.world.pos.x * 0.5f), index = 0;
    while (index + 1 < int32_t(placed.len) && placed[index + 1].column <= column) index++;
    float distance = run.world.pos.x - run.world.origin.x;
    fprintf(stderr, "seed %u: %.0f m, %.1f s, %s, section %d (section %d of the level)\n", seed, distance,
            headless_seconds(run), run.world.dead ? "dead" : "alive at the cap", placed[index].type, index + 1);
    distances.push_back(distance);
    if (distance > 0) positive++;
    release_world(run.world);
    list_free(placed);
  }
  std::sort(distances.begin(), distances.end());
  printf("%s: %d runs, min %.0f m, median %.0f m, max %.0f m, %d ended right of the start\n", argv[1], runs,
         distances.front(), distances[distances.size() / 2], distances.back(), positive);
  return 0;
}
