// build_world on the shipped sections, and its two halves: reading the ten
// files and laying out the 60 MB grid.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "level.h"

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

void BM_BuildWorld(benchmark::State& state) {
  random_seed(1);
  size_t listBytes = 0;
  {
    QuietStdout quiet;
    for (auto _ : state) {
      World world = build_world_from(ROOT.c_str());
      listBytes = world.ghosts.cap * sizeof(Ghost) + world.walkers.cap * sizeof(Walker);
      benchmark::DoNotOptimize(world.grid.cells);
      release_world(world);
    }
  }
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["world_MB"] = double(size_t(LEVEL_WIDTH) * SECTION_HEIGHT * 12 + listBytes) / 1e6;
  state.counters["lists_kB"] = double(listBytes) / 1e3;
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1e3;
}
BENCHMARK(BM_BuildWorld)->Unit(benchmark::kMillisecond);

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

// The same block asked for in 2 MB pages, as the builder does: far fewer page faults.
void BM_TouchGridHugePages(benchmark::State& state) {
  const size_t bytes = size_t(LEVEL_WIDTH) * SECTION_HEIGHT * 12;
  const size_t hugePage = 2u << 20;
  for (auto _ : state) {
    void* block = nullptr;
    if (posix_memalign(&block, hugePage, (bytes + hugePage - 1) / hugePage * hugePage) != 0) {
      state.SkipWithError("posix_memalign failed");
      break;
    }
    madvise(block, bytes, MADV_HUGEPAGE);
    memset(block, 0xFF, bytes);
    benchmark::DoNotOptimize(block);
    free(block);
  }
}
BENCHMARK(BM_TouchGridHugePages)->Unit(benchmark::kMillisecond);

}  // namespace
