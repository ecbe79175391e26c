// Controllers in play: which pad plays and what its buttons mean (a table over
// hand-filled InputStates), and real hot-plug through the event pump with SDL's
// virtual joystick while a level plays frame by frame as the window plays it.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <cmath>
#include <functional>
#include <vector>

#include "app/controller_play.h"
#include "autopilot/headless_run.h"
#include "frame/stick_aim.h"
#include "game/replay_hash.h"
#include "host/event_pump_sdl.h"
#include "input.h"
#include "level/level.h"
#include "test_level.h"
#include "trace.h"

namespace {

Controller pad(SDL_JoystickID id) {
  Controller c = {};
  c.instanceId = id;
  return c;
}

TEST(ReadController, WhatThePlayingPadAsksOfAFrame) {
  struct Case {
    const char* what;
    std::function<void(Controller&)> touch;
    PadFrame want;
  } cases[] = {
      {"right stick aims",
       [](Controller& c) {
         c.rightStick = {0, -1};
       },
       {{0, -1}, false, false, false, false, false, false, false, false}},
      {"left stick aims too",
       [](Controller& c) {
         c.leftStick = {0.5f, 0};
       },
       {{0.5f, 0}, false, false, false, false, false, false, false, false}},
      {"right stick wins over the left",
       [](Controller& c) {
         c.leftStick = {1, 0};
         c.rightStick = {-1, 0};
       },
       {{-1, 0}, false, false, false, false, false, false, false, false}},
      {"Start: new run",
       [](Controller& c) { c.frame.down[PAD_BUTTON_START] = true; },
       {{0, 0}, true, false, false, false, false, false, false, false}},
      {"A: skip the intro",
       [](Controller& c) { c.frame.down[PAD_BUTTON_A] = true; },
       {{0, 0}, false, true, false, false, false, false, false, false}},
      {"left trigger: slow",
       [](Controller& c) { c.axes[PAD_AXIS_TRIGGERLEFT] = 0.8f; },
       {{0, 0}, false, false, true, false, false, false, false, false}},
      {"right trigger: fast",
       [](Controller& c) { c.axes[PAD_AXIS_TRIGGERRIGHT] = 1; },
       {{0, 0}, false, false, false, true, false, false, false, false}},
      {"Y: recording",
       [](Controller& c) { c.frame.down[PAD_BUTTON_Y] = true; },
       {{0, 0}, false, false, false, false, true, false, false, false}},
      {"share button: recording",
       [](Controller& c) { c.frame.down[PAD_BUTTON_MISC1] = true; },
       {{0, 0}, false, false, false, false, true, false, false, false}},
  };
  for (const Case& c : cases) {
    InputState input = {};
    list_add(input.controllers, pad(7));
    c.touch(input.controllers[0]);
    ControllerPlay play = {};
    PadFrame got = read_controller(play, input, 1.0f / 60);
    EXPECT_TRUE(play.chosen) << c.what;
    EXPECT_EQ(got.aim.x, c.want.aim.x) << c.what;
    EXPECT_EQ(got.aim.y, c.want.aim.y) << c.what;
    EXPECT_EQ(got.newRun, c.want.newRun) << c.what;
    EXPECT_EQ(got.skipIntro, c.want.skipIntro) << c.what;
    EXPECT_EQ(got.slow, c.want.slow) << c.what;
    EXPECT_EQ(got.fast, c.want.fast) << c.what;
    EXPECT_EQ(got.toggleRecording, c.want.toggleRecording) << c.what;
    EXPECT_FALSE(got.quit) << c.what;
    list_free(input.controllers);
  }
}

TEST(ReadController, TheFirstPadToMovePlaysUntilItIsUnplugged) {
  InputState input = {};
  list_add(input.controllers, pad(1));
  list_add(input.controllers, pad(2));
  ControllerPlay play = {};
  // Resting pads and a half-pulled trigger take nothing.
  input.controllers[0].axes[PAD_AXIS_TRIGGERLEFT] = 0.3f;
  EXPECT_FALSE(read_controller(play, input, 0.016f).slow);
  EXPECT_FALSE(play.chosen);
  // The second pad moves first: it plays, and the first one's stick is ignored.
  input.controllers[1].rightStick = {1, 0};
  read_controller(play, input, 0.016f);
  ASSERT_TRUE(play.chosen);
  EXPECT_EQ(play.playing, 2);
  input.controllers[0].rightStick = {0, 1};
  input.controllers[1].rightStick = {0, 0};
  PadFrame f = read_controller(play, input, 0.016f);
  EXPECT_EQ(f.aim.x, 0);
  EXPECT_EQ(f.aim.y, 0);
  input.controllers[0].frame.down[PAD_BUTTON_START] = true;
  EXPECT_FALSE(read_controller(play, input, 0.016f).newRun) << "the pad not playing restarts nothing";
  // Unplugged (the pump swap-removes it): the next to move takes over.
  list_remove(input.controllers, 1);
  f = read_controller(play, input, 0.016f);
  EXPECT_EQ(play.playing, 1);
  EXPECT_EQ(f.aim.y, 1);
  EXPECT_TRUE(f.newRun);
  list_free(input.controllers);
}

TEST(ReadController, BackQuitsOnlyWhenHeldForASecond) {
  InputState input = {};
  list_add(input.controllers, pad(3));
  ControllerPlay play = {};
  Controller& c = input.controllers[0];
  c.buttons[PAD_BUTTON_BACK] = c.frame.down[PAD_BUTTON_BACK] = true;
  int quits = 0, frames = 0;
  for (; frames < 100; frames++) {
    if (read_controller(play, input, 0.1f).quit) break;
    c.frame.down[PAD_BUTTON_BACK] = false;
  }
  EXPECT_GE(frames + 1, int(QUIT_HOLD_SECONDS / 0.1f)) << "quit before the hold was long enough";
  EXPECT_LE(frames + 1, int(QUIT_HOLD_SECONDS / 0.1f) + 1);
  for (int i = 0; i < 20; i++) quits += read_controller(play, input, 0.1f).quit;
  EXPECT_EQ(quits, 0) << "held on, it quits once";
  // Taps, however many, never add up.
  for (int i = 0; i < 30; i++) {
    c.buttons[PAD_BUTTON_BACK] = i % 3 != 2;
    quits += read_controller(play, input, 0.1f).quit;
  }
  EXPECT_EQ(quits, 0);
  list_free(input.controllers);
}

// ---- through the pump ----

SDL_Window* window;

void start_sdl_and_ui() {
  if (window) return;
  trace_start();
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");  // the hidden window never has focus
  Uint32 systems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;
  if (SDL_Init(systems) != 0) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_Init(systems), 0) << SDL_GetError();
  }
  window = SDL_CreateWindow("controller test", 0, 0, 320, 200, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  unsigned char* pixels;
  int w, h;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  ASSERT_TRUE(ImGui_ImplSDL2_InitForOpenGL(window, nullptr));
}

SDL_JoystickID attach(const char* name) {
  SDL_VirtualJoystickDesc desc = {};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = name;
  int device = SDL_JoystickAttachVirtualEx(&desc);
  EXPECT_GE(device, 0) << SDL_GetError();
  return SDL_JoystickGetDeviceInstanceID(device);
}

void detach(SDL_JoystickID id) {
  for (int i = 0; i < SDL_NumJoysticks(); i++)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) {
      ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
      return;
    }
  ADD_FAILURE() << "no pad " << id << " to detach";
}

// Sets an axis of an attached pad through the joystick the pump opened.
void tilt(const InputState& input, SDL_JoystickID id, int axis, int value) {
  for (const Controller& c : input.controllers)
    if (c.instanceId == id) {
      SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
      ASSERT_NE(joystick, nullptr) << "pad " << id << " is in the input but the pump has not opened it";
      ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, axis, Sint16(value)), 0) << SDL_GetError();
      return;
    }
  ADD_FAILURE() << "pad " << id << " is not open";
}

void push_motion(int dx, int dy) {
  SDL_Event e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// A level played frame by frame as the window plays it: the pump, the pad's
// reading, the ticks' mouse motion from the tick edges, the stick's motion on
// top, the ticks, the frame's jitter draws. `script` runs before each pump.
struct PumpedRun {
  HeadlessRun run = {};
  InputState input = {};
  OpenPads pads = {};  // what the pump opened for this run
  ControllerPlay play = {};
  std::vector<uint64_t> hashes;  // the run's state after every frame

  TestLevel level;

  PumpedRun() {
    run.rng = {4242};
    start_replay(run.replay, 4242, run.debugCam);
    run.world = level.build(run.rng);
    run.clock.introClock = INTRO_LENGTH;  // as C would
  }
  ~PumpedRun() {
    free_headless_run(run);
    list_free(input.controllers);
    close_pads(pads);
  }

  void frames(int count, const std::function<void(int)>& script) {
    for (int f = 0; f < count; f++) {
      script(f);
      pump_sdl_events(input, pads, window);
      PadFrame pad = read_controller(play, input, HEADLESS_FRAME_SECONDS);
      FrameTicks ticks = {};
      ticks.count = begin_headless_frame(run);
      for (int i = 0; i < ticks.count; i++) {
        ticks.inputs[i].mouseDx = input.tick.mouseDx;
        ticks.inputs[i].mouseDy = input.tick.mouseDy;
        reset_tick_edges(input);
      }
      add_stick_motion(ticks, run.world.aim, pad.aim);
      run_headless_frame(run, ticks);
      draw_camera_jitter(run.rng);
      reset_frame_edges(input);
      hashes.push_back(run_state_hash(run.world, run.rng));
    }
  }
};

// The mouse draws slow circles: the same hand in every run.
void mouse_hand(int frame) {
  if (frame % 6 == 0) push_motion(int(40 * std::cos(frame * 0.05f)), int(40 * std::sin(frame * 0.05f)));
}

class HotPlug : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start_sdl_and_ui(); }
  void SetUp() override {
    InputState scratch = {};
    OpenPads scratchPads = {};
    pump_sdl_events(scratch, scratchPads, window);  // whatever the system queued before
    list_free(scratch.controllers);
    close_pads(scratchPads);
  }
  void TearDown() override { EXPECT_EQ(SDL_NumJoysticks(), 0) << "a test left a pad attached"; }
};

TEST_F(HotPlug, PadsComingAndGoingChangeNothingButTheInput) {
  PumpedRun plain;
  plain.frames(300, mouse_hand);

  PumpedRun plugged;
  SDL_JoystickID a = -1, b = -1;
  plugged.frames(300, [&](int f) {
    mouse_hand(f);
    if (f == 30) a = attach("Pad A");
    if (f == 60) b = attach("Pad B");
    if (f == 100) detach(a);
    if (f == 140) a = attach("Pad A again");
    if (f == 200) detach(b);
    if (f == 250) detach(a);
  });
  ASSERT_EQ(plain.hashes.size(), plugged.hashes.size());
  for (size_t f = 0; f < plain.hashes.size(); f++)
    ASSERT_EQ(plugged.hashes[f], plain.hashes[f]) << "frame " << f << " differs with pads coming and going";
  EXPECT_GT(plain.run.runTicks, 1000);
  EXPECT_FALSE(plugged.play.chosen) << "untouched pads never take the game";
  // Every pad unplugged is closed by the pump: nothing of them is left open.
  EXPECT_EQ(plugged.input.controllers.len, 0u);
  EXPECT_EQ(plugged.pads.pads.len, 0u);
  for (SDL_JoystickID id : {a, b}) {
    EXPECT_EQ(SDL_JoystickFromInstanceID(id), nullptr) << "pad " << id << " still open";
    EXPECT_EQ(SDL_GameControllerFromInstanceID(id), nullptr) << "pad " << id << " still open as a controller";
  }
}

TEST_F(HotPlug, StickAndMouseInTurnAndAPadPulledMidTurnLeavesTheAim) {
  PumpedRun run;
  SDL_JoystickID a = -1, b = -1;
  auto angle = [&] { return std::atan2(run.run.world.aim.y, run.run.world.aim.x) * 180 / 3.14159265f; };
  run.frames(5, [&](int f) {
    if (f == 0) {
      a = attach("Pad A");
      b = attach("Pad B");
    }
  });
  ASSERT_EQ(run.input.controllers.len, 2u);
  // B moves first: its right stick, pushed up, turns the aim up.
  tilt(run.input, b, PAD_AXIS_RIGHTY, -32768);
  run.frames(30, [](int) {});
  EXPECT_NEAR(angle(), -90, 1);
  EXPECT_EQ(run.play.playing, b);
  // B let go, A pushes left: A is not the one playing, so the aim stays up.
  tilt(run.input, b, PAD_AXIS_RIGHTY, 0);
  tilt(run.input, a, PAD_AXIS_LEFTX, -32768);
  run.frames(30, [](int) {});
  EXPECT_NEAR(angle(), -90, 1);
  // The mouse, in turn: a flick to the right turns the aim right.
  run.frames(1, [](int) { push_motion(300, 0); });
  run.frames(10, [](int) {});
  EXPECT_LT(std::fabs(angle()), 20) << "the mouse turns the aim while the pad rests";
  // A rests; B pushed left-down, then pulled out in mid-turn: the aim stops where it was.
  tilt(run.input, a, PAD_AXIS_LEFTX, 0);
  tilt(run.input, b, PAD_AXIS_RIGHTX, -32768);
  tilt(run.input, b, PAD_AXIS_RIGHTY, 32767);
  run.frames(2, [](int) {});
  run.frames(1, [&](int) { detach(b); });
  Vec2 left = run.run.world.aim;
  EXPECT_GT(angle(), 20) << "B had begun to turn the aim";
  EXPECT_LT(angle(), 120) << "B had not finished turning the aim";
  run.frames(30, [](int) {});
  EXPECT_EQ(run.run.world.aim.x, left.x);
  EXPECT_EQ(run.run.world.aim.y, left.y);
  // Now A, the pad that is left, moves: it plays, and the aim turns left.
  tilt(run.input, a, PAD_AXIS_LEFTX, -32768);
  run.frames(40, [](int) {});
  EXPECT_EQ(run.play.playing, a);
  EXPECT_GT(std::fabs(angle()), 178);
  run.frames(1, [&](int) { detach(a); });
  EXPECT_EQ(run.input.controllers.len, 0u);
}

}  // namespace
