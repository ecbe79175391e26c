// Replays: how fast --verify-replay re-simulates (game seconds per second of
// CPU, the level's build apart and included; CPU milliseconds per minute of
// play on a real run of over a minute), and what saving a run costs the
// frame it ends in (encoding, and the whole atomic write of a minute of play).
// Run from the build folder (res/ beside it):  ./replay_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "level/level.h"
#include "replay/replay.h"
#include "replay/replay_save.h"
#include "replay/replay_verify.h"

namespace {

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The sections read once for the process and one grid block, as a verifier keeps them.
struct BenchLevel {
  LevelSections sections;
  GridBlock block;
  BenchLevel() { read_level_sections_or_stop(sections, nullptr); }
};
BenchLevel& shipped_level() {
  static BenchLevel level;
  return level;
}

Replay golden(const char* name) {
  Replay r;
  std::string reason;
  std::string path = std::string(GOLDEN_REPLAYS) + "/" + name + ".replay";
  if (!read_replay_file(path.c_str(), r, reason)) fprintf(stderr, "%s\n", reason.c_str());
  return r;
}

double game_seconds(const Replay& r) {
  double seconds = 0;
  for (size_t f = 0; f < r.frames.size(); f++) {
    FrameTicks ticks = replay_frame_ticks(r, f);
    seconds += double(ticks.count) * double(tick_length(ticks));
  }
  return seconds;
}

const char* const names[] = {"ground", "walkers", "speeds"};

// The frames alone, the level built beforehand: the simulation's own speed.
void BM_ReplayFrames(benchmark::State& state) {
  Replay r = golden(names[state.range(0)]);
  state.SetLabel(names[state.range(0)]);
  double cpu = 0, game = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Rng rng = {r.seed};
    World world = build_world(shipped_level().sections, shipped_level().block, rng);
    bool debugCam = r.debugCam;
    TickEvents events = {};
    int64_t runTicks = 0;
    state.ResumeTiming();
    double start = cpu_seconds();
    for (size_t f = 0; f < r.frames.size(); f++) {
      events.len = 0;
      runTicks += step_frame_headless(world, rng, debugCam, replay_frame_ticks(r, f), runTicks, events).ticksRun;
    }
    cpu += cpu_seconds() - start;
    game += game_seconds(r);
    benchmark::DoNotOptimize(runTicks);
    state.PauseTiming();
    list_free(events);
    release_world(world);
    state.ResumeTiming();
  }
  state.counters["game_s_per_cpu_s"] = game / cpu;
  state.counters["ticks"] = double(r.inputs.size());
}
BENCHMARK(BM_ReplayFrames)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// What --verify-replay does after reading the file: build the level, run the frames.
void BM_VerifyReplay(benchmark::State& state) {
  Replay r = golden(names[state.range(0)]);
  state.SetLabel(names[state.range(0)]);
  double cpu = 0, game = 0;
  for (auto _ : state) {
    double start = cpu_seconds();
    ReplayCheck check = simulate_replay(r, shipped_level().sections, shipped_level().block);
    cpu += cpu_seconds() - start;
    game += game_seconds(r);
    if (!check.reproduced) state.SkipWithError("the replay did not reproduce");
  }
  state.counters["game_s_per_cpu_s"] = game / cpu;
}
BENCHMARK(BM_VerifyReplay)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A real run of more than a minute (the person-mode autopilot's, saved with
// --save-best), verified as a board would: "cpu_ms_per_minute" is the CPU one
// core spends per minute of play, the level's build included. /0: the
// sections read once for the process beforehand; /1: read afresh for the run.
void BM_VerifyMinuteOfPlay(benchmark::State& state) {
  Replay r = golden("minute");
  bool readSections = state.range(0) == 1;
  state.SetLabel(readSections ? "sections read for the run" : "sections read once");
  BenchLevel& level = shipped_level();
  double cpu = 0, game = 0;
  for (auto _ : state) {
    double start = cpu_seconds();
    ReplayCheck check;
    if (readSections) {
      LevelSections sections;
      read_level_sections_or_stop(sections, nullptr);
      check = simulate_replay(r, sections, level.block);
      release_level_sections(sections);
    } else {
      check = simulate_replay(r, level.sections, level.block);
    }
    cpu += cpu_seconds() - start;
    game += game_seconds(r);
    if (!check.reproduced) state.SkipWithError("the replay did not reproduce");
  }
  state.counters["cpu_ms_per_minute"] = 1000 * cpu / (game / 60);
  state.counters["game_s"] = game_seconds(r);
}
BENCHMARK(BM_VerifyMinuteOfPlay)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// A minute of play at 60 frames per second, 4 ticks a frame, the mouse busy.
Replay minute_of_play() {
  Replay r = {};
  start_replay(r, 1, false);
  for (uint32_t f = 0; f < 3600; f++) {
    r.frames.push_back({4, false, false, uint32_t(r.inputs.size())});
    for (int t = 0; t < 4; t++) {
      TickInput in = {};
      if (t == 0) in.mouseDx = int32_t(f * 7919 % 401) - 200, in.mouseDy = int32_t(f % 9) - 4;
      r.inputs.push_back(in);
    }
  }
  r.checkpoints.assign((r.inputs.size() - 1) / CHECKPOINT_TICKS, 0x1234);
  r.ended = true;
  return r;
}

void BM_EncodeMinuteOfPlay(benchmark::State& state) {
  Replay r = minute_of_play();
  size_t bytes = 0;
  for (auto _ : state) bytes = encode_replay(r).size();
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeMinuteOfPlay)->Unit(benchmark::kMicrosecond);

// The whole save, encode and atomic write (a temporary file flushed to disk
// and renamed over the old one): what the frame would wait for if it saved.
void BM_SaveMinuteOfPlay(benchmark::State& state) {
  Replay r = minute_of_play();
  char folder[] = "/tmp/replay-bench-XXXXXX";
  if (!mkdtemp(folder)) return state.SkipWithError("no temporary folder");
  std::string path = std::string(folder) + "/last-run.replay";
  for (auto _ : state)
    if (!write_replay_file(r, path.c_str())) state.SkipWithError("write failed");
  unlink(path.c_str());
  rmdir(folder);
}
BENCHMARK(BM_SaveMinuteOfPlay)->Unit(benchmark::kMicrosecond);

// What the run's last frame does wait for: the bytes, and handing them to the
// writing thread (whose work is not timed here).
void BM_SaveMinuteOfPlayOnTheFrame(benchmark::State& state) {
  Replay r = minute_of_play();
  char folder[] = "/tmp/replay-bench-XXXXXX";
  if (!mkdtemp(folder)) return state.SkipWithError("no temporary folder");
  ReplaySaver saver = {};
  for (auto _ : state) {
    save_run_replays(saver, r, true, folder);
    state.PauseTiming();
    finish_replay_saves(saver);
    state.ResumeTiming();
  }
  for (const char* name : {"last-run.replay", "best-run.replay"}) unlink(path_in_folder(folder, name).c_str());
  rmdir(folder);
}
BENCHMARK(BM_SaveMinuteOfPlayOnTheFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
