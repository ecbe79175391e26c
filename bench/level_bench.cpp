// build_world on the shipped sections, and its two halves: reading the ten
// files and laying out the 60 MB grid; the first build of a process with and
// without the parts read ahead (what start-up waits for after the window).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "level/level.h"
#include "level/level_prep.h"
#include "platform.h"

namespace {

const std::string ROOT = LEVEL_SOURCE_ROOT;

// Sends the builder's "sectionCount" lines to /dev/null while it lives.
struct QuietStdout {
  int saved;
  QuietStdout() {
    fflush(stdout);
    saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
};

// A restart: a new level from the sections read at start-up, into the grid
// block the last level used.
void BM_BuildWorld(benchmark::State& state) {
  Rng rng = {1};
  size_t listBytes = 0;
  LevelSections sections;
  read_level_sections_or_stop(sections, ROOT.c_str());
  GridBlock block;
  {
    QuietStdout quiet;
    for (auto _ : state) {
      World world = build_world(sections, block, rng);
      listBytes = world.ghosts.cap * sizeof(Ghost) + world.walkers.cap * sizeof(Walker);
      benchmark::DoNotOptimize(world.grid.cells);
      release_world(world);
    }
  }
  release_grid_block(block);
  release_level_sections(sections);
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["world_MB"] = double(size_t(LEVEL_WIDTH) * SECTION_HEIGHT * 12 + listBytes) / 1e6;
  state.counters["lists_kB"] = double(listBytes) / 1e3;
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1e3;
}
BENCHMARK(BM_BuildWorld)->Unit(benchmark::kMillisecond);

// The first build of a process on the main thread: read, fault the grid in, lay out.
void BM_FirstBuildPlain(benchmark::State& state) {
  Rng rng = {1};
  QuietStdout quiet;
  for (auto _ : state) {
    LevelSections sections;
    GridBlock block;
    read_level_sections_or_stop(sections, ROOT.c_str());
    World world = build_world(sections, block, rng);
    benchmark::DoNotOptimize(world.grid.cells);
    state.PauseTiming();
    release_world(world);
    release_grid_block(block);
    release_level_sections(sections);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstBuildPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the worker does while the window comes up (off the main thread).
void BM_FirstBuildWorkerPart(benchmark::State& state) {
  for (auto _ : state) {
    LevelSections sections;
    GridBlock block;
    read_level_sections(sections, ROOT.c_str(), false);
    prepare_grid_block(block);
    benchmark::DoNotOptimize(block.cells);
    state.PauseTiming();
    release_grid_block(block);
    release_level_sections(sections);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstBuildWorkerPart)->Unit(benchmark::kMillisecond)->UseRealTime();

// What is left for the main thread between "graphics init" and "level init"
// once the worker is done: the random draws and the 60 MB layout into memory
// that is already mapped.
void BM_FirstBuildPreparedMainPart(benchmark::State& state) {
  Rng rng = {1};
  QuietStdout quiet;
  for (auto _ : state) {
    state.PauseTiming();
    LevelPrep prep;
    start_level_prep(prep, ROOT.c_str());
    prep.worker.join();
    // finish_level_prep without the join, which is done above.
    state.ResumeTiming();
    stop_on_broken_sections(prep.sections);
    World world = build_world(prep.sections, prep.block, rng);
    benchmark::DoNotOptimize(world.grid.cells);
    state.PauseTiming();
    release_world(world);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstBuildPreparedMainPart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadTenSections(benchmark::State& state) {
  for (auto _ : state) {
    for (int n = 0; n < SECTION_COUNT; n++) {
      char* relative = section_path(n);
      std::string path = ROOT + "/" + relative;
      free(relative);
      Section section = {};
      std::string reason;
      bool ok = load_section(section, path.c_str(), reason) && check_section(section, path.c_str(), reason);
      if (!ok) state.SkipWithError(reason.c_str());
      release_section(section);
    }
  }
}
BENCHMARK(BM_LoadTenSections)->Unit(benchmark::kMillisecond);

// The floor of any build: a fresh 60 MB block written once.
void BM_TouchGrid(benchmark::State& state) {
  const size_t bytes = size_t(LEVEL_WIDTH) * SECTION_HEIGHT * 12;
  for (auto _ : state) {
    void* block = malloc(bytes);
    memset(block, 0xFF, bytes);
    benchmark::DoNotOptimize(block);
    free(block);
  }
}
BENCHMARK(BM_TouchGrid)->Unit(benchmark::kMillisecond);

// The same block from the platform's big-block allocator, as the builder gets
// it: in 2 MB pages on Linux, so far fewer page faults.
void BM_TouchGridHugePages(benchmark::State& state) {
  const size_t bytes = size_t(LEVEL_WIDTH) * SECTION_HEIGHT * 12;
  for (auto _ : state) {
    void* block = allocate_big_block(bytes);
    if (!block) {
      state.SkipWithError("allocate_big_block failed");
      break;
    }
    memset(block, 0xFF, bytes);
    benchmark::DoNotOptimize(block);
    free_big_block(block);
  }
}
BENCHMARK(BM_TouchGridHugePages)->Unit(benchmark::kMillisecond);

}  // namespace
