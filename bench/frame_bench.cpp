// Whole frames as the game makes them, minus the GL presentation: the shipped
// level with its real sprites and font, a busy scene (the player among ghosts,
// walkers and 60 bullets), composed into the 640 x 360 canvas. A second case
// replays a game second the way the frame loop does at 60 frames per second:
// 250 ticks of the simulation and 60 composed frames; its time per iteration,
// read in milliseconds, is tenths of a percent of one core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "compose.h"
#include "frame_clock.h"
#include "level.h"
#include "sim.h"

namespace {

struct Game {
  std::vector<uint8_t> block = std::vector<uint8_t>(672 * 392 * 4);
  Canvas canvas = {block.data() + (16 * 672 + 16) * 4, 640, 360, 672, 16};
  Sprites sprites = {};
  World world = {};
  float shake = 0;

  Game() {
    sprites = load_sprites();
    random_seed(7);
    world = build_world();
    // Put the player mid-air next to its first ghost, with bullets all around.
    const Ghost& ghost = world.ghosts[world.ghosts.len / 2];
    world.pos = world.camera = {ghost.pos.x - 6, ghost.pos.y - 4};
    world.aim = {0.6f, 0.8f};
    for (int i = 0; i < 60; i++)
      list_add(world.bullets,
               Bullet{{world.pos.x - 38 + float(i % 15) * 5, world.pos.y - 20 + float(i / 15) * 9}, {16, 0}});
  }
};

void BM_ComposeBusyFrame(benchmark::State& state) {
  Game game;
  FrameInfo frame = {20, 1.0f / 60, 60, 123, true, false, false};
  for (auto _ : state) {
    compose_frame(game.canvas, game.world, game.sprites, frame, game.shake);
    benchmark::ClobberMemory();
  }
  state.counters["entities"] = game.world.ghosts.len + game.world.walkers.len + game.world.bullets.len;
}
BENCHMARK(BM_ComposeBusyFrame)->Unit(benchmark::kMicrosecond);

void BM_GameSecondAt60Fps(benchmark::State& state) {
  Game game;
  TickInput input = {};
  float record = 0;
  for (auto _ : state) {
    FrameClock clock = {INTRO_LENGTH + 1, 0};
    for (int f = 0; f < 60; f++) {
      advance_frame_clock(clock, 1.0f / 60);
      for (int t = take_ticks(clock); t > 0; t--) run_tick(game.world, input, TICK_PERIOD, game.shake, record);
      FrameInfo frame = {clock.introClock, 1.0f / 60, 60, record, false, false, false};
      compose_frame(game.canvas, game.world, game.sprites, frame, game.shake);
    }
    // A run that ends in the floor is put back mid-air, so every second is played.
    game.world.dead = false;
    game.world.vel = {0, -4};
  }
}
BENCHMARK(BM_GameSecondAt60Fps)->Unit(benchmark::kMillisecond);

}  // namespace
