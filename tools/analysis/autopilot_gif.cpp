// Plays one run of the autopilot's report again, frame for frame, and writes
// it as a GIF at half size: the picture the game would have shown.
//
//   autopilot_gif SEED OUT.gif [--person] [--max-seconds T] [--every N]
//
// Runs from the build folder (it reads res/). The level, the autopilot's own
// seed and every draw of the shared generator are the report's, so the run is
// the one the report line of SEED describes. Every Nth frame (default 4) of
// the run after the intro is kept and shown for N/60 s, so the GIF plays at
// about the game's speed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#include "autopilot/autopilot.h"
#include "autopilot/autopilot_report.h"
#include "draw/compose.h"
#include "autopilot/headless_run.h"
#include "gif.h"
#include "half_size.h"
#include "level/level.h"
#include "platform.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: autopilot_gif SEED OUT.gif [--person] [--max-seconds T] [--every N]\n");
    return 2;
  }
  uint32_t seed = uint32_t(strtoul(argv[1], nullptr, 10));
  const char* out = argv[2];
  bool person = false;
  float maxSeconds = 120;
  int32_t every = 4;
  for (int i = 3; i < argc; i++) {
    if (strcmp(argv[i], "--person") == 0)
      person = true;
    else if (strcmp(argv[i], "--max-seconds") == 0 && i + 1 < argc)
      maxSeconds = float(atof(argv[++i]));
    else if (strcmp(argv[i], "--every") == 0 && i + 1 < argc)
      every = std::max(1, atoi(argv[++i]));
  }

  Sprites sprites = {};
  Fault fault;
  if (!load_sprites(sprites, fault)) return report_fault(fault);
  Canvas canvas = make_canvas(640, 360, 16);
  HeadlessRun run = {};
  run.rng = {seed};
  LevelSections sections;  // kept until the process ends
  read_level_sections_or_stop(sections, nullptr);
  GridBlock block;
  run.world = build_world(sections, block, run.rng);
  Autopilot pilot = {};
  autopilot_start(pilot, person, report_pilot_seed(seed));
  GifEncoder encoder = {};
  if (!start_gif(encoder, canvas.width / 2, canvas.height / 2)) return 1;
  std::vector<uint8_t> small;
  int64_t frame = 0, kept = 0, afterEnd = 0;
  // The game-over screen stays a second after the run ends.
  while (afterEnd < 60 && headless_seconds(run) < maxSeconds) {
    int32_t ticks = begin_headless_frame(run);
    int32_t dx = 0, dy = 0;
    autopilot_frame(pilot, run.world, ticks, time_scale(false, false) * TICK_PERIOD, dx, dy);
    run_headless_ticks(run, ticks, dx, dy);
    FrameInfo info = {
        run.clock.introClock, HEADLESS_FRAME_SECONDS, 60, 0, false, false, false, true, nullptr, nullptr, nullptr};
    compose_frame(canvas, run.world, run.rng, sprites, info, run.shake);  // the frame's jitter draws
    if (run.world.dead) afterEnd++;
    if (run.clock.introClock > INTRO_LENGTH && frame++ % every == 0) {
      half_size(canvas, small);
      add_gif_frame(encoder, small.data(), int32_t(every * 100 / 60), 15, canvas.width / 2 * 4);
      kept++;
    }
  }
  GifBytes bytes = finish_gif(encoder);
  bool ok = bytes.count > 0 && write_file_atomically(out, bytes.data, uint64_t(bytes.count));
  printf("%s: %lld frames, %.1f game seconds, %.0f m, %zu bytes\n", out, (long long)kept, headless_seconds(run),
         run.world.pos.x - run.world.origin.x, size_t(bytes.count));
  free_gif_bytes(bytes);
  autopilot_free(pilot);
  return ok ? 0 : 1;
}
