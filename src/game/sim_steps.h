// The steps of one simulation tick, in the order run_tick calls them. Internal
// to the simulation (sim*.cpp); everything else goes through sim.h.
#pragma once

#include "game/sim.h"

void aim_step(World& world, const TickInput& input);
bool player_step(World& world, float h);  // true when the box touched ground
void end_run(World& world, TickEvents& events);
void ghost_step(World& world, float h);
void bullet_step(World& world, float h, TickEvents& events);
void walker_step(World& world, float h, TickEvents& events);
void camera_step(World& world, bool debugCam, const TickInput& input, float h);

inline void add_event(TickEvents& events, TickEventKind kind, float value, Sound sound = Sound::Music) {
  list_add(events, TickEvent{kind, sound, value});
}
inline void add_sound(TickEvents& events, Sound sound, float volume) {
  add_event(events, TickEventKind::PlaySound, volume, sound);
}
