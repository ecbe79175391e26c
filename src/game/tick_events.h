// What a tick asks of the world outside the simulation, as data: sounds to
// play, changes to the screen shake, the debug-camera log line. The tick
// appends them in the order it meets them; the app plays them after the
// frame's ticks (app/tick_events_play.h); a look-ahead throws them away.
#pragma once

#include <cstdint>

#include "game/sound.h"
#include "list.h"

enum class TickEventKind : uint8_t {
  PlaySound,        // play `sound` at volume `value`
  AddShake,         // shake += value
  SetShake,         // shake = value
  DebugCamToggled,  // the flag was toggled to `value` (1 or 0): log it
};

struct TickEvent {
  TickEventKind kind;
  Sound sound;  // PlaySound only
  float value;
};

// What the ticks asked for, in the order they asked. The caller empties it
// (len = 0) when it likes and keeps it, so the ticks do not allocate once it
// has grown to a frame's worth.
using TickEvents = List<TickEvent>;

inline void add_event(TickEvents& events, TickEventKind kind, float value, Sound sound = Sound::Music) {
  list_add(events, TickEvent{kind, sound, value});
}
inline void add_sound(TickEvents& events, Sound sound, float volume) {
  add_event(events, TickEventKind::PlaySound, volume, sound);
}

// Applies the events' shake changes to `shake`, in order; the rest is the
// app's to play. A headless run needs nothing more.
void apply_tick_shake(const TickEvents& events, float& shake);
