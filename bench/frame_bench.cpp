// Whole frames as the game makes them, minus the GL presentation: the shipped
// level with its real sprites and font, a busy scene (the player among ghosts,
// walkers and 60 bullets), composed into the 640 x 360 canvas. A second case
// replays a game second the way the frame loop does at 60 frames per second:
// 250 ticks of the simulation and 60 composed frames; its time per iteration,
// read in milliseconds, is tenths of a percent of one core. The capture cases
// time what a GIF capture costs the frame loop while recording that scene as the
// camera scrolls: handing the canvas to the encoder's worker, against encoding it
// on the spot.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "draw/compose.h"
#include "frame/frame_clock.h"
#include "level/level.h"
#include "app/gif_capture.h"
#include "app/tick_events_play.h"
#include "game/sim.h"

namespace {

struct Game {
  std::vector<uint8_t> block = std::vector<uint8_t>(672 * 392 * 4);
  Canvas canvas = {block.data() + (16 * 672 + 16) * 4, 640, 360, 672, 16};
  Sprites sprites = {};
  LevelSections sections;
  GridBlock grid;
  World world = {};
  Rng rng = {7};
  float shake = 0;

  Game() {
    Fault fault;
    if (!load_sprites(sprites, fault)) exit(report_fault(fault));
    read_level_sections_or_stop(sections, nullptr);
    world = build_world(sections, grid, rng);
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
  FrameInfo frame = {20, 1.0f / 60, 60, 123, true, false, false, false, nullptr, nullptr, nullptr};
  for (auto _ : state) {
    compose_frame(game.canvas, game.world, game.rng, game.sprites, frame, game.shake);
    benchmark::ClobberMemory();
  }
  state.counters["entities"] = game.world.ghosts.len + game.world.walkers.len + game.world.bullets.len;
}
BENCHMARK(BM_ComposeBusyFrame)->Unit(benchmark::kMicrosecond);

void BM_GameSecondAt60Fps(benchmark::State& state) {
  Game game;
  TickInput input = {};
  float record = 0;
  TickEvents events = {};
  bool debugCam = false;
  for (auto _ : state) {
    FrameClock clock = {INTRO_LENGTH + 1, 0};
    for (int f = 0; f < 60; f++) {
      advance_frame_clock(clock, 1.0f / 60);
      for (int t = take_ticks(clock); t > 0; t--) {
        events.len = 0;
        bool wasAlive = !game.world.dead;
        run_tick(game.world, game.rng, debugCam, input, TICK_PERIOD, events);
        if (wasAlive && game.world.dead) raise_record(record, game.world.pos.x - game.world.origin.x);
        play_tick_events(events, game.shake);
      }
      FrameInfo frame = {clock.introClock, 1.0f / 60, 60,     record, false, false, false, false,
                         nullptr,          nullptr,   nullptr};
      play_frame_cues(compose_frame(game.canvas, game.world, game.rng, game.sprites, frame, game.shake));
    }
    // A run that ends in the floor is put back mid-air, so every second is played.
    game.world.dead = false;
    game.world.vel = {0, -4};
  }
}
BENCHMARK(BM_GameSecondAt60Fps)->Unit(benchmark::kMillisecond);

// Between captures, untimed: a capture period of real time passes, as in the
// game, so the worker keeps up the way it does there; then the camera scrolls and
// the frame is composed, which leaves the canvas warm in the cache as the game's
// capture finds it.
void next_captured_frame(benchmark::State& state, Game& game, FrameInfo& frame) {
  state.PauseTiming();
  std::this_thread::sleep_for(std::chrono::duration<float>(CAPTURE_PERIOD));
  game.world.camera.x += 0.4f;
  game.world.pos.x += 0.4f;
  compose_frame(game.canvas, game.world, game.rng, game.sprites, frame, game.shake);
  state.ResumeTiming();
}

void BM_GifCaptureFrame(benchmark::State& state) {
  Game game;
  FrameInfo frame = {20, 1.0f / 60, 60, 123, true, false, false, false, nullptr, nullptr, nullptr};
  GifCapture gif = {};
  toggle_gif_capture(gif, game.canvas, "/dev/null");
  for (auto _ : state) {
    next_captured_frame(state, game, frame);
    advance_gif_timer(gif, CAPTURE_PERIOD * 1.25f);
    capture_gif_frame(gif, game.canvas);
  }
  GifBytes bytes = finish_gif_worker(gif.worker);
  state.counters["bytes"] = double(bytes.count);
  free_gif_bytes(bytes);
}
BENCHMARK(BM_GifCaptureFrame)->Unit(benchmark::kMicrosecond)->Iterations(100);

// The floor under a capture: copying the canvas's visible rows once, plainly.
void BM_CanvasCopyAlone(benchmark::State& state) {
  Game game;
  FrameInfo frame = {20, 1.0f / 60, 60, 123, true, false, false, false, nullptr, nullptr, nullptr};
  std::vector<uint8_t> copy(size_t(game.canvas.width) * game.canvas.height * 4);
  size_t rowBytes = size_t(game.canvas.width) * 4;
  for (auto _ : state) {
    next_captured_frame(state, game, frame);
    for (int32_t y = 0; y < game.canvas.height; y++)
      memcpy(copy.data() + rowBytes * y, game.canvas.pixels + size_t(game.canvas.stride) * 4 * y, rowBytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CanvasCopyAlone)->Unit(benchmark::kMicrosecond)->Iterations(100);

// What a capture cost before the worker: the whole encoding inside the frame.
void BM_CaptureEncodingInTheFrame(benchmark::State& state) {
  Game game;
  FrameInfo frame = {20, 1.0f / 60, 60, 123, true, false, false, false, nullptr, nullptr, nullptr};
  GifEncoder encoder = {};
  start_gif(encoder, game.canvas.width, game.canvas.height);
  for (auto _ : state) {
    next_captured_frame(state, game, frame);
    add_gif_frame(encoder, game.canvas.pixels, CAPTURE_DELAY, CAPTURE_MAX_DEPTH, game.canvas.stride * 4);
  }
  GifBytes bytes = finish_gif(encoder);
  state.counters["bytes"] = double(bytes.count);
  free_gif_bytes(bytes);
}
BENCHMARK(BM_CaptureEncodingInTheFrame)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace
