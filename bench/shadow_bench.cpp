// The shadow's cost: the frames of a recorded run (the golden "walkers"
// replay, a busy level) stepped alone, then with a shadow of the same run
// stepped beside them as the game does (step_shadow after each frame). The
// level is built once beforehand; only the frames are timed. Side by side in
// one run; compare the two times.  ./shadow_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "level/level.h"
#include "replay/replay.h"
#include "replay/shadow_run.h"

namespace {

struct BenchLevel {
  LevelSections sections;
  GridBlock block;
  BenchLevel() { read_level_sections_or_stop(sections, nullptr); }
};

Replay golden(const char* name) {
  Replay r;
  std::string reason;
  std::string path = std::string(GOLDEN_REPLAYS) + "/" + name + ".replay";
  if (!read_replay_file(path.c_str(), r, reason)) fprintf(stderr, "%s\n", reason.c_str());
  return r;
}

void run_frames(benchmark::State& state, bool withShadow) {
  static BenchLevel level;
  Replay run = golden("walkers");
  Rng built = {run.seed};
  World fresh = build_world(level.sections, level.block, built);
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    World world = {};
    copy_world(fresh, world);
    Rng rng = built;
    ShadowRun shadow = {};
    if (withShadow) start_shadow(shadow, run, run.seed, fresh, built);
    bool debugCam = run.debugCam;
    TickEvents events = {};
    int64_t runTicks = 0;
    state.ResumeTiming();
    for (size_t f = 0; f < run.frames.size(); f++) {
      FrameTicks ticks = replay_frame_ticks(run, f);
      events.len = 0;
      runTicks += step_frame_headless(world, rng, debugCam, ticks, runTicks, events).ticksRun;
      step_shadow(shadow, runTicks);
    }
    benchmark::DoNotOptimize(world.pos);
    benchmark::DoNotOptimize(shadow.world.pos);
    frames += int64_t(run.frames.size());
    state.PauseTiming();
    stop_shadow(shadow);
    list_free(events);
    release_world(world);
    state.ResumeTiming();
  }
  state.counters["frame_us"] =
      benchmark::Counter(double(frames) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  release_world(fresh);
}

void BM_RunAlone(benchmark::State& state) { run_frames(state, false); }
void BM_RunWithShadow(benchmark::State& state) { run_frames(state, true); }
BENCHMARK(BM_RunAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RunWithShadow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
