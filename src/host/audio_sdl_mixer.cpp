#include "host/audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cmath>
#include <cstdio>

#include "host/audio_gapless_sdl_mixer.h"
#include "host/sound_player.h"
#include "trace.h"

// Multiplies every play, music included.
static const float GLOBAL_VOLUME = 0.5f;
// Voices that can sound at once; past that a play takes the oldest voice.
static const int VOICE_COUNT = 32;
// The effects' voices form one group, so that the music's own channel (where it
// loops from memory) is never taken for an effect.
static const int EFFECT_GROUP = 1;
static const int MUSIC_CHANNEL = VOICE_COUNT;

static bool deviceOpen;
// The browser decodes the music whole (its decoder keeps the gap), which is
// the longest part of the page's start-up, and no sound plays there before the
// player's first click anyway: the music is loaded after the first frame.
#if defined(__EMSCRIPTEN__)
static const bool MUSIC_AFTER_FIRST_FRAME = true;
#else
static const bool MUSIC_AFTER_FIRST_FRAME = false;
#endif
static bool musicPending;  // init_audio left the music's load for finish_audio_loading
// "res/wubby_dancer_loop.mp3", streamed and looped at play, or decoded whole
// where the decoder would leave a gap at every turn (audio_gapless_sdl_mixer.h).
static GaplessMusic music;
// Indexed by Sound; the music has no chunk.
static Mix_Chunk* effects[int(Sound::Music)];

static const char* const EFFECT_PATHS[int(Sound::Music)] = {
    "res/walker-hit1.wav", "res/walker-hit2.wav", "res/hit-shield.wav", "res/gunshot.mp3", "res/lose.wav",
};

// Mixer volume (0..MIX_MAX_VOLUME) for a play's volume: times the global
// volume, capped at full scale; nonsense (negative, NaN) is silence.
static int mixer_volume(float volume) {
  float gain = volume * GLOBAL_VOLUME;
  if (!(gain > 0.0f)) return 0;
  if (gain > 1.0f) gain = 1.0f;
  return int(lroundf(gain * MIX_MAX_VOLUME));
}

static void load_music() {
  TraceScope scope("music_test");
  musicPending = false;
  music = load_music_without_gap("res/wubby_dancer_loop.mp3");
  if (music.decoded) Mix_AllocateChannels(VOICE_COUNT + 1);
}

static void play_with_mixer(Sound sound, float volume) {
  if (!deviceOpen) return;
  if (sound == Sound::Music) {
    if (musicPending) load_music();  // wanted before its turn came (the intro skipped at once)
    if (music.decoded) {
      Mix_Volume(MUSIC_CHANNEL, mixer_volume(volume));
      Mix_PlayChannel(MUSIC_CHANNEL, music.decoded, -1);
      return;
    }
    if (!music.stream) return;
    // Set first: the stream picks up the volume when it starts.
    Mix_VolumeMusic(mixer_volume(volume));
    Mix_PlayMusic(music.stream, -1);
    return;
  }
  Mix_Chunk* chunk = effects[int(sound)];
  if (!chunk) return;
  int channel = Mix_GroupAvailable(EFFECT_GROUP);
  if (channel < 0) channel = Mix_GroupOldest(EFFECT_GROUP);
  if (channel < 0) return;
  // Only this thread starts voices, so the channel found free stays free until
  // it is started here, with its volume already in place.
  Mix_Volume(channel, mixer_volume(volume));
  Mix_PlayChannel(channel, chunk, 0);
}

void init_audio() {
  {
    TraceScope scope("SoLoud init");
    Mix_Init(MIX_INIT_MP3);
    int result = Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048);
    if (result != 0) {
      printf("soloud init error: %d\n", result);
    } else {
      deviceOpen = true;
      Mix_AllocateChannels(VOICE_COUNT);
      Mix_GroupChannels(0, VOICE_COUNT - 1, EFFECT_GROUP);
    }
  }
  printf("[] soloud init: %f seconds\n", trace_elapsed_seconds());

  // Without a device the mixer cannot convert the sounds: leave them empty.
  if (deviceOpen && MUSIC_AFTER_FIRST_FRAME) musicPending = true;
  else if (deviceOpen) load_music();
  for (int i = 0; i < int(Sound::Music); i++)
    if (deviceOpen) effects[i] = load_chunk_without_gap(EFFECT_PATHS[i]);
  set_sound_player(play_with_mixer);
  printf("[] audio init: %f seconds\n", trace_elapsed_seconds());
}

void finish_audio_loading() {
  if (musicPending) load_music();
}

void shutdown_audio() {
  set_sound_player(nullptr);
  musicPending = false;
  if (deviceOpen) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
  }
  for (Mix_Chunk*& chunk : effects) {
    if (chunk) Mix_FreeChunk(chunk);
    chunk = nullptr;
  }
  if (music.stream) Mix_FreeMusic(music.stream);
  if (music.decoded) Mix_FreeChunk(music.decoded);
  music = {};
  if (deviceOpen) Mix_CloseAudio();
  deviceOpen = false;
  Mix_Quit();
}
