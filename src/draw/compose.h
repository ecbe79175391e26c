// Frame composition: paints the whole picture of one frame into the canvas —
// the level under a shaking camera, player, cursor and shield, ghosts,
// walkers, bullets, hit boxes, the distance panel, the intro, the game-over
// screen, the frame rate and the recording marker. It plays nothing and keeps
// no state of its own: the intro cues and the music start it meets on the way
// come back as FrameCues for the app to play.
#pragma once

#include <string>
#include <vector>

#include "pixel.h"
#include "game/rng.h"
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

// Loads the sprites, sheets and font from res/ in their fixed order; the first
// file that cannot be read stops it with that image's fault.
bool load_sprites(Sprites& sprites, Fault& fault);

// What the game-over screen says of the run on the board, and the name
// prompt, laid out with the rest of it (game_over_layout.h).
struct GameOverBoard {
  std::vector<std::string> lines;  // the run's standing, refusal or the board out of reach; none: nothing
  bool prompt;                     // the name field is open
  std::string typed;               // what is typed in it
};

// What the composition reads of the frame loop.
struct FrameInfo {
  float introClock;      // real seconds since the loop started (this frame included)
  float dt;              // real seconds of this frame
  float fps;             // frame rate over the last 100 frames
  float record;          // personal best distance, meters
  bool gifCapturing;     // draw the "GIF" marker
  bool debugDraw;        // draw the player's and the bullets' hit boxes (the app's flag, toggled with H)
  bool replayMarker;     // the world is a watched replay: draw "REPLAY" where "GIF" goes
  bool autopilot;        // the game plays itself: draw the "AUTOPILOT" marker
  const char* levelLabel;  // drawn under the distance panel, shadowed like it (today's level: "TODAY"); null: nothing
  const GameOverBoard* board;  // the game-over screen's lines about the board and the name prompt; null: none
  const World* shadow;     // a saved run played beside the player's: drawn as a faint figure; null: none
};

// What the composition met that the app plays, in this order: a gunshot at
// volume 1.0 for each intro line that appeared in this frame, then the music
// at volume 0.15 when the intro ended in it.
struct FrameCues {
  int32_t introGunshots;
  bool musicStarts;
};

// Composes the frame into the canvas. Takes the camera's two jitter draws from
// `rng` (draw_camera_jitter, as every headless stepper does), decays the shake
// and sets it to 10 at each cue it returns.
FrameCues compose_frame(Canvas& canvas, World& world, Rng& rng, Sprites& sprites, const FrameInfo& frame,
                        float& shake);

// The camera offset (level pixel at canvas (0, 0)) for a camera point, a shake
// amplitude and two jitter draws u1, u2 in [0, 1).
void camera_offset(Vec2 camera, float shake, float u1, float u2, int32_t canvasWidth, int32_t canvasHeight,
                   int32_t& offsetX, int32_t& offsetY);
