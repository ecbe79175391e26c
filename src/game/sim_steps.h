// The enemies' and the bullets' steps of one tick, in the order run_tick
// (sim.cpp) calls them between the player step and the camera step. Internal
// to the simulation; everything else goes through sim.h.
#pragma once

#include "game/rng.h"
#include "game/tick_events.h"
#include "game/world.h"

void ghost_step(World& world, Rng& rng, float h);                       // sim_enemies.cpp
void bullet_step(World& world, float h, TickEvents& events);            // sim_bullets.cpp
void walker_step(World& world, Rng& rng, float h, TickEvents& events);  // sim_enemies.cpp
