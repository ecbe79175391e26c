// The game's fixed measures, each named once: the canvas it draws into, the
// scale from world units to canvas pixels, the player's hit box, gravity and
// the mouse's hold on the aim.
#pragma once

#include <cstdint>

#include "vec2.h"
#include "world_scale.h"  // PIXELS_PER_UNIT, shared with the pixel library's world-placed drawing

const int32_t CANVAS_WIDTH = 640;  // pixels
const int32_t CANVAS_HEIGHT = 360;

// Half the player's hit box, in units; the box is centred on World::pos and
// is 0.8 x 1.8 units whole.
const Vec2 PLAYER_HALF_SIZE = {0.4f, 0.9f};

const float GRAVITY = 8;  // units/s^2 on the player, +y is down

// Aim units one pixel of relative mouse motion moves the cursor.
const float MOUSE_SENSITIVITY = 0.04f;
