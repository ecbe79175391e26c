// Entry point: brings the game up in a fixed order, runs the frame loop, and
// prints one closing line. Everything made at start-up lives until the process
// ends; the world is the only thing replaced later (restart with R).
#include <SDL2/SDL.h>
#include <glad/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/audio.h"
#include "autopilot/autopilot.h"
#include "autopilot/autopilot_report.h"
#include "check.h"
#include "app/command_line.h"
#include "draw/compose.h"
#include "frame/frame_clock.h"
#include "frame/frame_step.h"
#include "imm.h"
#include "input.h"
#include "level/level.h"
#include "level/level_prep.h"
#include "pixel.h"
#include "platform.h"
#include "player_files.h"
#include "app/present.h"
#include "app/recording.h"
#include "app/replay_modes.h"
#include "replay/replay_save.h"
#include "app/settings.h"
#include "shader.h"
#include "game/sim.h"
#include "trace.h"
#include "app/user_folder.h"
#include "app/window.h"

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
  use_parent_console();  // before the first line of output
  CommandLine line = {};
  std::string argumentError;
  if (!parse_command_line(argc, argv, line, argumentError)) {
    printf("%s\n%s", argumentError.c_str(), COMMAND_LINE_USAGE);
    fflush(stdout);
    return 2;
  }
  trace_start();
  // A replay named on the command line is read before the working directory
  // changes, so its path means what it meant to whoever typed it. A bad one
  // stops here, before anything is written.
  Playback playback = {};
  if (line.mode != GameMode::Play) {
    std::string reason;
    if (!read_replay_file(line.replayPath, playback.replay, reason)) {
      printf("%s\n", reason.c_str());
      fflush(stdout);
      return 2;
    }
  }
  std::string saveBest = line.saveBest ? absolute_path(line.saveBest) : std::string();
  random_seed(uint32_t(time(nullptr)));
  make_dpi_aware();
  if (char* base = SDL_GetBasePath()) {
    set_current_directory(base);
    SDL_free(base);
  }
  if (line.mode == GameMode::VerifyReplay) return verify_replay_mode(playback.replay);
  if (line.report)
    return run_autopilot_report(
        {line.runs, line.firstSeed, line.person, line.maxSeconds, line.saveBest ? saveBest.c_str() : nullptr});
  // The level's files and memory are made ready while the window comes up.
  LevelPrep levelPrep;
  start_level_prep(levelPrep);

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
  bool timedemo = line.mode == GameMode::Timedemo;
  if (timedemo) SDL_GL_SetSwapInterval(0);  // measure the loop, not the display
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

  Canvas canvas = make_canvas(CANVAS_WIDTH, CANVAS_HEIGHT, 16);
  Sprites sprites = load_sprites();
  log_time("graphics init");

  playerFolder = choose_player_folder(probe_game_folder(), user_data_folder);
  printf("[] files in %s\n", describe_player_folder().c_str());
  const std::string gifPath = player_file_path("out.gif"), tracePath = player_file_path("trace.json");
  settings.load();
  if (line.mode != GameMode::Play) begin_playback(playback, timedemo, debugCam);
  // A run's replay starts from the generator as the level builder found it.
  Replay runReplay = {};
  ReplaySaver replaySaver = {};
  start_replay(runReplay, random_state(), debugCam);
  World world = finish_level_prep(levelPrep);
  bool liveRun = !playback.on;  // the world is the player's (not a replay's): its end is saved
  log_time("level init");

  init_audio();

  float frameTimes[100] = {};
  double prevTime = clock_seconds();
  InputState input = {};
  Recorder recorder = {};
  check_gl_error("program init");
  log_time("done initializing");

  FrameClock clock = {};
  if (playback.on) {
    clock.introClock = INTRO_LENGTH;  // watching a run skips the intro, as C would
    if (!playback.timedemo) skip_still_frames(playback);
  }
  float shake = 0;
  int32_t frameCounter = 0;
  TickEvents tickEvents = {};
  int64_t runTicks = 0;  // ticks of the current run, from its world's build
  bool fullscreen = false;
  // The autopilot's runs are not the player's: they never touch the record or settings.txt.
  Autopilot pilot = {};
  float pilotRecord = 0;
  if (line.autopilot) autopilot_start(pilot, line.person, uint32_t(time(nullptr)));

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
    FrameTicks ticks = {};
    ticks.count = take_ticks(clock);
    bool playbackFrame = playback.on;
    if (playback.on) {
      // The recorded frame replaces both the clock's ticks and the player's input.
      if (playback.framesPlayed == 0) playback.start = frameStart;
      ticks = next_playback_frame(playback);
      playback.framesPlayed++;
      playback.ticksPlayed += ticks.count;
      reset_tick_edges(input);
    } else if (!liveRun) {
      // After a watched run: the world goes on, the mouse stays out of it.
      for (int i = 0; i < ticks.count; i++) ticks.inputs[i] = {};
      reset_tick_edges(input);
    } else if (ticks.count > 0) {
      const bool* held = input.held;
      ticks.slow = held[SDL_SCANCODE_LCTRL] || held[SDL_SCANCODE_LGUI] || held[SDL_SCANCODE_RSHIFT];
      ticks.fast = held[SDL_SCANCODE_LSHIFT];
      // Only the tick-edge input changes from one tick to the next, and only
      // by being reset, so the whole frame's inputs can be taken up front.
      for (int i = 0; i < ticks.count; i++) {
        ticks.inputs[i] = tick_input(input, uiWantsKeyboard);
        reset_tick_edges(input);
      }
      if (line.autopilot) {
        // The autopilot's hand replaces the mouse, as a player's would.
        int32_t pilotDx = 0, pilotDy = 0;
        autopilot_frame(pilot, world, ticks.count, tick_length(ticks), pilotDx, pilotDy);
        for (int i = 0; i < ticks.count; i++) {
          ticks.inputs[i].mouseDx = i == 0 ? pilotDx : 0;
          ticks.inputs[i].mouseDy = i == 0 ? pilotDy : 0;
        }
      }
    }
    tickEvents.len = 0;
    double simulationStart = clock_seconds();
    FrameStep step = run_frame_ticks(world, debugCam, ticks, runTicks, tickEvents);
    playback.simulation += clock_seconds() - simulationStart;
    runTicks += step.ticksRun;
    if (playbackFrame && !playback.on) report_playback_end(playback, step);
    play_tick_events(tickEvents, shake);
    // The autopilot's runs are not the player's: they keep a record of their
    // own and are never saved.
    bool playersRun = liveRun && !line.autopilot;
    if (playersRun) record_frame(runReplay, ticks, step);
    if (step.ended && line.autopilot) raise_record(pilotRecord, step.endDistance);
    if (step.ended && playersRun) {
      float before = settings.record;
      raise_record(settings.record, step.endDistance);
      settings.save();
      bool raised = std::isnan(before) || settings.record > before;
      save_run_replays(replaySaver, runReplay, raised, playerFolder.folder.c_str());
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
    if (FRAME_DOWN(input, SDL_SCANCODE_G) && (ctrl || gui)) toggle_recording(recorder, canvas, gifPath.c_str());
    if (FRAME_DOWN(input, SDL_SCANCODE_BACKSLASH) && ctrl) {
      if (trace_write(tracePath.c_str()))
        printf("printed profiling trace\n");
      else
        printf("could not write trace.json\n");
    }
    if (FRAME_DOWN(input, SDL_SCANCODE_C)) clock.introClock = std::max(clock.introClock, INTRO_LENGTH);

    DrawableSize drawable = prepare_window(window);
    FrameInfo frame = {clock.introClock,
                       dt,
                       fps,
                       line.autopilot ? pilotRecord : settings.record,
                       recorder.gifRecording,
                       FRAME_DOWN(input, SDL_SCANCODE_H) && !uiWantsKeyboard,
                       !liveRun,
                       line.autopilot};
    double compositionStart = clock_seconds();
    compose_frame(canvas, world, sprites, frame, shake);
    playback.composition += clock_seconds() - compositionStart;
    if (FRAME_DOWN(input, SDL_SCANCODE_R)) {
      // The picture of this frame still shows the old world. Releasing it first
      // lets the new level reuse its grid block and halves the peak memory.
      if (line.autopilot) autopilot_start(pilot, line.person, uint32_t(time(nullptr)));  // lets go of the old grid
      release_world(world);
      start_replay(runReplay, random_state(), debugCam);
      world = build_world();
      runTicks = 0;
      liveRun = true;  // R after (or during) a watched run starts a game of the player's own
      playback.on = false;
    }

    double presentationStart = clock_seconds();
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
      if (timedemo)
        SDL_GL_SwapWindow(window);
      else
        swap_window(game);
    }
    playback.presentation += clock_seconds() - presentationStart;
    fflush(stdout);
    fflush(stderr);
    if (!timedemo && !(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS)) SDL_Delay(30);
    trace_end("frame loop");
    prevTime = now;
    frameCounter++;
    if (timedemo && !playback.on) {
      printf("%s\n", timedemo_line(playback, clock_seconds()).c_str());
      break;
    }
    if (quit || escape) break;
  }

  // ---- shutdown ----
  finish_recording(recorder, gifPath.c_str());
  finish_replay_saves(replaySaver);
  printf("[] exiting game normally at %f seconds\n", trace_elapsed_seconds());
  fflush(stdout);
  // Stop the mixer before the process tears down what it reads.
  shutdown_audio();
  return 0;
}
