// Loading the MP3s without the encoder's gap: the silence an encoder puts
// before and after the sound, which the mixer's built-in MP3 decoder (the
// Windows and browser builds) keeps and Debian's mpg123 removes. Kept, it is a
// gap at every turn of the music loop and a late gunshot. Each load decides
// from what the decoder gave, so a decoder that removes the gap itself is left
// alone. Call after the device is open (the mixer converts to its format).
#pragma once

#include <SDL2/SDL_mixer.h>

// Mix_LoadWAV, with an MP3's encoder gap cut from the decoded samples where the
// decoder kept it. Other files load as they are.
Mix_Chunk* load_chunk_without_gap(const char* path);

// The music as the mixer can loop it seamlessly: streamed from its file when the
// decoder removes the gap (`stream`), otherwise decoded whole into memory with
// the gap cut (`decoded`), to be looped on a channel of its own. Both empty when
// the file does not load.
struct GaplessMusic {
  Mix_Music* stream = nullptr;
  Mix_Chunk* decoded = nullptr;
};
GaplessMusic load_music_without_gap(const char* path);
