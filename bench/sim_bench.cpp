// One simulation tick on a whole level, a few dozen bullets in flight: mid
// level, near the most ghosts, and on a stretch with no enemy within reach. "core_%" is what one game second (250 ticks)
// costs as a share of one real second of one core. "allocs" counts the
// allocations made by the measured ticks, after ten game seconds of warm-up.
//
// Two levels: the shipped one (built from the repository's section files) and
// a synthetic one with a ghost every ~20 units and a walker every ~45.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "level/level.h"
#include "game/ghost_fire.h"
#include "game/sim.h"

// Every malloc, calloc and realloc of the process is counted (operator new
// goes through malloc), so a tick that allocates shows up.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* p, size_t size);
static volatile uint64_t allocCount;
extern "C" void* malloc(size_t size) {
  allocCount = allocCount + 1;
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  allocCount = allocCount + 1;
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size) {
  allocCount = allocCount + 1;
  return __libc_realloc(p, size);
}

namespace {

const float tick = 0.004f;

World synthetic_world(Rng& rng) {
  World world = {};
  world.grid.width = 100000;
  world.grid.height = 50;
  size_t count = size_t(world.grid.width) * world.grid.height * 3;
  world.grid.cells = static_cast<int32_t*>(malloc(sizeof(int32_t) * count));
  for (size_t i = 0; i < count; i++) world.grid.cells[i] = -1;
  // Ceiling row 0 and a floor from row 47 down.
  for (int32_t c = 0; c < world.grid.width; c++)
    for (int32_t r : {0, 47, 48, 49}) world.grid.cells[(size_t(r) * world.grid.width + c) * 3 + 2] = 1;
  float levelWidth = world.grid.width * 2.0f;
  for (float x = 10; x < levelWidth; x += 20) {
    Vec2 pos = {x + random_unit(rng) * 2, 20 + random_unit(rng) * 60};
    list_add(world.ghosts, Ghost{pos, random_unit(rng) * GHOST_FIRST_TIMER_SPREAD});
  }
  for (float x = 20; x < levelWidth; x += 45) {
    Vec2 home = {x + random_unit(rng) * 2, 92};
    list_add(world.walkers, Walker{home, home, 0, 0, false});
  }
  world.pos = world.camera = world.origin = {80, 60};
  return world;
}

World shipped_world(Rng& rng) {
  // The builder logs "sectionCount: ..."; keep it out of the report.
  fflush(stdout);
  int saved = dup(1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  static LevelSections sections;  // read once, kept until the process ends
  static GridBlock block;
  if (!sections.stamps[0].cells) read_level_sections_or_stop(sections, LEVEL_SOURCE_ROOT);
  World world = build_world(sections, block, rng);
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  return world;
}

// Mid-level, where a good run would be: a few units above the ghost nearest
// to x = 100000 that has open air there, so bullets fly both ways.
Vec2 start_near_middle(const World& world) {
  Vec2 best = world.origin;
  float bestGap = INFINITY;
  for (const Ghost& g : world.ghosts) {
    Vec2 p = {g.pos.x, g.pos.y - 6};
    float gap = std::fabs(p.x - 100000);
    if (gap < bestGap && !box_hits_ground(world.grid, p.x - 2, p.y - 2, 4, 4)) {
      best = p;
      bestGap = gap;
    }
  }
  return best;
}

double thread_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Runs one tick; a run that ends starts again where this world started, with
// the bullets still flying, so the load stays that of a run in progress.
void tick_and_respawn(World& world, Rng& rng, Vec2 start, float& shake) {
  TickInput input = {};
  input.mouseDx = 1;  // a slowly turning shield
  static TickEvents events = {};
  events.len = 0;
  bool debugCam = false;
  run_tick(world, rng, debugCam, input, tick, events);
  apply_tick_shake(events, shake);
  if (world.dead) {
    world.dead = false;
    world.pos = start;
    world.vel = {0, 0};
  }
}

void run_level(benchmark::State& state, World& world, Rng& rng, Vec2 start) {
  float shake = 0;
  world.pos = start;
  for (int n = 0; n < 2500; n++) tick_and_respawn(world, rng, start, shake);
  uint32_t capBefore = world.bullets.cap;
  uint64_t bulletTicks = 0;
  uint64_t allocsBefore = allocCount;
  double cpuBefore = thread_cpu_seconds();
  for (auto _ : state) {
    tick_and_respawn(world, rng, start, shake);
    bulletTicks += world.bullets.len;
  }
  double cpuSeconds = thread_cpu_seconds() - cpuBefore;
  uint64_t allocs = allocCount - allocsBefore;
  state.counters["core_%"] = 100 * 250 * cpuSeconds / double(state.iterations());
  state.counters["bullets"] = double(bulletTicks) / double(state.iterations());
  state.counters["allocs"] = double(allocs);
  state.counters["cap_grew"] = double(world.bullets.cap - capBefore);
  state.counters["ghosts"] = world.ghosts.len;
  state.counters["walkers"] = world.walkers.len;
}

void BM_TickShippedLevel(benchmark::State& state) {
  static Rng rng = {7};
  static World world = shipped_world(rng);
  static Vec2 start = start_near_middle(world);
  run_level(state, world, rng, start);
}
BENCHMARK(BM_TickShippedLevel);

// The open-air spot of the shipped level with the most ghosts within their
// range (crowded = true) or the fewest enemies within reach (false).
Vec2 start_where(const World& world, bool crowded) {
  Vec2 best = world.origin;
  int32_t bestCount = crowded ? -1 : INT32_MAX;
  for (float x = 100; x < 199000; x += 50) {
    for (float y = 10; y < 90; y += 10) {
      if (box_hits_ground(world.grid, x - 2, y - 2, 4, 24)) continue;  // room to fall a while
      int32_t count = 0;
      for (const Ghost& g : world.ghosts) count += length(g.pos - Vec2{x, y}) < (crowded ? GHOST_RANGE : 150);
      if (!crowded)
        for (const Walker& w : world.walkers) count += std::fabs(w.pos.x - x) < 60;
      if (crowded ? count > bestCount : count < bestCount) {
        best = {x, y};
        bestCount = count;
      }
      break;  // one height per column is enough
    }
  }
  return best;
}

// Near the most ghosts of the level: the tick's heaviest work.
void BM_TickCrowded(benchmark::State& state) {
  static Rng rng = {7};
  static World world = shipped_world(rng);
  static Vec2 start = start_where(world, true);
  run_level(state, world, rng, start);
}
BENCHMARK(BM_TickCrowded);

// Where no enemy is within reach: what the tick costs for the level's size alone.
void BM_TickEmptyStretch(benchmark::State& state) {
  static Rng rng = {7};
  static World world = shipped_world(rng);
  static Vec2 start = start_where(world, false);
  run_level(state, world, rng, start);
}
BENCHMARK(BM_TickEmptyStretch);

void BM_TickSyntheticLevel(benchmark::State& state) {
  static Rng rng = {7};
  static World world = synthetic_world(rng);
  run_level(state, world, rng, {100000, 60});
}
BENCHMARK(BM_TickSyntheticLevel);

}  // namespace
