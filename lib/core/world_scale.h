// The scale between the game's world and its canvas, named once for both
// sides of it: the pixel library's world-placed drawing (WorldView) and the
// game's camera, which knows nothing of the pixel library.
#pragma once

#include <cstdint>

// Canvas pixels per world unit (one unit is one meter of the HUD).
const int32_t PIXELS_PER_UNIT = 8;
