// The game's fixed measures, each named once: the canvas it draws into, the
// scale from world units to canvas pixels and the player's hit box.
#pragma once

#include <cstdint>

#include "pixel.h"  // PIXELS_PER_UNIT: the world-placed drawing calls convert with it
#include "vec2.h"

const int32_t CANVAS_WIDTH = 640;  // pixels
const int32_t CANVAS_HEIGHT = 360;

// Half the player's hit box, in units; the box is centred on World::pos and
// is 0.8 x 1.8 units whole.
const Vec2 PLAYER_HALF_SIZE = {0.4f, 0.9f};
