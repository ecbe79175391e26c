// The frame around the simulation: the fixed-step clock, the composition of a
// frame (checked pixel by pixel on a small scene).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "draw/compose.h"
#include "frame/frame_clock.h"
#include "frame/frame_step.h"

// ---- fixed-step clock ----

TEST(FrameClock, IntroRunsNoTicks) {
  FrameClock clock = {};
  for (int i = 0; i < 599; i++) {
    advance_frame_clock(clock, 1.0f / 60);
    EXPECT_EQ(take_ticks(clock), 0);
  }
  EXPECT_FLOAT_EQ(clock.tickAccumulator, 0);
}

TEST(FrameClock, SixtyFramesPerSecondRunFourTicksAndCarryTheRest) {
  FrameClock clock = {11, 0};
  advance_frame_clock(clock, 1.0f / 60);
  EXPECT_EQ(take_ticks(clock), 4);
  EXPECT_NEAR(clock.tickAccumulator, 1.0 / 60 - 0.016, 1e-6);
}

TEST(FrameClock, LongStallRunsFiftyTicksAndKeepsTheRestOfTheCap) {
  FrameClock clock = {11, 0};
  advance_frame_clock(clock, 2.0f);
  EXPECT_EQ(take_ticks(clock), 50);
  EXPECT_NEAR(clock.tickAccumulator, 0.3, 1e-5);
  advance_frame_clock(clock, 1.0f / 60);  // the next frames catch up, 50 at a time
  EXPECT_EQ(take_ticks(clock), 50);
}

TEST(FrameClock, FirstFramePastTheIntroStartsTheSimulation) {
  FrameClock clock = {9.99f, 0};
  advance_frame_clock(clock, 0.02f);
  EXPECT_NEAR(clock.tickAccumulator, 0.02, 1e-6);
  EXPECT_EQ(take_ticks(clock), 4);
}

TEST(FrameClock, TimeScales) {
  struct Case {
    bool slow, fast;
    float h;
  } cases[] = {{false, false, 0.004f}, {false, true, 0.02f}, {true, true, 0.002f}, {true, false, 0.0004f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(time_scale(c.slow, c.fast) * TICK_PERIOD, c.h) << "slow " << c.slow << " fast " << c.fast;
}

// ---- composition ----

namespace {

uint32_t solid_pixels[4][48 * 48 * 8];

Image solid_image(uint32_t* storage, int32_t w, int32_t h, uint32_t colour) {
  for (int i = 0; i < w * h; i++) storage[i] = colour;
  return {storage, w, h};
}

// A sheet of `frames` frames side by side, frame f filled with colours[f].
Tileset sheet(uint32_t* storage, int32_t fw, int32_t fh, int frames, const uint32_t* colours) {
  for (int y = 0; y < fh; y++)
    for (int x = 0; x < fw * frames; x++) storage[y * fw * frames + x] = colours[x / fw];
  return make_tileset({storage, fw * frames, fh}, fw, fh);
}

// Every glyph a solid 16 x 16 block, so text shows as rectangles of ink.
std::vector<uint8_t> fontAlpha(256 * 128, 255);

const uint32_t GREY = 0xFFC8C8C8;

// An opaque sprite pixel as draw_sprite leaves it: every channel times 255 / 256.
uint32_t blend(uint32_t colour) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) out |= ((((colour >> shift) & 0xFF) * 255) >> 8) << shift;
  return out;
}  // the tiles: 200, 200, 200
const uint32_t walkColours[4] = {0xFF000011, 0xFF000022, 0xFF000033, 0xFF000044};
const uint32_t attackColours[4] = {0xFF001100, 0xFF002200, 0xFF003300, 0xFF004400};

struct Scene : ::testing::Test {
  std::vector<uint8_t> block = std::vector<uint8_t>(672 * 392 * 4);
  Canvas canvas = {};
  std::vector<int32_t> cells;
  World world = {};
  Sprites sprites = {};
  FrameInfo frame = {20, 1.0f / 60, 60, 0, false, false, false, false, nullptr, nullptr, nullptr};
  float shake = 0;
  Rng rng = {1};
  FrameCues cues = {};                  // the last composition's
  int32_t gunshots = 0, musicStarts = 0;  // every composition's so far

  void SetUp() override {
    canvas = {block.data() + (16 * 672 + 16) * 4, 640, 360, 672, 16};
    cells.assign(200 * 50 * 3, -1);
    for (int c = 0; c < 200 * 50; c++) cells[c * 3] = 0;  // background everywhere
    world.grid = {cells.data(), 200, 50};
    world.pos = world.camera = world.origin = {80, 60};
    world.aim = {0, 1};
    sprites.tiles = make_tileset(solid_image(solid_pixels[0], 16, 16, GREY), 16, 16);
    sprites.player = solid_image(solid_pixels[1], 8, 16, 0xFF0000FF);
    sprites.cursor = solid_image(solid_pixels[2], 3, 3, 0xFFFF0000);
    sprites.ghost = solid_image(solid_pixels[3], 16, 16, 0xFF00FF00);
    static uint32_t walk[16 * 4 * 32], attack[48 * 4 * 48];
    sprites.walkerWalk = sheet(walk, 16, 32, 4, walkColours);
    sprites.walkerAttack = sheet(attack, 48, 48, 4, attackColours);
    sprites.font = {fontAlpha.data(), 256, 128, 16, 16, 8, 16};
  }
  void TearDown() override {
    list_free(world.ghosts);
    list_free(world.walkers);
    list_free(world.bullets);
  }
  uint32_t at(int x, int y) {
    uint32_t v;
    memcpy(&v, canvas.pixels + (y * canvas.stride + x) * 4, 4);
    return v & 0xFFFFFF;
  }
  void compose() {
    cues = compose_frame(canvas, world, rng, sprites, frame, shake);
    gunshots += cues.introGunshots;
    musicStarts += cues.musicStarts ? 1 : 0;
  }
};

}  // namespace

TEST(CameraOffset, SnapsTheCameraToTheCanvasCentreAndJittersWithinTheShake) {
  int32_t ox, oy;
  camera_offset({80, 60}, 0, 0.3f, 0.9f, 640, 360, ox, oy);
  EXPECT_EQ(ox, 320);
  EXPECT_EQ(oy, 300);
  camera_offset({80, 60}, 20, 0, 0.999999f, 640, 360, ox, oy);
  EXPECT_EQ(ox, 300);  // u = 0 gives -shake
  EXPECT_EQ(oy, 319);  // u just under 1 stays under +shake
}

TEST_F(Scene, DrawsTwoRandomValuesPerFrame) {
  uint32_t expected = 1;
  for (int i = 0; i < 2; i++) expected = expected * 3678575133u + 1u;
  compose();
  EXPECT_EQ(rng.state, expected);
}

TEST_F(Scene, AHeadlessFrameDrawsFromTheGeneratorWhatComposingItDoes) {
  // Replays and look-ahead runs skip the drawing but must keep the draws.
  bool debugCam = false;
  TickEvents events = {};
  FrameTicks noTicks = {};
  world.dead = true;  // no ticks run anyway; nothing else may draw
  Rng headless = {77};
  step_frame_headless(world, headless, debugCam, noTicks, 0, events);
  rng = {77};
  compose();
  EXPECT_EQ(rng.state, headless.state);
  list_free(events);
}

TEST_F(Scene, HudTextsSitWhereThePlayerExpectsThem) {
  world.pos.x = 92;  // distance 12: "distance: 12 meters", 19 bytes
  compose();
  // The text's cells, then its one-pixel shadow down and right, then the panel.
  EXPECT_EQ(at(168, 16), 0xFEFEFEu);
  EXPECT_EQ(at(471, 31), 0xFEFEFEu);
  EXPECT_EQ(at(472, 32), 0u);
  EXPECT_EQ(at(169, 32), 0u);
  EXPECT_EQ(at(165, 13), 0x797979u);  // 200 darkened with 155
  EXPECT_EQ(at(475, 35), 0x797979u);
  EXPECT_EQ(at(476, 35), 0xC8C8C8u);
  EXPECT_EQ(at(164, 36), 0xC8C8C8u);
  EXPECT_EQ(at(163, 12), 0xC8C8C8u);
  // "60fps", right-aligned with one empty cell to the edge.
  EXPECT_EQ(at(544, 16), 0xFEFEFEu);
  EXPECT_EQ(at(623, 31), 0xFEFEFEu);
  EXPECT_EQ(at(624, 16), 0xC8C8C8u);
  EXPECT_EQ(at(543, 16), 0xC8C8C8u);
}

TEST_F(Scene, GifMarkerOnlyWhileRecording) {
  compose();
  EXPECT_EQ(at(16, 16), 0xC8C8C8u);
  frame.gifCapturing = true;
  compose();
  EXPECT_EQ(at(16, 16), 0xFEFEFEu);
  EXPECT_EQ(at(63, 31), 0xFEFEFEu);
}

TEST_F(Scene, ReplayMarkerTakesTheGifMarkersPlaceAndPushesItRight) {
  // Cells of the test font are solid, so a glyph's first and last pixels tell where it sits.
  const uint32_t W = 0xFEFEFEu, B = 0xC8C8C8u;
  struct Case {
    bool replay, gif;
    uint32_t first, replayEnd, gap, gifStart, gifMiddle;  // at (16,16) (111,31) (120,16) (128,16) (159,31)
  } cases[] = {
      {false, false, B, B, B, B, B},
      {true, false, W, W, B, B, B},
      {false, true, W, B, B, B, B},  // "GIF" alone at the place: (16, 16) to (63, 31)
      {true, true, W, W, B, W, W},   // "REPLAY GIF"
  };
  for (const Case& c : cases) {
    frame.replayMarker = c.replay;
    frame.gifCapturing = c.gif;
    compose();
    std::string name = std::string(c.replay ? "REPLAY" : "-") + (c.gif ? " GIF" : " -");
    EXPECT_EQ(at(16, 16), c.first) << name;
    EXPECT_EQ(at(111, 31), c.replayEnd) << name;
    EXPECT_EQ(at(120, 16), c.gap) << name;
    EXPECT_EQ(at(128, 16), c.gifStart) << name;
    EXPECT_EQ(at(159, 31), c.gifMiddle) << name;  // its third glyph reaches into the distance panel
  }
}

TEST_F(Scene, GameOverScreenDarkensTheWorldAndShowsTheResult) {
  world.dead = true;
  compose();
  EXPECT_EQ(at(248, 84), 0xFEFEFEu);   // "GAME OVER"
  EXPECT_EQ(at(247, 84), 0x4A4A4Au);   // 200 darkened with 95
  EXPECT_EQ(at(152, 276), 0xFEFEFEu);  // "Press R to try again."
  EXPECT_EQ(at(487, 291), 0xFEFEFEu);
  EXPECT_EQ(at(488, 291), 0x4A4A4Au);
  EXPECT_EQ(at(544, 16), 0xFEFEFEu);  // the frame rate is not dimmed
}

TEST_F(Scene, PlayerCursorAndShieldVanishWhenTheRunEndsWhileEnemiesStay) {
  list_add(world.ghosts, Ghost{{70, 60}, 1});
  list_add(world.walkers, Walker{{90, 60}, {90, 60}, 0, 0, true});
  list_add(world.bullets, Bullet{{80, 70}, {0, 0}});
  // Canvas positions: player (320, 180), cursor (320, 188), shield centre (320, 196),
  // ghost (240, 180), walker (400, 180), bullet (320, 260).
  compose();
  EXPECT_EQ(at(320, 180), 0x0000FEu) << "player";
  EXPECT_EQ(at(320, 188), 0xFE0000u) << "cursor";
  EXPECT_EQ(at(320, 196), 0x80FF80u) << "shield";
  world.dead = true;
  compose();
  auto undarkened = [](uint32_t rgb) {
    uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    return ((r * 95) >> 8) | (((g * 95) >> 8) << 8) | (((b * 95) >> 8) << 16);
  };
  EXPECT_EQ(at(320, 180), undarkened(0xC8C8C8)) << "player gone";
  EXPECT_EQ(at(320, 196), undarkened(0xC8C8C8)) << "shield gone";
  EXPECT_EQ(at(240, 180), undarkened(0x00FE00)) << "ghost still drawn";
  EXPECT_EQ(at(400, 180), undarkened(blend(walkColours[0]))) << "walker still drawn";
  EXPECT_EQ(at(320, 260), undarkened(0x00007F)) << "bullet core still drawn";
  EXPECT_EQ(at(320 + 5, 260), undarkened(0x0000FF)) << "bullet rim";
}

TEST_F(Scene, WalkerFramesFollowTheAttackAndWalkClocks) {
  struct Case {
    float attackTime, walkTime;
    uint32_t colour;
  } cases[] = {
      {0.3f, 0, attackColours[0]},   // a strike starts at frame 0
      {0.15f, 0, attackColours[2]},  // halfway: (int)(0.5 * 4)
      {0.01f, 0, attackColours[3]},  // never past the last column
      {0, 0.35f, walkColours[3]},    // 0.35 s of walking: frame 3
      {0, 0.45f, walkColours[0]},    // frame 4 wraps to 0
  };
  for (const Case& c : cases) {
    world.walkers.len = 0;
    list_add(world.walkers, Walker{{80, 50}, {80, 50}, c.walkTime, c.attackTime, false});
    compose();
    EXPECT_EQ(at(320, 100), blend(c.colour)) << "attackTime " << c.attackTime << " walkTime " << c.walkTime;
  }
}

// With the game's own walker sheets: a walker heading right (drawn as the sheet
// holds it) and one heading left (mirrored) each look where they go, walking
// and striking alike. The face is found by the eye, the one pixel colour of
// the walker art that nothing else in its frames uses.
TEST_F(Scene, WalkersFaceTheWayTheyGo) {
  Image walk = load_image("res/walker.png"), attack = load_image("res/walker-attack.png");
  sprites.walkerWalk = make_tileset(walk, 16, 32);
  sprites.walkerAttack = make_tileset(attack, 48, 48);
  const uint32_t eye = blend(0xFF5AE0FF) & 0xFFFFFF;  // (255, 224, 90), as draw_sprite_frame leaves it
  struct Case {
    bool facingRight;
    float walkTime, attackTime;
  } cases[] = {
      {true, 0, 0},     {false, 0, 0},       // standing
      {true, 0.35f, 0}, {false, 0.35f, 0},   // mid-stride
      {true, 0, 0.3f},  {false, 0, 0.3f},    // winding up a strike
      {true, 0, 0.15f}, {false, 0, 0.15f},   // the blow
      {true, 0, 0.09f}, {false, 0, 0.09f},   // follow-through, club overhead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.facingRight ? "heading right" : "heading left") << ", walkTime "
                                    << c.walkTime << ", attackTime " << c.attackTime);
    world.walkers.len = 0;
    list_add(world.walkers, Walker{{80, 50}, {80, 50}, c.walkTime, c.attackTime, c.facingRight});
    compose();
    // The walker's centre is canvas (320, 100); the biggest frame reaches 24 pixels around it.
    int eyesLeft = 0, eyesRight = 0;
    for (int y = 76; y < 124; y++)
      for (int x = 296; x < 344; x++)
        if (at(x, y) == eye) (x < 320 ? eyesLeft : eyesRight)++;
    ASSERT_GT(eyesLeft + eyesRight, 0) << "no eye drawn";
    if (c.facingRight) {
      EXPECT_EQ(eyesLeft, 0) << "an eye on the back of the head";
    } else {
      EXPECT_EQ(eyesRight, 0) << "an eye on the back of the head";
    }
  }
  free(walk.pixels);
  free(attack.pixels);
}

TEST_F(Scene, HitBoxesAreDrawnWhileTheAppsFlagIsOn) {
  frame.debugDraw = true;
  testing::internal::CaptureStdout();
  compose();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the app toggles the flag and says so";
  // The player's 0.8 x 1.8 box: 6 x 14 pixels of magenta tint over the player sprite.
  uint32_t r = (254 * 55 + 51000) >> 8, g = (0 * 55 + 20000) >> 8, b = (0 * 55 + 51000) >> 8;
  EXPECT_EQ(at(320, 180), r | g << 8 | b << 16);
  world.dead = true;  // the box is drawn after the run has ended too
  frame.debugDraw = false;
  compose();
  uint32_t bare = at(320, 180);
  frame.debugDraw = true;
  compose();
  EXPECT_NE(at(320, 180), bare);
}

TEST_F(Scene, IntroCuesPlayOnceEachAndTheMusicStartsAfterTheIntro) {
  float introClock = 0;
  for (int i = 0; i < 700; i++) {  // 11.67 s at 60 frames per second
    introClock += 1.0f / 60;
    frame.introClock = introClock;
    compose();
  }
  EXPECT_EQ(gunshots, 5);
  EXPECT_EQ(musicStarts, 1);
}

TEST_F(Scene, ALongFirstFramePlaysEveryCueItPasses) {
  frame.introClock = 3.0f;
  frame.dt = 3.0f;
  compose();
  EXPECT_EQ(cues.introGunshots, 2);  // lines 1 (1.43 s) and 2 (2.86 s)
  EXPECT_FALSE(cues.musicStarts);
  EXPECT_EQ(shake, 10);
  // Lines shown so far: the first line's row is lit, the third line's row is not.
  EXPECT_EQ(at(320, 180 - 8 * 16), 0xFEFEFEu);
  EXPECT_NE(at(320, 180), 0xFEFEFEu);
}

TEST_F(Scene, ShakeDecaysEveryFrameAndNeverGoesNegative) {
  shake = 1;
  frame.dt = 0.01f;
  compose();
  EXPECT_NEAR(shake, 0.7f, 1e-6);
  compose();
  compose();
  compose();
  EXPECT_EQ(shake, 0);
  shake = NAN;
  compose();
  EXPECT_EQ(shake, 0);
}
