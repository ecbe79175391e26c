// The steps of one simulation tick, in the order run_tick calls them. Internal
// to the simulation (sim*.cpp); everything else goes through sim.h.
#pragma once

#include "sim.h"

void aim_step(World& world, const TickInput& input);
bool player_step(World& world, float h);  // true when the box touched ground
void end_run(World& world, float& shake, float& record);
void ghost_step(World& world, float h);
void bullet_step(World& world, float h, float& shake);
void walker_step(World& world, float h, float& shake);
void camera_step(World& world, const TickInput& input, float h);
