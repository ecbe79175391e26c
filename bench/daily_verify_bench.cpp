// Daily runs on the board's verifier: how many short runs of one day a
// verifier thread checks per second of its CPU time when it builds the day's
// level for every run ("fresh") and when it keeps the day's level and copies
// it ("kept"), side by side. Then the same through a SQLite board, claim and
// mark included, with the wall-clock rate beside the CPU rate: the gap is the
// two commits (claim, mark) each verified run waits for.
// Run from the build folder (res/ beside it):
//   ./daily_verify_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "board/daily_levels.h"
#include "board/run_rules.h"
#include "board/verifier.h"
#include "game/daily_level.h"
#include "scripted_run.h"

namespace {

const char* const DAY = "2026-12-17";
const int RUN_COUNT = 24;

double thread_cpu_seconds() {
  rusage u;
  getrusage(RUSAGE_THREAD, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Runs that aim up in bursts, a different rhythm each: a few seconds of play.
int32_t rhythm = 0;
ScriptFrame bursts(int32_t frame, const World&) {
  int32_t period = 4 + rhythm % 5;
  return {false, false, frame % 7 == rhythm % 7 ? 15 : 0, frame % period == 0 && frame > 10 + rhythm ? -45 : 0};
}

struct Day17 {
  TestLevel level;
  std::vector<std::string> bodies;
  double meanSeconds = 0;
  int64_t submittedMs = 0;
  Day17() {
    Day day;
    parse_day(DAY, day);
    submittedMs = day_start_ms(DAY) + 3600 * 1000;
    double seconds = 0;
    for (rhythm = 0; int(bodies.size()) < RUN_COUNT && rhythm < 400; rhythm++) {
      ScriptedRun run = run_script(daily_state(day), false, bursts, 1500);  // ended within 6 s
      if (!run.replay.ended || run.replay.inputs.size() < 750) continue;    // at least 3 s
      bodies.push_back(encode_replay(run.replay));
      seconds += double(run.replay.inputs.size()) * double(TICK_PERIOD);
    }
    meanSeconds = bodies.empty() ? 0 : seconds / double(bodies.size());
  }
};
Day17& day17() {
  static Day17 d;
  return d;
}

void report(benchmark::State& state, int64_t runs, double cpu, double wall) {
  state.counters["runs_per_cpu_s"] = double(runs) / cpu;
  state.counters["runs_per_wall_s"] = double(runs) / wall;
  state.counters["run_game_s"] = day17().meanSeconds;
  state.counters["runs"] = double(day17().bodies.size());
}

// verify_run alone: the re-simulation and the checks before it.
void BM_DailyVerify(benchmark::State& state) {
  bool kept = state.range(0) == 1;
  state.SetLabel(kept ? "kept" : "fresh");
  Day17& d = day17();
  if (d.bodies.size() < size_t(RUN_COUNT)) state.SkipWithError("not enough scripted runs");
  DailyLevels days;
  GridBlock block;
  prepare_grid_block(block);
  // Both start warm: one run's build and block already done, as in a verifier that has run a while.
  verify_run(d.bodies[0], "daily", DAY, d.submittedMs, BoardPolicy(), d.level.sections, block, kept ? &days : nullptr);
  int64_t runs = 0, bad = 0;
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    double c0 = thread_cpu_seconds();
    auto w0 = std::chrono::steady_clock::now();
    for (const std::string& body : d.bodies) {
      Verdict v = verify_run(body, "daily", DAY, d.submittedMs, BoardPolicy(), d.level.sections, block,
                             kept ? &days : nullptr);
      bad += !v.verified;
      runs++;
    }
    cpu += thread_cpu_seconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  }
  if (bad) state.SkipWithError("a run did not verify");
  report(state, runs, cpu, wall);
  release_daily_levels(days);
  release_grid_block(block);
}
BENCHMARK(BM_DailyVerify)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The verifier's step on a SQLite board: claim (a commit), verify, mark (a commit).
void BM_DailyVerifierOnSqlite(benchmark::State& state) {
  bool kept = state.range(0) == 1;
  state.SetLabel(kept ? "kept" : "fresh");
  Day17& d = day17();
  char folder[] = "/tmp/daily_verify_bench_XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string path = std::string(folder) + "/board.sqlite";
  std::string error;
  std::unique_ptr<BoardStorage> storage = open_board_storage(path, error);
  if (!storage) {
    state.SkipWithError(error.c_str());
    return;
  }
  DailyLevels days;
  GridBlock block;
  prepare_grid_block(block);
  int64_t runs = 0, serial = 0, bad = 0;
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const std::string& body : d.bodies) {
      NewRun run;
      run.keyHash = hex_hash("key " + std::to_string(serial));
      run.bodyHash = hex_hash(body);
      run.id = run_id_of(run.keyHash, run.bodyHash);
      run.player = "p" + std::to_string(serial++);
      run.board = "daily";
      run.day = DAY;
      run.gameVersion = "0.1.0";
      run.address = "127.0.0.1";
      run.ticks = 0;
      run.distance = 0;
      run.submittedMs = d.submittedMs;
      run.body = body;
      bool created;
      storage->insert_pending(run, created);
    }
    state.ResumeTiming();
    double c0 = thread_cpu_seconds();
    auto w0 = std::chrono::steady_clock::now();
    for (;;) {
      VerifyStep step = verify_next_run(*storage, d.level.sections, block, BoardPolicy(), "bench", d.submittedMs,
                                        nullptr, kept ? &days : nullptr);
      if (step == VerifyStep::Idle) break;
      bad += step != VerifyStep::Verified;
      runs++;
    }
    cpu += thread_cpu_seconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  }
  if (bad) state.SkipWithError("a run did not verify");
  report(state, runs, cpu, wall);
  storage.reset();
  release_daily_levels(days);
  release_grid_block(block);
  std::string cleanup = std::string("rm -rf ") + folder;
  if (system(cleanup.c_str()) != 0) fprintf(stderr, "could not remove %s\n", folder);
}
BENCHMARK(BM_DailyVerifierOnSqlite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace
