#include "host/audio_gapless_sdl_mixer.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>

#include "mp3_gapless.h"

// The file's gapless information; false for a file without it (WAV, an MP3 with no LAME tag).
static bool read_gapless_info(const char* path, Mp3Gapless& info) {
  size_t size = 0;
  void* bytes = SDL_LoadFile(path, &size);
  if (!bytes) return false;
  bool found = read_mp3_gapless(static_cast<const uint8_t*>(bytes), size, info);
  SDL_free(bytes);
  return found;
}

// Bytes of one sample frame (every channel) and the rate of the mixer's output.
static bool mixer_frame(int& frameBytes, int& rate) {
  Uint16 format;
  int channels;
  if (!Mix_QuerySpec(&rate, &format, &channels)) return false;
  frameBytes = int(SDL_AUDIO_BITSIZE(format) / 8) * channels;
  return frameBytes > 0;
}

// Keeps only the sound of a chunk the decoder gave with the gap, in place.
static void cut_gap(Mix_Chunk* chunk, const Mp3Gapless& info) {
  int frameBytes, rate;
  if (!mixer_frame(frameBytes, rate)) return;
  Mp3Span span;
  if (!find_mp3_sound(info, int64_t(chunk->alen / Uint32(frameBytes)), rate, span)) return;
  memmove(chunk->abuf, chunk->abuf + span.start * frameBytes, size_t(span.length) * size_t(frameBytes));
  chunk->alen = Uint32(span.length) * Uint32(frameBytes);
}

Mix_Chunk* load_chunk_without_gap(const char* path) {
  Mix_Chunk* chunk = Mix_LoadWAV(path);
  Mp3Gapless info;
  if (chunk && read_gapless_info(path, info)) cut_gap(chunk, info);
  return chunk;
}

GaplessMusic load_music_without_gap(const char* path) {
  GaplessMusic music;
  music.stream = Mix_LoadMUS(path);
  Mp3Gapless info;
  if (!music.stream || !read_gapless_info(path, info)) return music;
  // The length the decoder will stream tells whether it keeps the gap.
  double seconds = Mix_MusicDuration(music.stream);
  Mp3Span span;
  if (!(seconds > 0) || !find_mp3_sound(info, llround(seconds * info.sampleRate), info.sampleRate, span))
    return music;
  Mix_Chunk* decoded = load_chunk_without_gap(path);
  if (!decoded) return music;  // streaming with the gap beats no music
  Mix_FreeMusic(music.stream);
  music.stream = nullptr;
  music.decoded = decoded;
  return music;
}
