/*
 * Turns a tick's events and a frame's cues into sounds, screen shake and console lines, and keeps
 * the larger of a record and a new distance.
 */
#include "app/tick_events_play.h"

#include <cmath>
#include <cstdio>

#include "host/sound_player.h"

void play_tick_events(const TickEvents& events, float& shake) {
  apply_tick_shake(events, shake);
  for (const TickEvent& event : events) {
    if (event.kind == TickEventKind::PlaySound) play_sound(event.sound, event.value);
    if (event.kind == TickEventKind::DebugCamToggled) printf("%s = %s\n", "debugCam", event.value != 0 ? "true" : "false");
  }
}

void play_frame_cues(const FrameCues& cues) {
  for (int32_t i = 0; i < cues.introGunshots; i++) play_sound(Sound::Gunshot, 1.0f);
  if (cues.musicStarts) play_sound(Sound::Music, 0.15f);
}

void toggle_debug_flag(const char* name, bool& flag) {
  flag = !flag;
  printf("%s = %s\n", name, flag ? "true" : "false");
}

// fmax returns the other argument when one is NaN, so a NaN distance leaves the record as it was;
// a record of 120 and a distance of 95 keep 120.
void raise_record(float& record, float distance) {
  // A NaN record (read from a "record nan" line) compares false with everything: replace it.
  record = std::isnan(record) ? distance : std::fmax(distance, record);
}
