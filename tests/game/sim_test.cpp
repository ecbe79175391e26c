// One simulation tick on small hand-built worlds: falling and the ground,
// the camera, the aim, bullets and the shield, ghosts, walkers, the end of a run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/shield.h"
#include "game/sim.h"

namespace {

const float tick = 0.004f;  // game seconds per tick at normal speed

struct PlayedSound {
  Sound sound;
  float volume;
};
// A 60 x 50-cell world (120 x 100 units) with no ground, the player at rest at
// (80, 60) and the camera on it, as a new run starts.
struct SimTest : testing::Test {
  World world = {};
  Rng rng = {12345};
  bool debugCam = false;
  TickInput input = {};
  // What the ticks asked for, as the app would have played it.
  float shake = 0;
  std::vector<PlayedSound> played;
  std::vector<float> debugCamToggles;

  void SetUp() override {
    world.grid.width = 60;
    world.grid.height = 50;
    world.grid.cells = static_cast<int32_t*>(malloc(sizeof(int32_t) * 60 * 50 * 3));
    for (int i = 0; i < 60 * 50 * 3; i++) world.grid.cells[i] = -1;
    world.pos = world.camera = world.origin = {80, 60};
  }
  void TearDown() override {
    free(world.grid.cells);  // the test's own block: the world only borrows it
    release_world(world);
  }

  void set_ground(int col, int row) { world.grid.cells[(row * world.grid.width + col) * 3 + 2] = 5; }
  void fill_row(int row) {
    for (int c = 0; c < world.grid.width; c++) set_ground(c, row);
  }
  // A tick and what it asked for; true when the run ended in it.
  bool step(float h = tick) {
    TickEvents events = {};
    bool wasAlive = !world.dead;
    run_tick(world, rng, debugCam, input, h, events);
    apply_tick_shake(events, shake);
    for (const TickEvent& e : events) {
      if (e.kind == TickEventKind::PlaySound) played.push_back({e.sound, e.value});
      if (e.kind == TickEventKind::DebugCamToggled) debugCamToggles.push_back(e.value);
    }
    list_free(events);
    input = {};
    return wasAlive && world.dead;
  }
  Bullet& add_bullet(Vec2 pos, Vec2 vel) { return list_add(world.bullets, Bullet{pos, vel}); }
  // The speed a bullet has after one tick's relaxation.
  static float relaxed(float speed, float h = tick) { return (speed - 16) * std::pow(0.4f, h) + 16; }
};

// --- Falling, ground contact and the end of a run ---

TEST_F(SimTest, FreeFallFollowsTheDiscreteSumAndDiesOnTheFirstTouchingTick) {
  fill_row(40);  // top at y = 80; the box bottom is pos.y + 0.9
  // Semi-implicit steps: after n ticks y = 60 + 8 h^2 n (n + 1) / 2, which is
  // the closed form 4 t^2 plus 4 h t. The box first passes y = 80 at n = 546.
  // Float sums lose at most half an ulp per tick: 1e-6 near a speed of 16,
  // 4e-6 near y = 80.
  int deathTick = -1;
  for (int n = 1; n <= 600 && deathTick < 0; n++) {
    if (step()) deathTick = n;
    double exact = 60 + 4.0 * tick * tick * n * (n + 1.0);
    double t = n * tick;
    if (deathTick < 0) {
      ASSERT_NEAR(world.pos.y, exact, 4e-6 * n) << "tick " << n;
      ASSERT_NEAR(world.pos.y, 60 + 4 * t * t, 4 * tick * t + 4e-6 * n) << "tick " << n;
      ASSERT_NEAR(world.vel.y, 8 * tick * n, 1e-6 * n) << "tick " << n;
    }
  }
  EXPECT_EQ(deathTick, 546);
  EXPECT_TRUE(world.dead);
  EXPECT_GT(world.pos.y + 0.9f, 80.0f);  // not moved back out of the ground
  EXPECT_EQ(world.pos.x, 80.0f);
}

TEST_F(SimTest, BoxBottomExactlyOnARowTopDoesNotTouchIt) {
  fill_row(40);
  // The highest y whose box bottom, as the ground test computes it, is exactly 80.
  float y = 79.1f;
  while ((y - 0.9f) + 1.8f < 80.0f) y = std::nextafter(y, 100.0f);
  while ((y - 0.9f) + 1.8f > 80.0f) y = std::nextafter(y, 0.0f);
  ASSERT_EQ((y - 0.9f) + 1.8f, 80.0f);
  world.pos.y = y;
  EXPECT_FALSE(step(0)) << "touching the top of a row is not touching the row";
  EXPECT_FALSE(world.dead);
  world.pos.y = std::nextafter(y, 100.0f);
  while ((world.pos.y - 0.9f) + 1.8f <= 80.0f) world.pos.y = std::nextafter(world.pos.y, 100.0f);
  EXPECT_TRUE(step(0));
  EXPECT_TRUE(world.dead);
}

TEST_F(SimTest, FallingOutsideTheGridNeverDies) {
  // The whole grid is ground; only the cells beyond it are empty.
  for (int r = 0; r < 50; r++) fill_row(r);
  const struct {
    const char* name;
    Vec2 pos, vel;
  } cases[] = {
      {"below the bottom row", {60, 101}, {0, 0}},
      {"left of the level", {-0.5f, 60}, {0, 0}},
      {"right of the level", {120.5f, 60}, {0, 0}},
      {"above the top, rising", {60, -1}, {0, -20}},
  };
  for (const auto& c : cases) {
    world.pos = c.pos;
    world.vel = c.vel;
    world.dead = false;
    bool ended = false;
    for (int n = 0; n < 1000; n++) ended |= step();
    EXPECT_FALSE(ended) << c.name;
    EXPECT_FALSE(world.dead) << c.name;
    EXPECT_GT(world.vel.y, c.vel.y) << c.name << ": gravity still acts";
  }
}

TEST_F(SimTest, RunEndAsksForTwoSoundsAndAShakeAndComesOnce) {
  set_ground(40, 30);  // the cell holding the player at (80, 60)
  for (float originX : {90.0f, 60.0f}) {
    world.pos = {80, 60};
    world.vel = {0, 0};
    world.dead = false;
    world.origin = {originX, 60};
    shake = 7;
    played.clear();
    EXPECT_TRUE(step());
    EXPECT_TRUE(world.dead);
    EXPECT_EQ(world.pos.x - world.origin.x, 80 - originX) << "the run's distance, as the frame step reports it";
    EXPECT_EQ(shake, 20.0f);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].sound, Sound::Gunshot);
    EXPECT_EQ(played[0].volume, 2.0f);
    EXPECT_EQ(played[1].sound, Sound::Lose);
    EXPECT_EQ(played[1].volume, 1.0f);
    // Later ticks go on without the player: no second end, the body stays put.
    Vec2 frozen = world.pos;
    for (int n = 0; n < 10; n++) EXPECT_FALSE(step());
    EXPECT_EQ(world.pos.x, frozen.x);
    EXPECT_EQ(world.pos.y, frozen.y);
    EXPECT_EQ(played.size(), 2u);
  }
}

// --- Camera ---

TEST_F(SimTest, CameraFollowsByAFixedShareAndStaysInsideTheLevel) {
  world.dead = true;  // hold the player still
  const struct {
    Vec2 pos, cameraBefore, cameraAfter;
  } cases[] = {
      {{80, 60}, {80, 60}, {80.05f, 60.1f}},  // 1 % of the (+5, +10) gap
      {{10, 10}, {10, 10}, {40, 22.5f}},      // top-left bounds
      {{80, 95}, {80, 90}, {80.05f, 77.5f}},  // bottom bound: 100 - 22.5
      {{NAN, 60}, {80, 60}, {40, 60.1f}},     // a NaN coordinate takes the low bound
      {{80, NAN}, {80, 60}, {80.05f, 22.5f}},
  };
  for (float h : {tick, tick * 0.1f, tick * 5}) {  // the follow share ignores h
    for (const auto& c : cases) {
      world.pos = c.pos;
      world.camera = c.cameraBefore;
      step(h);
      EXPECT_FLOAT_EQ(world.camera.x, c.cameraAfter.x) << "h " << h << " pos " << c.pos.x << "," << c.pos.y;
      EXPECT_FLOAT_EQ(world.camera.y, c.cameraAfter.y) << "h " << h << " pos " << c.pos.x << "," << c.pos.y;
    }
  }
}

TEST_F(SimTest, DebugCameraFliesFreelyAndJumpsBackWhenTurnedOff) {
  world.dead = true;
  input.toggleDebugCam = true;
  step();
  EXPECT_TRUE(debugCam);
  for (int n = 0; n < 500; n++) {  // 2 s up-left at 50 units/s
    input.up = input.left = true;
    step();
  }
  EXPECT_NEAR(world.camera.x, 80 - 100, 0.01);
  EXPECT_NEAR(world.camera.y, 60 - 100, 0.01);
  input.toggleDebugCam = true;
  step();
  EXPECT_EQ(debugCamToggles, (std::vector<float>{1, 0})) << "each toggle asks for its log line";
  EXPECT_FALSE(debugCam);
  EXPECT_EQ(world.camera.x, 40.0f);
  EXPECT_EQ(world.camera.y, 22.5f);
  step();
  EXPECT_GT(world.camera.x, 40.0f);  // then glides toward the player
  EXPECT_GT(world.camera.y, 22.5f);
}

// --- Aim ---

TEST_F(SimTest, AimStartsBelowAndKeepsItsLengthBetweenOneAndFive) {
  world.dead = true;
  step();
  EXPECT_EQ(world.aim.x, 0.0f);
  EXPECT_EQ(world.aim.y, 1.0f);
  const struct {
    const char* name;
    Vec2 before;
    int dx, dy;
    Vec2 after;
  } cases[] = {
      {"100 pixels right move it 4 units", {0, 1}, 100, 0, {4, 1}},
      {"100 pixels up", {0, 1}, 0, -100, {0, -3}},
      {"too far is scaled to 5", {0, 1}, 0, 1000, {0, 5}},
      {"too far diagonally", {3, 3}, 100, 100, {5 / std::sqrt(2.0f), 5 / std::sqrt(2.0f)}},
      {"too close is pushed out to 1", {3, 0}, -60, 0, {1, 0}},
      {"on the player falls back to below", {0, 1}, 0, -25, {0, 1}},
  };
  for (const auto& c : cases) {
    world.aim = c.before;
    input.mouseDx = c.dx;
    input.mouseDy = c.dy;
    step();
    EXPECT_NEAR(world.aim.x, c.after.x, 1e-5) << c.name;
    EXPECT_NEAR(world.aim.y, c.after.y, 1e-5) << c.name;
  }
}

// --- Bullets and the shield ---

TEST_F(SimTest, BulletSpeedRelaxesTowardSixteen) {
  world.dead = true;
  Bullet& b = add_bullet({20, 10}, {40, 0});
  double expected = 40;
  for (int n = 0; n < 250; n++) {
    step();
    expected = (expected - 16) * std::pow(0.4, double(tick)) + 16;
  }
  ASSERT_EQ(world.bullets.len, 1u);
  EXPECT_NEAR(length(b.vel), expected, 1e-3);
  EXPECT_NEAR(length(b.vel), 25.6, 1e-3);  // 16 + 24 * 0.4 after one game second
  EXPECT_EQ(b.vel.y, 0.0f);
}

TEST_F(SimTest, BulletsBeyondReachOfTheCameraAreRemovedInOnePass) {
  world.dead = true;
  // Bullets at rest stay where they are; the camera is at (80, 60) when they are tested.
  const struct {
    float distance;
    bool kept;
  } cases[] = {{160, true}, {160.01f, false}};
  for (const auto& c : cases) {
    world.bullets.len = 0;
    world.camera = {80, 60};
    add_bullet({80, 60 - c.distance}, {0, 0});
    step();
    EXPECT_EQ(world.bullets.len, c.kept ? 1u : 0u) << c.distance;
  }
  // Swap-remove: removing the first puts the last in its place, which must be
  // tested in the same tick; the middle one moves exactly once.
  world.bullets.len = 0;
  world.camera = {80, 60};
  add_bullet({80, -200}, {0, 0});
  add_bullet({30, 30}, {20, 0});
  add_bullet({80, 300}, {0, 0});
  step();
  ASSERT_EQ(world.bullets.len, 1u);
  EXPECT_FLOAT_EQ(world.bullets[0].pos.x, 30 + tick * relaxed(20));
}

TEST_F(SimTest, BulletOnGroundIsRemoved) {
  world.dead = true;
  set_ground(10, 10);               // x in [20, 22), y in [20, 22)
  add_bullet({19.4f, 21}, {0, 0});  // box right edge 19.9: clear
  add_bullet({19.6f, 21}, {0, 0});  // reaches into the cell
  step();
  ASSERT_EQ(world.bullets.len, 1u);
  EXPECT_EQ(world.bullets[0].pos.x, 19.4f);
}

TEST_F(SimTest, HeadOnShieldHitRebounds) {
  // Aim (0, 1): the shield spans x 77.5..82.5, y 61.75..62.25 below the player.
  for (float speed : {30.0f, 40.0f}) {
    world.pos = {80, 60};
    world.vel = {0, 0};
    world.aim = {0, 1};
    world.bullets.len = 0;
    shake = 0;
    played.clear();
    // After its move the bullet's top edge is at about 62.2, inside the shield.
    add_bullet({80, 62.7f + tick * relaxed(speed)}, {0, -speed});
    step();
    ASSERT_EQ(world.bullets.len, 1u) << speed;
    float bulletBefore = -relaxed(speed);
    float playerBefore = 8 * tick;
    float v = playerBefore - bulletBefore;  // closing speed
    float j = 2 * v / 0.22f;
    EXPECT_NEAR(world.bullets[0].vel.y - bulletBefore, 2 * v * 0.2f / 0.22f, 1e-4) << speed;
    EXPECT_NEAR(world.vel.y - playerBefore, -2 * v * 0.02f / 0.22f, 1e-5) << speed;
    EXPECT_EQ(world.bullets[0].vel.x, 0.0f);
    EXPECT_EQ(world.vel.x, 0.0f);
    EXPECT_NEAR(shake, 0.01f * j, 1e-5);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].sound, Sound::HitShield);
    EXPECT_NEAR(played[0].volume, std::sqrt(j) * 0.051f, 1e-5);
    // Now it moves away from the shield: the next tick leaves it alone.
    float vyAfter = world.bullets[0].vel.y;
    step();
    EXPECT_EQ(played.size(), 1u);
    EXPECT_NEAR(world.bullets[0].vel.y, relaxed(vyAfter), 1e-4);
  }
}

TEST_F(SimTest, TiltedShieldPushesThePlayerAgainstTheAim) {
  world.dead = true;                     // still body, so the impulse is the whole change
  world.aim = {3, 4};                    // normal (0.6, 0.8), shield centre (81.2, 61.6)
  add_bullet({81.2f, 61.6f}, {-6, -8});  // straight into the shield, speed 10
  step();
  ASSERT_EQ(world.bullets.len, 1u);
  ASSERT_EQ(played.size(), 1u);
  float s = relaxed(10);
  float j = 2 * s / 0.22f;
  EXPECT_NEAR(world.vel.x, -0.6f * j / 50, 1e-4);
  EXPECT_NEAR(world.vel.y, -0.8f * j / 50, 1e-4);
  EXPECT_NEAR(world.bullets[0].vel.x, -0.6f * s + 0.6f * j / 5, 1e-4);
  EXPECT_NEAR(world.bullets[0].vel.y, -0.8f * s + 0.8f * j / 5, 1e-4);
}

TEST_F(SimTest, BulletOnPlayerAndShieldIsAPlayerHit) {
  world.aim = {0, 1};
  // After its move the bullet spans y 60.85..61.85: over the player's feet
  // (60.9) and the shield's top (61.75) at once.
  float speed = 30;
  add_bullet({80, 61.35f + tick * relaxed(speed)}, {0, -speed});
  step();
  EXPECT_EQ(world.bullets.len, 0u);
  EXPECT_TRUE(played.empty()) << "a hit on the body makes no sound";
  EXPECT_EQ(shake, 0.0f);
  float bv = -relaxed(speed);
  float pv = 8 * tick;
  pv += 0.05f * (bv - pv);  // share of the relative velocity
  pv += 0.05f * bv;         // push away from the bullet below, by its upward speed
  EXPECT_NEAR(world.vel.y, pv, 1e-4);
  EXPECT_EQ(world.vel.x, 0.0f);
}

TEST_F(SimTest, ShieldTestUsesTouchingEdgesAndTheRelativeVelocity) {
  // h = 0 holds everything in place: the bullet keeps its speed and position.
  // Aim (0, 1): the shield's lower edge is y = 62.25.
  const struct {
    const char* name;
    float bulletY, bulletVy, playerVy;
    bool rebounds;
  } cases[] = {
      {"top edge on the shield's edge", 62.75f, -16, 0, true},
      {"just clear of it", 62.7501f, -16, 0, false},
      {"player falling onto a slower bullet", 62.5f, 10, 20, true},
      {"bullet outrunning the falling player", 62.5f, 20, 10, false},
  };
  for (const auto& c : cases) {
    world.dead = true;
    world.vel = {0, c.playerVy};
    world.aim = {0, 1};
    world.bullets.len = 0;
    played.clear();
    add_bullet({80, c.bulletY}, {0, c.bulletVy});
    step(0);
    EXPECT_EQ(played.size(), c.rebounds ? 1u : 0u) << c.name;
    EXPECT_EQ(world.vel.y != c.playerVy, c.rebounds) << c.name;
  }
}

TEST_F(SimTest, BulletOnlyTouchingThePlayerIsNoHit) {
  world.dead = true;
  world.aim = {0, -1};  // shield above, out of the way
  // The lowest y whose box top, as computed, lies exactly on the player's bottom.
  float bottom = 60 + 0.9f;
  float y = 61.4f;
  while (y - 0.5f > bottom) y = std::nextafter(y, 0.0f);
  while (y - 0.5f < bottom) y = std::nextafter(y, 100.0f);
  ASSERT_EQ(y - 0.5f, bottom);
  add_bullet({80, y}, {0, 0});
  add_bullet({80, std::nextafter(y, 0.0f)}, {0, 0});  // reaches over the edge
  step(0);
  ASSERT_EQ(world.bullets.len, 1u);
  EXPECT_EQ(world.bullets[0].pos.y, y);
}

TEST_F(SimTest, BulletInsideTheShieldMovingOutwardPassesThrough) {
  world.dead = true;
  world.aim = {0, 1};
  add_bullet({80, 62}, {0, 30});
  step();
  ASSERT_EQ(world.bullets.len, 1u);
  EXPECT_NEAR(world.bullets[0].vel.y, relaxed(30), 1e-5);
  EXPECT_EQ(world.vel.y, 0.0f);
  EXPECT_TRUE(played.empty());
}

TEST_F(SimTest, ShieldQuadFollowsTheAimAtTwoUnits) {
  world.aim = {0, 4};  // length does not matter, only the direction
  Quad q = shield_quad(world);
  const Vec2 want[4] = {{82.5f, 61.75f}, {82.5f, 62.25f}, {77.5f, 62.25f}, {77.5f, 61.75f}};
  for (int i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(q.corner[i].x, want[i].x) << i;
    EXPECT_FLOAT_EQ(q.corner[i].y, want[i].y) << i;
  }
}

// --- Ghosts ---

TEST_F(SimTest, GhostTimerRunsFasterNearThePlayerAndStopsBeyondRange) {
  world.dead = true;
  const struct {
    float distance, rate;  // timer seconds per game second
  } cases[] = {{0.25f, 5}, {1, 5}, {25, 1}, {100, 0.5f}, {100.01f, 0}};
  for (const auto& c : cases) {
    world.ghosts.len = 0;
    list_add(world.ghosts, Ghost{{80 + c.distance, 60}, 10});
    step();
    EXPECT_NEAR(world.ghosts[0].fireTimer, 10 - tick * c.rate, 1e-5) << c.distance;
  }
}

TEST_F(SimTest, GhostFiresAtThePlayerAndReloads) {
  world.dead = true;
  list_add(world.ghosts, Ghost{{80, 40}, 0.001f});  // 20 units above the player
  list_add(world.ghosts, Ghost{{110, 60}, 0.5f});   // not due yet
  Rng next = rng;
  float reload = 1.3f - 0.5307692f * random_unit(next);
  step();
  EXPECT_EQ(rng.state, next.state) << "one draw for the one reload";
  EXPECT_FLOAT_EQ(world.ghosts[0].fireTimer, reload);
  EXPECT_GT(world.ghosts[0].fireTimer, 0.7692307f);
  EXPECT_LE(world.ghosts[0].fireTimer, 1.3f);
  ASSERT_EQ(world.bullets.len, 1u);
  const Bullet& b = world.bullets[0];
  // Launched 0.5 below the ghost at 40 down, then moved once in the same tick.
  EXPECT_EQ(b.vel.x, 0.0f);
  EXPECT_NEAR(b.vel.y, relaxed(40), 1e-5);
  EXPECT_NEAR(b.pos.y, 40.5f + tick * relaxed(40), 1e-5);
  EXPECT_EQ(b.pos.x, 80.0f);
}

// --- Walkers ---

TEST_F(SimTest, WalkerStrikeLaunchesThePlayerAgainstItsAim) {
  const struct {
    Vec2 aim, velAfter;
  } cases[] = {
      {{0, 1}, {7, -20}},  // aiming down: straight up, x kept
      {{0, -3}, {7, 20}},  // aiming up: down
      {{-3, 3}, {7 + 20 / std::sqrt(2.0f), -20 / std::sqrt(2.0f)}},
  };
  for (const auto& c : cases) {
    world.walkers.len = 0;
    list_add(world.walkers, Walker{{80, 63}, {80, 63}, 0.5f, 0, true});
    world.pos = {80, 60};
    world.vel = {7, 5};
    world.aim = c.aim;
    shake = 1;
    played.clear();
    Rng next = rng;
    Sound expected = (random_step(next) & 1) ? Sound::WalkerHit2 : Sound::WalkerHit1;
    step();
    EXPECT_NEAR(world.vel.x, c.velAfter.x, 1e-5) << c.aim.x << "," << c.aim.y;
    EXPECT_NEAR(world.vel.y, c.velAfter.y, 1e-5) << c.aim.x << "," << c.aim.y;
    const Walker& w = world.walkers[0];
    EXPECT_EQ(w.walkTime, 0.0f);
    EXPECT_FLOAT_EQ(w.attackTime, 0.3f - tick);
    EXPECT_EQ(shake, 4.0f);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].sound, expected);
    EXPECT_EQ(played[0].volume, 0.5f);
  }
}

TEST_F(SimTest, WalkerStrikesAgainOnlyAfterItsPoseAndNeverAfterDeath) {
  // The player is held in place beside the walker, 2 units to its right.
  list_add(world.walkers, Walker{{78, 60}, {78, 60}, 0, 0, false});
  std::vector<int> strikes;
  for (int n = 0; n < 100; n++) {
    world.pos = {80, 60};
    world.vel = {0, 0};
    size_t before = played.size();
    step();
    if (played.size() > before) strikes.push_back(n);
    if (n > 0 && n < 74) {
      EXPECT_EQ(world.walkers[0].pos.x, 78.0f) << "stands during the pose, tick " << n;
    }
  }
  ASSERT_EQ(strikes.size(), 2u);
  EXPECT_EQ(strikes[0], 0);
  EXPECT_GE(strikes[1], 75);  // 0.3 s is 75 ticks
  EXPECT_LE(strikes[1], 77);

  world.dead = true;
  world.walkers[0] = Walker{{78, 60}, {78, 60}, 0, 0, false};
  played.clear();
  world.vel = {0, 0};
  for (int n = 0; n < 10; n++) step();
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(world.vel.y, 0.0f);
  EXPECT_EQ(world.walkers[0].attackTime, 0.0f);
}

TEST_F(SimTest, WalkerPatrolsTowardThePlayerWithinItsLimits) {
  world.dead = true;  // walkers still follow, and cannot strike
  const struct {
    const char* name;
    Vec2 player;
    float lo, hi;  // where the walker (home x 50) ends after 5 s
    bool facingRight, walkTimeZero;
  } cases[] = {
      {"right limit", {70, 60}, 62, 62.04f, true, true},
      {"left limit", {30, 60}, 37.96f, 38, false, true},
      {"stops within 0.1", {55, 60}, 54.9f, 55.1f, true, true},
      {"out of notice", {70, 30}, 50, 50, false, false},
  };
  for (const auto& c : cases) {
    world.pos = c.player;
    world.walkers.len = 0;
    list_add(world.walkers, Walker{{50, 60}, {50, 60}, 0.25f, 0, false});
    float maxStep = 0;
    for (int n = 0; n < 1250; n++) {
      float x = world.walkers[0].pos.x;
      step();
      maxStep = std::fmax(maxStep, std::fabs(world.walkers[0].pos.x - x));
    }
    const Walker& w = world.walkers[0];
    EXPECT_GE(w.pos.x, c.lo) << c.name;
    EXPECT_LE(w.pos.x, c.hi) << c.name;
    EXPECT_LE(maxStep, 10 * tick * 1.001f) << c.name;
    EXPECT_EQ(w.facingRight, c.facingRight) << c.name;
    EXPECT_EQ(w.walkTime == 0, c.walkTimeZero) << c.name;
    EXPECT_EQ(w.pos.y, 60.0f) << c.name;
  }
}

TEST_F(SimTest, WalkerDeadZoneStandsStill) {
  world.dead = true;
  world.pos = {50.05f, 60};
  list_add(world.walkers, Walker{{50, 60}, {50, 60}, 0.25f, 0, true});
  step();
  EXPECT_EQ(world.walkers[0].pos.x, 50.0f);
  EXPECT_EQ(world.walkers[0].walkTime, 0.0f);
  world.pos.x = 50.11f;  // just outside: one step right
  step();
  EXPECT_FLOAT_EQ(world.walkers[0].pos.x, 50 + 10 * tick);
  EXPECT_FLOAT_EQ(world.walkers[0].walkTime, tick);
  world.walkers[0].pos.x = 50;
  world.pos.x = 49.95f;  // inside on the left
  step();
  EXPECT_EQ(world.walkers[0].pos.x, 50.0f);
  world.pos.x = 49.89f;
  step();
  EXPECT_FLOAT_EQ(world.walkers[0].pos.x, 50 - 10 * tick);
  EXPECT_FALSE(world.walkers[0].facingRight);
}

}  // namespace
