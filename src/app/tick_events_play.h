// The app's half of the hand-over from the simulation and the composition:
// what they asked for, played. The frame loop calls play_tick_events after the
// frame's ticks and play_frame_cues after the composition; a run's end
// (FrameStep::ended) raises the record with raise_record.
#pragma once

#include "draw/compose.h"
#include "game/tick_events.h"

// Plays the events' sounds, applies their shake changes in order and prints
// the debug-camera lines ("debugCam = true").
void play_tick_events(const TickEvents& events, float& shake);

// Plays the composition's cues: the intro's gunshots, then the music.
void play_frame_cues(const FrameCues& cues);

// Flips a debug flag of the app and says so ("debugDraw = false").
void toggle_debug_flag(const char* name, bool& flag);

// The personal best after a run of `distance`; a shorter run never lowers it.
// The record starts at 0 (Settings' default, no "settings.txt" yet); a NaN
// record, which only a "record nan" line in that file gives, is replaced by
// the run's distance, since no comparison with NaN would ever raise it.
void raise_record(float& record, float distance);
