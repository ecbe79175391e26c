// The music loop's seam and the gunshot's start, as a player hears them: the
// game's own audio (init_audio, play_sound) on SDL's disk driver, which writes
// the mix to a file (signed 16-bit stereo), read back sample by sample. The
// driver runs without its real-time pacing, so a turn of the 32 s loop takes
// about a second. Shared by the GoogleTest case (Linux, Windows under Wine) and
// the browser build's check under Node, where SDL's browser driver takes the
// disk driver's place (its Web Audio stood in for by
// tests/host/music_seam_node.js); needs res/ in the working folder.
#pragma once

#include <string>

struct MusicSeamFigures {
  double gunshotOnsetMs;  // from the play to the gunshot's first sound
  double musicOnsetMs;    // from the play to the music's first sound
  double seamSilenceMs;   // the longest silence around the loop's first turn
  double loopSeconds;     // the track's own length, from its LAME tag
};

// A silence shorter than this is inaudible (and the shortest the check reports).
const double MAX_SILENCE_MS = 5.0;

// Opens the audio on the disk driver writing to `outPath`, plays the gunshot,
// then the music for a turn and a little more, closes the audio and measures.
// False with `error` set when something could not be done.
bool measure_music_seam(const char* outPath, MusicSeamFigures& figures, std::string& error);
