// Entry point: brings the game up in a fixed order, runs the frame loop, and
// prints one closing line. Everything made at start-up lives until the process
// ends; the world is the only thing replaced later (restart with R).
#include <SDL2/SDL.h>
#include <glad/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "audio.h"
#include "autopilot.h"
#include "autopilot_report.h"
#include "check.h"
#include "command_line.h"
#include "compose.h"
#include "frame_clock.h"
#include "imm.h"
#include "input.h"
#include "level.h"
#include "pixel.h"
#include "platform.h"
#include "present.h"
#include "recording.h"
#include "settings.h"
#include "shader.h"
#include "sim.h"
#include "trace.h"
#include "window.h"

static void log_time(const char* label) { printf("[] %s: %f seconds\n", label, trace_elapsed_seconds()); }

static double clock_seconds() { return double(trace_elapsed_ns()) * 1e-9; }

// A modifier counts when it was held at any moment of this frame: held now,
// or pressed or released during it. A quick chord can release Ctrl in the
// same frame as it presses G, and it still means Ctrl+G.
static bool modifier(const InputState& input, SDL_Scancode left, SDL_Scancode right) {
  for (SDL_Scancode key : {left, right})
    if (input.held[key] || FRAME_DOWN(input, key) || input.frame.up[key]) return true;
  return false;
}

static TickInput tick_input(const InputState& input, bool uiWantsKeyboard) {
  TickInput tick = {};
  tick.mouseDx = input.tick.mouseDx;
  tick.mouseDy = input.tick.mouseDy;
  tick.toggleDebugCam = TICK_DOWN(input, SDL_SCANCODE_F) && !uiWantsKeyboard;
  tick.up = input.held[SDL_SCANCODE_W];
  tick.left = input.held[SDL_SCANCODE_A];
  tick.down = input.held[SDL_SCANCODE_S];
  tick.right = input.held[SDL_SCANCODE_D];
  return tick;
}

int main(int argc, char** argv) {
  // ---- start-up ----
  CommandLine line = {};
  std::string argumentError;
  if (!parse_command_line(argc, argv, line, argumentError)) {
    fprintf(stderr, "%s\n%s", argumentError.c_str(), COMMAND_LINE_USAGE);
    return 2;
  }
  trace_start();
  random_seed(uint32_t(time(nullptr)));
  make_dpi_aware();
  if (char* base = SDL_GetBasePath()) {
    set_current_directory(base);
    SDL_free(base);
  }
  if (line.report) return run_autopilot_report({line.runs, line.firstSeed, line.person, line.maxSeconds});

  {
    TraceScope scope("SDL init");
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
      printf("SDL FAILED TO INIT: %s\n", SDL_GetError());
      fflush(stdout);
      return 1;
    }
  }
  log_time("SDL init");

  GameWindow game = {};
  if (!open_game_window(game)) return 1;
  SDL_Window* window = game.window;
  log_time("SDL create window");

  init_debug_ui(window);
  log_time("dear imgui init");

  Imm imm = {};
  {
    TraceScope scope("Imm.init");
    imm.init(500);
  }
  {
    TraceScope scope("load_font");
    imm.font = load_font("res/nova.fnt");
  }
  GLuint blitProgram = create_program("res/blit.vert", "res/blit.frag");

  Canvas canvas = make_canvas(640, 360, 16);
  Sprites sprites = load_sprites();
  log_time("graphics init");

  settings.load();
  World world = build_world();
  log_time("level init");

  init_audio();

  float frameTimes[100] = {};
  double prevTime = clock_seconds();
  InputState input = {};
  Recorder recorder = {};
  check_gl_error("program init");
  log_time("done initializing");

  FrameClock clock = {};
  float shake = 0;
  int32_t frameCounter = 0;
  bool fullscreen = false;
  // The autopilot's runs are not the player's: they never touch the record or settings.txt.
  Autopilot pilot = {};
  float pilotRecord = 0;
  if (line.autopilot) {
    autopilot_start(pilot, line.person, uint32_t(time(nullptr)));
    pilot.quiet = true;
  }

  // ---- frame loop ----
  for (;;) {
    trace_begin("frame loop");
    double frameStart = clock_seconds();
    int windowWidth, windowHeight;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    int gameDisplay = SDL_GetWindowDisplayIndex(window);

    bool quit = process_events(input, window);
    SDL_SetRelativeMouseMode(SDL_TRUE);

    double now = clock_seconds();
    float dt = float(now - prevTime);
    CHECK(dt > 0);
    advance_frame_clock(clock, dt);

    bool uiWantsKeyboard = ImGui::GetIO().WantCaptureKeyboard;
    int ticks = take_ticks(clock);
    if (ticks > 0) {
      const bool* held = input.held;
      bool slow = held[SDL_SCANCODE_LCTRL] || held[SDL_SCANCODE_LGUI] || held[SDL_SCANCODE_RSHIFT];
      float h = time_scale(slow, held[SDL_SCANCODE_LSHIFT]) * TICK_PERIOD;
      int32_t pilotDx = 0, pilotDy = 0;
      if (line.autopilot) autopilot_frame(pilot, world, ticks, h, pilotDx, pilotDy);
      for (int i = 0; i < ticks; i++) {
        TraceScope scope("tick loop");
        TickInput tick = tick_input(input, uiWantsKeyboard);
        if (line.autopilot) {
          tick.mouseDx = i == 0 ? pilotDx : 0;
          tick.mouseDy = i == 0 ? pilotDy : 0;
        }
        float& record = line.autopilot ? pilotRecord : settings.record;
        if (run_tick(world, tick, h, shake, record) && !line.autopilot) settings.save();
        reset_tick_edges(input);
      }
    }

    advance_recording_timer(recorder, dt);

    std::copy(frameTimes + 1, frameTimes + 100, frameTimes);
    frameTimes[99] = dt;
    float frameSum = 0;
    for (float t : frameTimes) frameSum += t;
    float fps = 100 / frameSum;
    if (frameCounter % 100 == 99) printf("frame %5d     fps %3d\n", frameCounter, int(fps + 0.5f));

    if (FRAME_DOWN(input, SDL_SCANCODE_RETURN) && modifier(input, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT))
      fullscreen = toggle_fullscreen(window, gameDisplay, fullscreen);
    bool ctrl = modifier(input, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
    bool gui = modifier(input, SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI);
    if (FRAME_DOWN(input, SDL_SCANCODE_G) && (ctrl || gui)) toggle_recording(recorder, canvas);
    if (FRAME_DOWN(input, SDL_SCANCODE_BACKSLASH) && ctrl) {
      if (trace_write("trace.json"))
        printf("printed profiling trace\n");
      else
        printf("could not write trace.json\n");
    }
    if (FRAME_DOWN(input, SDL_SCANCODE_C)) clock.introClock = std::max(clock.introClock, INTRO_LENGTH);

    DrawableSize drawable = prepare_window(window);
    FrameInfo frame = {clock.introClock,
                       dt,
                       fps,
                       settings.record,
                       recorder.gifRecording,
                       FRAME_DOWN(input, SDL_SCANCODE_H) && !uiWantsKeyboard,
                       line.autopilot};
    compose_frame(canvas, world, sprites, frame, shake);
    if (FRAME_DOWN(input, SDL_SCANCODE_R)) {
      // The picture of this frame still shows the old world. Releasing it first
      // lets the new level reuse its grid block and halves the peak memory.
      if (line.autopilot) autopilot_start(pilot, line.person, uint32_t(time(nullptr)));  // lets go of the old grid
      release_world(world);
      world = build_world();
    }

    draw_canvas(canvas, blitProgram, drawable.w, drawable.h);
    check_gl_error("draw_canvas()");
    glClear(GL_DEPTH_BUFFER_BIT);
    imm.begin(windowWidth, windowHeight);
    imm.flush();
    glEnable(GL_CULL_FACE);
    run_debug_ui_frame();

    capture_frame(recorder, canvas);
    bool escape = FRAME_DOWN(input, SDL_SCANCODE_ESCAPE);
    reset_frame_edges(input);
    check_gl_error("after everything");
    if (clock_seconds() - frameStart > 0.004) trace_instant("frame >4ms");
    {
      TraceScope scope("buffer swap");
      swap_window(game);
    }
    fflush(stdout);
    fflush(stderr);
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS)) SDL_Delay(30);
    trace_end("frame loop");
    prevTime = now;
    frameCounter++;
    if (quit || escape) break;
  }

  // ---- shutdown ----
  finish_recording(recorder);
  printf("[] exiting game normally at %f seconds\n", trace_elapsed_seconds());
  fflush(stdout);
  return 0;
}
