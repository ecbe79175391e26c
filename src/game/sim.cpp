// One tick of the World: aim, player, ghosts, bullets, walkers, the debug
// camera toggle and the camera, in that order. Ghosts, bullets and walkers live
// in sim_enemies.cpp and sim_bullets.cpp.
#include "game/sim.h"

#include <cmath>
#include <cstdio>

#include "game/sim_steps.h"
#include "game/sound.h"

bool debugCam;

static const float mouseSensitivity = 0.04f;                // units per pixel of mouse motion
static const float gravity = 8;                             // units/s^2, +y is down
// Half the canvas in units: 40 across, 22.5 down.
static const float halfCanvasWidth = CANVAS_WIDTH * 0.5f / PIXELS_PER_UNIT;
static const float halfCanvasHeight = CANVAS_HEIGHT * 0.5f / PIXELS_PER_UNIT;
static const float followFactor = 0.01f;                    // share of the gap closed per tick
static const float debugCamSpeed = 50;                      // units/s

void aim_step(World& world, const TickInput& input) {
  world.aim.x += float(input.mouseDx) * mouseSensitivity;
  world.aim.y += float(input.mouseDy) * mouseSensitivity;
  // A cursor on the player has no direction: put it below, shield flat.
  if (length(world.aim) < 0.001f) world.aim = {0, 1};
  float len = length(world.aim);
  if (len < 1) world.aim = world.aim / len;
  len = length(world.aim);
  if (len > 5) world.aim = world.aim * 5 / len;
}

bool player_step(World& world, float h) {
  world.vel.y += gravity * h;
  world.pos += h * world.vel;
  // No contact resolution: the first touch of ground is the end.
  return box_hits_ground(world.grid, world.pos.x - PLAYER_HALF_SIZE.x, world.pos.y - PLAYER_HALF_SIZE.y,
                         2 * PLAYER_HALF_SIZE.x, 2 * PLAYER_HALF_SIZE.y);
}

void end_run(World& world, TickEvents& events) {
  world.dead = true;
  add_event(events, TickEventKind::RunEnded, world.pos.x - world.origin.x);
  add_sound(events, Sound::Gunshot, 2.0f);
  add_sound(events, Sound::Lose, 1.0f);
  add_event(events, TickEventKind::SetShake, 20);
}

void raise_record(float& record, float distance) {
  // A NaN record means no run has been saved yet.
  record = std::isnan(record) ? distance : std::fmax(distance, record);
}

void play_tick_events(const TickEvents& events, float& shake) {
  for (const TickEvent& event : events) {
    switch (event.kind) {
      case TickEventKind::PlaySound:
        play_sound(event.sound, event.value);
        break;
      case TickEventKind::AddShake:
        shake += event.value;
        break;
      case TickEventKind::SetShake:
        shake = event.value;
        break;
      case TickEventKind::DebugCamToggled:
        printf("%s = %s\n", "debugCam", event.value != 0 ? "true" : "false");
        break;
      case TickEventKind::RunEnded:
        break;  // the caller's: it owns the record and the saves
    }
  }
}

void camera_step(World& world, bool debugCam, const TickInput& input, float h) {
  Vec2& camera = world.camera;
  if (debugCam) {
    camera.x += h * debugCamSpeed * float(int(input.right) - int(input.left));
    camera.y += h * debugCamSpeed * float(int(input.down) - int(input.up));
    return;
  }
  // fmax/fmin take the bound when the followed value is not a number, so a
  // NaN player never drags the view off the level.
  camera.x += (world.pos.x + 5 - camera.x) * followFactor;
  camera.x = std::fmax(camera.x, halfCanvasWidth);
  camera.y += (world.pos.y + 10 - camera.y) * followFactor;
  camera.y = std::fmax(camera.y, halfCanvasHeight);
  // Half the canvas height in whole pixels, then units.
  camera.y = std::fmin(camera.y, float(world.grid.height * 2) - float(CANVAS_HEIGHT / 2) / PIXELS_PER_UNIT);
}

bool run_tick(World& world, bool& debugCam, const TickInput& input, float h, TickEvents& events) {
  aim_step(world, input);
  bool runEnded = false;
  if (!world.dead && player_step(world, h)) {
    end_run(world, events);
    runEnded = true;
  }
  ghost_step(world, h);
  bullet_step(world, h, events);
  walker_step(world, h, events);
  if (input.toggleDebugCam) {
    debugCam = !debugCam;
    add_event(events, TickEventKind::DebugCamToggled, debugCam ? 1.0f : 0.0f);
  }
  camera_step(world, debugCam, input, h);
  return runEnded;
}
