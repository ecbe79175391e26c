// The host's event pump driven with real SDL events pushed into the queue,
// through the debug UI's SDL2 backend exactly as the game runs it. (What each
// event means to the game, without SDL, is tests/lib/input_test.cpp's.)
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <cmath>
#include <cstring>

#include "host/event_pump_sdl.h"
#include "input.h"
#include "trace.h"

namespace {

// Shared by every test in both suites; it stays null until start_sdl_and_ui has run once, and from
// then on it marks SDL and the UI as started.
SDL_Window* window;

// A hidden window on the display the tests get (Xvfb in CI); without one, the
// offscreen driver still gives SDL's event queue and a window for the UI.
void start_sdl_and_ui() {
  // SetUpTestSuite runs again for ControllerPump, which inherits it; this guard keeps SDL, the
  // window and the UI context from being set up twice.
  if (window) return;
  trace_start();
  // The window is hidden and never has focus; SDL drops joystick motion without focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // The first attempt uses whatever video driver SDL picks. If that fails, the offscreen driver is
  // forced and the second attempt must succeed.
  Uint32 systems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;
  if (SDL_Init(systems) != 0) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_Init(systems), 0) << SDL_GetError();
  }
  window = SDL_CreateWindow("input test", 0, 0, 320, 200, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  ImGui::CreateContext();
  // With a null file name, ImGui reads and writes no settings file, so no earlier run can change
  // window state between tests.
  ImGui::GetIO().IniFilename = nullptr;
  unsigned char* pixels;
  int w, h;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // NewFrame wants a built atlas
  // The backend gets the window but no GL context. Here it only feeds events and NewFrame; nothing
  // is drawn.
  ASSERT_TRUE(ImGui_ImplSDL2_InitForOpenGL(window, nullptr));
}

// The type goes into both the union tag and the key member. The pressed or released state follows
// from the type. A nonzero repeat marks an auto-repeat press, which AutoRepeatSetsOnlyDownRepeat
// relies on.
SDL_Event key_event(Uint32 type, int scancode, int repeat = 0) {
  SDL_Event e = {};
  e.type = type;
  e.key.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = Uint8(repeat);
  e.key.keysym.scancode = SDL_Scancode(scancode);
  return e;
}

// Only the relative deltas are set; the absolute x and y stay zero.
SDL_Event motion_event(int dx, int dy) {
  SDL_Event e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

SDL_Event button_event(Uint32 type, int button) {
  SDL_Event e = {};
  e.type = type;
  e.button.button = Uint8(button);
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  return e;
}

SDL_Event wheel_event(int y) {
  SDL_Event e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  return e;
}

// An ASSERT failure here returns only from this helper. The calling test goes on, and its later
// expectations report what is missing.
void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

// One frame of the debug UI. With `typing`, a text field holds the keyboard
// focus (the UI then wants the keyboard); with `holdMouse`, the application asks
// the UI to keep the mouse. The flags take effect from the next frame on.
void ui_frame(bool typing, bool holdMouse) {
  // Static so the field keeps its contents and identity from one frame to the next.
  static char text[32];
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  if (typing) {
    ImGui::Begin("console");
    // Focus is requested only while nothing is active. Once the field takes focus it stays active,
    // and the request is not repeated each frame.
    if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("command", text, sizeof text);
    ImGui::End();
  }
  if (holdMouse) ImGui::CaptureMouseFromApp(true);
  ImGui::EndFrame();
}

void settle_ui(bool typing, bool holdMouse) {
  // Four frames give the focus request and the mouse hold time to take effect, since they start
  // from the next frame. The asserts then confirm the UI's capture flags match what was asked for.
  for (int i = 0; i < 4; i++) ui_frame(typing, holdMouse);
  ASSERT_EQ(ImGui::GetIO().WantCaptureKeyboard, typing);
  ASSERT_EQ(ImGui::GetIO().WantCaptureMouse, holdMouse);
}

class InputPump : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start_sdl_and_ui(); }

  // Each test starts with the UI capturing neither keyboard nor mouse. Anything SDL queued earlier
  // is drained into a throwaway state, so it cannot appear as this test's input, and that state is
  // freed at once.
  void SetUp() override {
    settle_ui(false, false);
    InputState scratch = {};
    OpenPads scratchPads = {};
    pump_sdl_events(scratch, scratchPads, window);  // whatever the system queued before the test
    list_free(scratch.controllers);
    close_pads(scratchPads);
  }

  void TearDown() override {
    list_free(input.controllers);
    close_pads(pads);
  }

  // As EventsAfterQuitAreStillApplied shows, this returns true when the drained queue held a quit
  // event and false for an empty queue.
  bool pump() { return pump_sdl_events(input, pads, window); }

  InputState input = {};
  OpenPads pads = {};  // the pads this test's pump opened
};

// The frame reset clears only frame edges, so the tick edges collect both pumps. The tick mouse
// delta is 3 + 4 = 7 and -2 + 5 = 3, while the frame delta holds only the second motion.
TEST_F(InputPump, TickEdgesWaitForTheNextTickAndAreSeenByExactlyOne) {
  push(key_event(SDL_KEYDOWN, SDL_SCANCODE_F));
  push(motion_event(3, -2));
  pump();
  EXPECT_TRUE(FRAME_DOWN(input, SDL_SCANCODE_F));
  reset_frame_edges(input);  // a frame that ran no tick

  push(motion_event(4, 5));
  pump();
  EXPECT_FALSE(FRAME_DOWN(input, SDL_SCANCODE_F));
  EXPECT_EQ(input.frame.mouseDx, 4);
  EXPECT_EQ(input.frame.mouseDy, 5);
  // The first tick sees the press of the earlier frame and all the motion since.
  EXPECT_TRUE(TICK_DOWN(input, SDL_SCANCODE_F));
  EXPECT_EQ(input.tick.mouseDx, 7);
  EXPECT_EQ(input.tick.mouseDy, 3);
  reset_tick_edges(input);
  EXPECT_FALSE(TICK_DOWN(input, SDL_SCANCODE_F));
  EXPECT_EQ(input.tick.mouseDx, 0);
  EXPECT_TRUE(input.held[SDL_SCANCODE_F]);
}

// Both events are drained in a single pump. Held ends false, but every edge from both presses
// stays set.
TEST_F(InputPump, PressAndReleaseInOneFrameLeaveBothEdges) {
  push(key_event(SDL_KEYDOWN, SDL_SCANCODE_R));
  push(key_event(SDL_KEYUP, SDL_SCANCODE_R));
  pump();
  EXPECT_FALSE(input.held[SDL_SCANCODE_R]);
  for (const InputEdges* edges : {&input.tick, &input.frame}) {
    EXPECT_TRUE(edges->down[SDL_SCANCODE_R]);
    EXPECT_TRUE(edges->downRepeat[SDL_SCANCODE_R]);
    EXPECT_TRUE(edges->up[SDL_SCANCODE_R]);
  }
}

TEST_F(InputPump, AutoRepeatSetsOnlyDownRepeat) {
  push(key_event(SDL_KEYDOWN, SDL_SCANCODE_D));
  pump();
  reset_frame_edges(input);
  push(key_event(SDL_KEYDOWN, SDL_SCANCODE_D, 1));
  pump();
  EXPECT_FALSE(input.frame.down[SDL_SCANCODE_D]);
  EXPECT_TRUE(input.frame.downRepeat[SDL_SCANCODE_D]);
  EXPECT_FALSE(input.frame.up[SDL_SCANCODE_D]);
  EXPECT_TRUE(input.held[SDL_SCANCODE_D]);
}

// W is pressed before the text field takes focus. Its release must still land so W does not stay
// held, while the new A press is dropped entirely.
TEST_F(InputPump, WhileTypingInTheUiPressesAreSwallowedButReleasesLand) {
  push(key_event(SDL_KEYDOWN, SDL_SCANCODE_W));
  pump();
  reset_tick_edges(input);
  reset_frame_edges(input);

  settle_ui(true, false);
  push(key_event(SDL_KEYDOWN, SDL_SCANCODE_A));
  push(key_event(SDL_KEYUP, SDL_SCANCODE_W));
  pump();
  EXPECT_FALSE(input.held[SDL_SCANCODE_A]);
  EXPECT_FALSE(TICK_DOWN(input, SDL_SCANCODE_A));
  EXPECT_FALSE(input.frame.downRepeat[SDL_SCANCODE_A]);
  EXPECT_FALSE(input.held[SDL_SCANCODE_W]);
  EXPECT_TRUE(input.tick.up[SDL_SCANCODE_W]);
  EXPECT_TRUE(input.frame.up[SDL_SCANCODE_W]);
  settle_ui(false, false);
}

// The right button is held before the UI takes the mouse. The left press and the wheel are
// dropped, but the right release and both motions count: -6 + 2 = -4 and 1 + 2 = 3. Releasing the
// mouse hold afterwards lets presses and the wheel through again.
TEST_F(InputPump, WhileTheUiHoldsTheMouseOnlyReleasesAndMotionCount) {
  push(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT));
  pump();
  EXPECT_TRUE(input.mouseRight);
  reset_frame_edges(input);

  settle_ui(false, true);
  push(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
  push(button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT));
  push(wheel_event(2));
  push(motion_event(-6, 1));
  push(motion_event(2, 2));
  pump();
  EXPECT_FALSE(input.mouseLeft);
  EXPECT_FALSE(input.frame.leftDown);
  EXPECT_EQ(input.frame.wheel, 0);
  EXPECT_FALSE(input.mouseRight);
  EXPECT_TRUE(input.frame.rightUp);
  EXPECT_TRUE(input.tick.rightUp);
  EXPECT_EQ(input.frame.mouseDx, -4);
  EXPECT_EQ(input.frame.mouseDy, 3);

  settle_ui(false, false);
  push(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE));
  push(wheel_event(-1));
  pump();
  EXPECT_TRUE(input.mouseMiddle);
  EXPECT_TRUE(input.frame.middleDown);
  EXPECT_EQ(input.frame.wheel, -1);
}

// A quit does not stop the pump; the events queued after it are applied in the same call. The
// second pump finds the queue empty and returns false.
TEST_F(InputPump, EventsAfterQuitAreStillApplied) {
  SDL_Event quit = {};
  quit.type = SDL_QUIT;
  push(quit);
  push(key_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
  push(motion_event(9, 0));
  EXPECT_TRUE(pump());
  EXPECT_TRUE(FRAME_DOWN(input, SDL_SCANCODE_ESCAPE));
  EXPECT_EQ(input.frame.mouseDx, 9);
  EXPECT_FALSE(pump());
}

// The window is moved first so that the window corner differs from the screen origin. The expected
// 30 and 40 then come only from subtracting the window position.
TEST_F(InputPump, CursorIsMeasuredFromTheWindowCorner) {
  SDL_SetWindowPosition(window, 100, 50);
  int x, y;
  SDL_GetWindowPosition(window, &x, &y);
  if (SDL_WarpMouseGlobal(x + 30, y + 40) != 0) GTEST_SKIP() << "no global cursor here: " << SDL_GetError();
  pump();
  EXPECT_EQ(input.mouseX, 30);
  EXPECT_EQ(input.mouseY, 40);
}

// Controllers come from SDL's virtual joystick driver, so add and remove events
// are the real ones SDL sends for a plugged-in pad.
class ControllerPump : public InputPump {
 protected:
  // Returns the instance id, not the device index, because controller events and Controller
  // entries are keyed by instance id.
  SDL_JoystickID attach(const char* name) {
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = CONTROLLER_AXIS_COUNT;
    desc.nbuttons = 15;
    desc.name = name;
    int device = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(device, 0) << SDL_GetError();
    EXPECT_TRUE(SDL_IsGameController(device)) << name;
    return SDL_JoystickGetDeviceInstanceID(device);
  }

  // Device indices differ from instance ids, so each index is checked until the one with this id
  // is found.
  void detach(SDL_JoystickID id) {
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
      }
    }
  }

  // Detaching runs from the last index down, because removing a joystick shifts the indices after
  // it. The pump then handles the removal events before the emptiness checks.
  void TearDown() override {
    for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    pump();
    EXPECT_EQ(input.controllers.len, 0u);
    EXPECT_EQ(pads.pads.len, 0u) << "every pad pulled out is closed";
    Controller zero = {};
    EXPECT_EQ(memcmp(&input.controller, &zero, sizeof zero), 0) << "no controller left: the copy is all zero";
    InputPump::TearDown();
  }

  void push_axis(SDL_JoystickID id, int axis, int value) {
    SDL_Event e = {};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = id;
    e.caxis.axis = Uint8(axis);
    e.caxis.value = Sint16(value);
    push(e);
  }

  void push_button(Uint32 type, SDL_JoystickID id, int button) {
    SDL_Event e = {};
    e.type = type;
    e.cbutton.which = id;
    e.cbutton.button = Uint8(button);
    e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    push(e);
  }
};

// Removing slot 0 moves the last controller, C, into it, as list_remove does. The
// single-controller copy then equals the new first entry.
TEST_F(ControllerPump, RemovingTheFirstMovesTheLastIntoItsPlace) {
  ASSERT_EQ(input.controllers.len, 0u);
  SDL_JoystickID a = attach("Pad A"), b = attach("Pad B"), c = attach("Pad C");
  pump();
  ASSERT_EQ(input.controllers.len, 3u);
  EXPECT_EQ(input.controllers[0].instanceId, a);
  EXPECT_EQ(input.controllers[1].instanceId, b);
  EXPECT_EQ(input.controllers[2].instanceId, c);
  ASSERT_EQ(pads.pads.len, 3u);
  EXPECT_STREQ(SDL_GameControllerName(pads.pads[2].gameController), "Pad C");
  EXPECT_EQ(input.controller.instanceId, a);

  detach(a);
  pump();
  ASSERT_EQ(input.controllers.len, 2u);
  EXPECT_EQ(input.controllers[0].instanceId, c);
  EXPECT_EQ(input.controllers[1].instanceId, b);
  EXPECT_EQ(memcmp(&input.controller, &input.controllers[0], sizeof(Controller)), 0);
  // The pump closed A's handles; B and C stay open.
  EXPECT_EQ(pads.pads.len, 2u);
  EXPECT_EQ(SDL_JoystickFromInstanceID(a), nullptr);
  EXPECT_NE(SDL_JoystickFromInstanceID(b), nullptr);
}

// SDL's most negative value is one step past -32767, yet the test expects exactly -1 both on the
// raw axis and on the stick after the dead zone.
TEST_F(ControllerPump, FullLeftDeflectionReadsMinusOneThroughTheDeadZone) {
  SDL_JoystickID id = attach("Pad");
  pump();
  ASSERT_EQ(input.controllers.len, 1u);
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(SDL_JoystickFromInstanceID(id), SDL_CONTROLLER_AXIS_LEFTX, -32768), 0);
  pump();
  EXPECT_EQ(input.controller.instanceId, id);
  EXPECT_EQ(input.controller.axes[SDL_CONTROLLER_AXIS_LEFTX], -1.0f);
  EXPECT_FLOAT_EQ(input.controller.leftStick.x, -1.0f);
  EXPECT_FLOAT_EQ(input.controller.leftStick.y, 0.0f);
}

// half is 16384 / 32767. The X360-named pad was attached first, so it is controllers[0]. Its stick
// axes go through x360_curve, which gives about 0.75 here, while its trigger and every axis of the
// plain pad stay linear.
TEST_F(ControllerPump, X360NamesCurveTheSticksButNotTheTriggers) {
  SDL_JoystickID x360 = attach("X360 Wireless Receiver"), plain = attach("Generic Pad");
  pump();
  ASSERT_EQ(input.controllers.len, 2u);
  float half = 16384 / 32767.0f;
  struct Case {
    SDL_JoystickID id;
    int axis;
    float want;
  } cases[] = {
      {x360, SDL_CONTROLLER_AXIS_LEFTX, x360_curve(half)},
      {x360, SDL_CONTROLLER_AXIS_RIGHTY, x360_curve(half)},
      {x360, SDL_CONTROLLER_AXIS_TRIGGERLEFT, half},
      {plain, SDL_CONTROLLER_AXIS_LEFTX, half},
  };
  for (const Case& k : cases) push_axis(k.id, k.axis, 16384);
  push_axis(x360, 9, 16384);  // no such axis: ignored
  pump();
  for (const Case& k : cases) {
    const Controller* c = k.id == x360 ? &input.controllers[0] : &input.controllers[1];
    EXPECT_FLOAT_EQ(c->axes[k.axis], k.want) << "axis " << k.axis << " of " << (k.id == x360 ? "X360" : "plain");
  }
  EXPECT_NEAR(input.controllers[0].axes[SDL_CONTROLLER_AXIS_LEFTX], 0.75f, 1e-4f);
}

// After a tick reset, the copy and controllers[0] lose their tick edges but keep their frame
// edges. The frame down edge then stays set through the release until reset_frame_edges clears
// both.
TEST_F(ControllerPump, ButtonEdgesFollowBothScalesAndTheCopy) {
  SDL_JoystickID id = attach("Pad");
  pump();
  push_button(SDL_CONTROLLERBUTTONDOWN, id, SDL_CONTROLLER_BUTTON_A);
  push_button(SDL_CONTROLLERBUTTONDOWN, id, CONTROLLER_BUTTON_COUNT + 3);  // ignored
  pump();
  EXPECT_TRUE(input.controller.buttons[SDL_CONTROLLER_BUTTON_A]);
  EXPECT_TRUE(input.controller.tick.down[SDL_CONTROLLER_BUTTON_A]);
  EXPECT_TRUE(input.controller.frame.down[SDL_CONTROLLER_BUTTON_A]);
  reset_tick_edges(input);
  EXPECT_FALSE(input.controller.tick.down[SDL_CONTROLLER_BUTTON_A]);
  EXPECT_FALSE(input.controllers[0].tick.down[SDL_CONTROLLER_BUTTON_A]);
  EXPECT_TRUE(input.controllers[0].frame.down[SDL_CONTROLLER_BUTTON_A]);
  EXPECT_TRUE(input.controller.buttons[SDL_CONTROLLER_BUTTON_A]);

  push_button(SDL_CONTROLLERBUTTONUP, id, SDL_CONTROLLER_BUTTON_A);
  pump();
  EXPECT_FALSE(input.controller.buttons[SDL_CONTROLLER_BUTTON_A]);
  EXPECT_TRUE(input.controller.frame.down[SDL_CONTROLLER_BUTTON_A]);  // sticky until the frame reset
  EXPECT_TRUE(input.controller.frame.up[SDL_CONTROLLER_BUTTON_A]);
  reset_frame_edges(input);
  EXPECT_FALSE(input.controllers[0].frame.up[SDL_CONTROLLER_BUTTON_A]);
  EXPECT_FALSE(input.controller.frame.up[SDL_CONTROLLER_BUTTON_A]);
}

}  // namespace
