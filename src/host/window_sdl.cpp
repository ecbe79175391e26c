// The game window on SDL2 with its OpenGL context.
#include "host/window_sdl.h"

#include <glad/gl.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "host/gl_surface.h"
#include "trace.h"

bool init_windowing(Fault& fault) {
  TraceScope scope("SDL init");
  if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0) return true;
  return refused(fault, std::string("SDL FAILED TO INIT: ") + SDL_GetError() + "\n");
}

// Fills `game`; false with the fault.
static bool open_window(GameWindow& game, Fault& fault) {
  request_gl_context();

  {
    TraceScope scope("CreateWindow");
    game.window = SDL_CreateWindow("Ostrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  }
  if (!game.window) return refused(fault, std::string("SDL FAILED TO CREATE WINDOW: ") + SDL_GetError() + "\n");
  {
    TraceScope scope("CreateContext");
    SDL_GLContext context = SDL_GL_CreateContext(game.window);
    if (!context) return broken(fault, "context", std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError());
  }
  {
    TraceScope scope("glad");
    if (!gladLoadGL((GLADloadfunc)SDL_GL_GetProcAddress)) return refused(fault, "failed to load GLAD\n");
  }
  game.vsync = SDL_GL_SetSwapInterval(1) == 0;
  SDL_DisplayMode mode;
  int refresh = 0;
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(game.window), &mode) == 0) refresh = mode.refresh_rate;
  game.framePeriod = 1.0 / (refresh > 0 ? refresh : 60);
  game.nextSwap = trace_elapsed_seconds();
  return true;
}

GameWindow* open_game_window(Fault& fault) {
  // The process has one window, for as long as it runs.
  static GameWindow game;
  game = {};
  return open_window(game, fault) ? &game : nullptr;
}

void unpace_swaps(GameWindow& game) {
  SDL_GL_SetSwapInterval(0);
  game.unpaced = true;
}

void swap_window(GameWindow& game) {
  if (!game.unpaced && !game.vsync && !display_paces_frames()) {
    double wait = game.nextSwap - trace_elapsed_seconds();
    if (wait > 0) {
      timespec pause = {time_t(wait), long((wait - double(time_t(wait))) * 1e9)};
      nanosleep(&pause, nullptr);
    }
    // Keep to the refresh grid, but never try to catch up on frames already late.
    double now = trace_elapsed_seconds();
    game.nextSwap = std::max(game.nextSwap + game.framePeriod, now);
  }
  SDL_GL_SwapWindow(game.window);
}

WindowSize window_size(const GameWindow& game) {
  WindowSize size = {0, 0};
  SDL_GetWindowSize(game.window, &size.w, &size.h);
  return size;
}

int window_display(const GameWindow& game) { return SDL_GetWindowDisplayIndex(game.window); }

bool toggle_fullscreen(GameWindow& game, int gameDisplay, bool fullscreen) {
  SDL_Window* window = game.window;
  if (fullscreen) {
    SDL_SetWindowFullscreen(window, 0);
    return false;
  }
  SDL_DisplayMode desk, mode;
  if (SDL_GetDesktopDisplayMode(gameDisplay, &desk) != 0 || !SDL_GetClosestDisplayMode(gameDisplay, &desk, &mode)) {
    printf("fullscreen unavailable: %s\n", SDL_GetError());
    return false;
  }
  SDL_SetWindowDisplayMode(window, &mode);
  SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
  return true;
}

void hold_mouse_for_aiming(GameWindow&) { SDL_SetRelativeMouseMode(SDL_TRUE); }

void rest_while_unfocused(const GameWindow& game) {
  // Not in the browser: there a delay is a busy wait on the page's only
  // thread, and the browser slows or stops the frames of a page out of sight.
  if (display_paces_frames()) return;
  if (!(SDL_GetWindowFlags(game.window) & SDL_WINDOW_INPUT_FOCUS)) SDL_Delay(30);
}
