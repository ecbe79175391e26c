#include "autopilot/autopilot_report.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "autopilot/autopilot.h"
#include "autopilot/headless_run.h"
#include "frame/stick_aim.h"
#include "game/measures.h"
#include "level/level.h"
#include "threads.h"

namespace {

struct RunResult {
  RunEnd end;
  int32_t entered[SECTION_COUNT];
  int32_t crossed[SECTION_COUNT];
  int32_t column, row;  // the cell where the run ended, the column counted within its section
  double cpuSeconds;
  Replay replay;  // kept only when the longest run is to be saved
};

double thread_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Which section holds world x, by index into the placed list.
int32_t section_at(const List<PlacedSection>& placed, float x) {
  int32_t column = int32_t(std::floor(x / float(CELL_UNITS)));
  int32_t index = 0;
  while (index + 1 < int32_t(placed.len) && placed[index + 1].column <= column) index++;
  return index;
}

// What the player ran into: when the box is clear at the previous height the
// touch came from above or below, when it is clear at the previous x from the side.
std::string ending(const World& w) {
  if (!w.dead) return "alive at the cap";
  Vec2 before = w.pos - TICK_PERIOD * w.vel;
  const Vec2 half = PLAYER_HALF_SIZE;
  bool clearAtOldY = !box_hits_ground(w.grid, w.pos.x - half.x, before.y - half.y, 2 * half.x, 2 * half.y);
  bool clearAtOldX = !box_hits_ground(w.grid, before.x - half.x, w.pos.y - half.y, 2 * half.x, 2 * half.y);
  if (clearAtOldY && !clearAtOldX) return "wall";
  return w.vel.y >= 0 ? "floor" : "ceiling";
}

RunResult play_run(const ReportOptions& options, uint32_t seed, const LevelSections& sections, GridBlock& block) {
  RunResult result = {};
  List<PlacedSection> placed = {};
  HeadlessRun run = {};
  run.rng = {seed};
  start_replay(run.replay, seed, run.debugCam);
  run.world = build_world(sections, block, run.rng, &placed);
  Autopilot pilot = {};
  pilot.stick = options.stick;
  autopilot_start(pilot, options.person, report_pilot_seed(seed));

  double cpuStart = thread_cpu_seconds();
  int32_t furthest = 0;  // index of the furthest section reached
  float reachedAt = 0;   // game seconds when it was reached
  result.entered[placed[0].type]++;
  while (!run.world.dead && headless_seconds(run) < options.maxSeconds) {
    int32_t ticks = begin_headless_frame(run);
    int32_t dx = 0, dy = 0;
    autopilot_frame(pilot, run.world, ticks, time_scale(false, false) * TICK_PERIOD, dx, dy);
    if (pilot.stick) {
      FrameTicks frame = {};
      frame.count = ticks;
      add_stick_motion(frame, run.world.aim, pilot.heldStick);
      run_headless_frame(run, frame);
      draw_camera_jitter(run.rng);
    } else {
      finish_headless_frame(run, ticks, dx, dy);
    }
    int32_t here = section_at(placed, run.world.pos.x);
    while (furthest < here) {
      result.crossed[placed[furthest].type]++;
      furthest++;
      result.entered[placed[furthest].type]++;
      reachedAt = headless_seconds(run);
    }
  }
  // The cap cuts the last entry short: it was neither crossed nor failed,
  // unless the player had been held up in it for long.
  if (!run.world.dead && headless_seconds(run) - reachedAt <= STUCK_SECONDS) result.entered[placed[furthest].type]--;
  result.cpuSeconds = thread_cpu_seconds() - cpuStart;
  const PlacedSection& last = placed[section_at(placed, run.world.pos.x)];
  result.end = {seed, run.world.pos.x - run.world.origin.x, headless_seconds(run), ending(run.world), last.type};
  result.column = int32_t(std::floor(run.world.pos.x / float(CELL_UNITS))) - last.column;
  result.row = int32_t(std::floor(run.world.pos.y / float(CELL_UNITS)));
  autopilot_free(pilot);
  if (options.saveBest) result.replay = std::move(run.replay);
  free_headless_run(run);
  list_free(placed);
  return result;
}

// Linear between the two nearest of the sorted values.
float quantile(const std::vector<float>& sorted, float q) {
  if (sorted.empty()) return 0;
  float at = q * float(sorted.size() - 1);
  size_t low = size_t(at);
  size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (sorted[high] - sorted[low]) * (at - float(low));
}

// A replay holds a run up to its end, so the longest run that reached the
// ground is the one saved; runs still alive at the cap have no end to show.
int save_longest_run(const std::vector<RunResult>& results, const char* path) {
  const RunResult* longest = nullptr;
  for (const RunResult& r : results)
    if (r.replay.ended && (!longest || r.end.distance > longest->end.distance)) longest = &r;
  if (!longest) {
    printf("no run reached the ground: nothing saved to %s\n", path);
    return 1;
  }
  if (!write_replay_file(longest->replay, path)) return 1;  // it has said why
  printf("saved the longest run that ended (seed %u, %.0f m) to %s\n", longest->end.seed,
         double(longest->end.distance), path);
  return 0;
}

}  // namespace

uint32_t report_pilot_seed(uint32_t levelSeed) { return levelSeed * 2654435761u + 12345u; }

int run_autopilot_report(const ReportOptions& options) {
  std::vector<RunResult> results(size_t(std::max(options.runs, 0)));
  std::atomic<int32_t> next(0);
  LevelSections sections;
  read_level_sections_or_stop(sections, nullptr);
  auto worker = [&] {
    GridBlock block;  // each thread builds its levels into its own
    for (int32_t i = next++; i < options.runs; i = next++) {
      const RunResult& r = results[size_t(i)] =
          play_run(options, options.firstSeed + uint32_t(i), sections, block);
      // Progress for long reports; the report itself follows in seed order at the end.
      fprintf(stderr, "done: seed %u: %.0f m, %.1f s, %s, section %d at column %d, row %d\n", r.end.seed,
              r.end.distance, r.end.seconds, r.end.how.c_str(), r.end.section, r.column, r.row);
    }
    release_grid_block(block);
  };
  int32_t threads = THREADS_AVAILABLE ? int32_t(std::max(1u, std::thread::hardware_concurrency())) : 1;
  threads = std::max(1, std::min(threads, options.runs));
  std::vector<std::thread> helpers;
  for (int32_t t = 1; t < threads; t++) helpers.emplace_back(worker);
  worker();
  for (std::thread& t : helpers) t.join();
  release_level_sections(sections);

  int32_t entered[SECTION_COUNT] = {}, crossed[SECTION_COUNT] = {};
  std::vector<float> distances, seconds;
  double cpu = 0, played = 0;
  for (const RunResult& r : results) {
    printf("seed %u: %.0f m, %.1f s, %s, section %d\n", r.end.seed, r.end.distance, r.end.seconds, r.end.how.c_str(),
           r.end.section);
    for (int32_t s = 0; s < SECTION_COUNT; s++) {
      entered[s] += r.entered[s];
      crossed[s] += r.crossed[s];
    }
    distances.push_back(r.end.distance);
    seconds.push_back(r.end.seconds);
    cpu += r.cpuSeconds;
    played += r.end.seconds;
  }
  for (int32_t s = 0; s < SECTION_COUNT; s++) printf("section %d: entered %d, crossed %d\n", s, entered[s], crossed[s]);
  std::sort(distances.begin(), distances.end());
  std::sort(seconds.begin(), seconds.end());
  printf(
      "autopilot: %d runs, median %.0f m, quartiles %.0f/%.0f m, longest %.0f m, median time %.1f s, %.0f ms CPU per "
      "game second\n",
      options.runs, quantile(distances, 0.5f), quantile(distances, 0.25f), quantile(distances, 0.75f),
      distances.empty() ? 0.0f : distances.back(), quantile(seconds, 0.5f), played > 0 ? cpu / played * 1000 : 0.0);
  fflush(stdout);
  return options.saveBest ? save_longest_run(results, options.saveBest) : 0;
}
