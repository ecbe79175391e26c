// One tick of the World: aim, player, ghosts, bullets, walkers, the debug
// camera toggle and the camera, in that order. Ghosts and walkers live in
// sim_enemies.cpp, bullets in sim_bullets.cpp; this file calls them, they
// call nothing here.
#include "game/sim.h"

#include <cmath>

#include "game/measures.h"
#include "game/sim_steps.h"

// Half the canvas in units: 40 across, 22.5 down.
static const float halfCanvasWidth = CANVAS_WIDTH * 0.5f / PIXELS_PER_UNIT;
static const float halfCanvasHeight = CANVAS_HEIGHT * 0.5f / PIXELS_PER_UNIT;
static const Vec2 cameraLead = {5, 10};  // units ahead of the player the camera aims at
static const float followFactor = 0.01f;  // share of the gap closed per tick
static const float debugCamSpeed = 50;    // units/s

static void aim_step(World& world, const TickInput& input) {
  world.aim.x += float(input.mouseDx) * MOUSE_SENSITIVITY;
  world.aim.y += float(input.mouseDy) * MOUSE_SENSITIVITY;
  // A cursor on the player has no direction: put it below, shield flat.
  if (length(world.aim) < 0.001f) world.aim = {0, 1};
  float len = length(world.aim);
  if (len < 1) world.aim = world.aim / len;
  len = length(world.aim);
  if (len > 5) world.aim = world.aim * 5 / len;
}

// True when the player's box touched ground in this step.
static bool player_step(World& world, float h) {
  world.vel.y += GRAVITY * h;
  world.pos += h * world.vel;
  // No contact resolution: the first touch of ground is the end.
  return box_hits_ground(world.grid, world.pos.x - PLAYER_HALF_SIZE.x, world.pos.y - PLAYER_HALF_SIZE.y,
                         2 * PLAYER_HALF_SIZE.x, 2 * PLAYER_HALF_SIZE.y);
}

static void end_run(World& world, TickEvents& events) {
  world.dead = true;
  add_sound(events, Sound::Gunshot, 2.0f);
  add_sound(events, Sound::Lose, 1.0f);
  add_event(events, TickEventKind::SetShake, 20);
}

static void camera_step(World& world, bool debugCam, const TickInput& input, float h) {
  Vec2& camera = world.camera;
  if (debugCam) {
    camera.x += h * debugCamSpeed * float(int(input.right) - int(input.left));
    camera.y += h * debugCamSpeed * float(int(input.down) - int(input.up));
    return;
  }
  // fmax/fmin take the bound when the followed value is not a number, so a
  // NaN player never drags the view off the level.
  camera.x += (world.pos.x + cameraLead.x - camera.x) * followFactor;
  camera.x = std::fmax(camera.x, halfCanvasWidth);
  camera.y += (world.pos.y + cameraLead.y - camera.y) * followFactor;
  camera.y = std::fmax(camera.y, halfCanvasHeight);
  // Half the canvas height in whole pixels, then units.
  camera.y = std::fmin(camera.y, float(world.grid.height * CELL_UNITS) - float(CANVAS_HEIGHT / 2) / PIXELS_PER_UNIT);
}

void run_tick(World& world, Rng& rng, bool& debugCam, const TickInput& input, float h, TickEvents& events) {
  aim_step(world, input);
  if (!world.dead && player_step(world, h)) end_run(world, events);
  ghost_step(world, rng, h);
  bullet_step(world, h, events);
  walker_step(world, rng, h, events);
  if (input.toggleDebugCam) {
    debugCam = !debugCam;
    add_event(events, TickEventKind::DebugCamToggled, debugCam ? 1.0f : 0.0f);
  }
  camera_step(world, debugCam, input, h);
}
