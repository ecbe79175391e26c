// Audio: the looping music track and the five effects, mixed by SDL_mixer on
// SDL's audio thread.
//
//   SDL_Init(SDL_INIT_AUDIO | ...);
//   init_audio();                       // once, after the level is built
//   play_sound(Sound::Gunshot, 1.0f);   // from then on, anywhere in the app (sound_player.h)
//
// Effects are decoded into memory at start-up; the music streams from its file,
// or, where the MP3 decoder keeps the encoder's gap (audio_gapless_sdl_mixer.h), is
// decoded whole and loops on a channel of its own, so its loop has no seam.
// Every play starts a voice of its own, so repeated plays overlap. Volumes are
// gains before the fixed global volume of 0.5; the product is capped at full
// scale. Without an audio device, or with a sound file missing, plays are
// silent and harmless.
#pragma once

// Opens the audio device, loads "res/wubby_dancer_loop.mp3" and the effects,
// and installs the player behind play_sound. Logs its timing lines, and
// "soloud init error: %d\n" when the device cannot be opened. In the browser
// the music is left for finish_audio_loading (or its first play), so that the
// page shows its first frame sooner.
void init_audio();

// Loads what init_audio left for later, once; cheap when nothing is left. The
// game calls it after its first frame is shown.
void finish_audio_loading();

// Stops every voice, frees the sounds, closes the device and uninstalls the
// player. The game calls it once, after its closing log line, so the mixer
// thread has ended before the process exits; tests call it to open the device
// again with another driver.
void shutdown_audio();
