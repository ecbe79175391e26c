// Frame composition: paints the whole picture of one frame into the canvas —
// the level under a shaking camera, player, cursor and shield, ghosts,
// walkers, bullets, hit boxes, the distance panel, the intro, the game-over
// screen, the frame rate and the recording marker — and plays the intro cues
// and the music start at their places in that order.
#pragma once

#include "pixel.h"
#include "game/world.h"

// The pictures the composition draws with, loaded once at start-up.
struct Sprites {
  Image player;
  Image cursor;
  Image ghost;
  Tileset tiles;         // ground tile sheet, 16 x 16
  Tileset walkerWalk;    // 16 x 32 frames
  Tileset walkerAttack;  // 48 x 48 frames
  GlyphFont font;
};

// Loads the sprites, sheets and font from res/; a file that cannot be read is fatal.
Sprites load_sprites();

// What the composition reads of the frame loop.
struct FrameInfo {
  float introClock;      // real seconds since the loop started (this frame included)
  float dt;              // real seconds of this frame
  float fps;             // frame rate over the last 100 frames
  float record;          // personal best distance, meters
  bool gifRecording;     // draw the "GIF" marker
  bool toggleDebugDraw;  // H went down and the debug UI does not want the keyboard
  bool replayMarker;     // the world is a watched replay: draw "REPLAY" where "GIF" goes
  bool autopilot;        // the game plays itself: draw the "AUTOPILOT" marker
};

extern bool debugDraw;  // draw the player's and the bullets' hit boxes

// Composes the frame into the canvas. Draws two values from the shared
// generator for the camera jitter (step_frame_headless draws the same two), decays the shake and may set it (intro
// cues, music start).
void compose_frame(Canvas& canvas, World& world, Sprites& sprites, const FrameInfo& frame, float& shake);

// The camera offset (level pixel at canvas (0, 0)) for a camera point, a shake
// amplitude and two jitter draws u1, u2 in [0, 1).
void camera_offset(Vec2 camera, float shake, float u1, float u2, int32_t canvasWidth, int32_t canvasHeight,
                   int32_t& offsetX, int32_t& offsetY);
