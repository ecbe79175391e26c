// The shield's shape, shared by the bullets' step (rebounds) and the
// composition (which draws it): a 5 x 0.5 unit plate two units in front of the
// player, across the aim.
#pragma once

#include "game/world.h"

// Corners of the shield, in order 0..3 (drawn as triangles 0-1-2 and 0-2-3).
struct Quad {
  Vec2 corner[4];
};
Quad shield_quad(const World& world);
