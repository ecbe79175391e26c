// Cost of a trace mark and of one empty event pump, the two things every frame
// pays for whether or not anything happens.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include "host/event_pump_sdl.h"
#include "input.h"
#include "trace.h"

namespace {

void BM_TraceScopeMarks(benchmark::State& state) {
  trace_start();
  for (auto _ : state) {
    trace_begin("bench scope");
    trace_end("bench scope");
  }
  state.counters["per_mark"] =
      benchmark::Counter(double(state.iterations()) * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TraceScopeMarks);

void BM_TraceInstantMark(benchmark::State& state) {
  trace_start();
  for (auto _ : state) trace_instant("bench instant");
  state.counters["per_mark"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TraceInstantMark);

// A hidden window and the debug UI's SDL backend, as the game has them; the
// offscreen driver stands in when there is no display.
SDL_Window* open_window() {
  static SDL_Window* window = [] {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
      if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) return (SDL_Window*)nullptr;
    }
    SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 320, 200, SDL_WINDOW_HIDDEN);
    if (!w) return w;
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(w, nullptr);
    return w;
  }();
  return window;
}

void BM_ProcessEventsEmptyQueue(benchmark::State& state) {
  SDL_Window* window = open_window();
  if (!window) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  trace_start();
  InputState input = {};
  OpenPads pads = {};
  pump_sdl_events(input, pads, window);  // whatever the system queued at start-up
  for (auto _ : state) {
    benchmark::DoNotOptimize(pump_sdl_events(input, pads, window));
    reset_frame_edges(input);
  }
  list_free(input.controllers);
  close_pads(pads);
}
BENCHMARK(BM_ProcessEventsEmptyQueue);

}  // namespace
