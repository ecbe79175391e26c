#include "music_seam.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "host/audio.h"
#include "host/sound_player.h"
#include "mp3_gapless.h"
#include "trace.h"

namespace {

const int RATE = 44100;        // the game opens its device at this rate, stereo, 16-bit
const int FRAME_BYTES = 4;     // one stereo frame
const int SILENCE_LEVEL = 4;   // a sample at most this loud (of 32767) is silence
const double MUSIC_VOLUME = 0.15;  // the game's own music volume

const int16_t MARKER = 12345;  // the first mixed frame's samples

std::atomic<int64_t> mixedBytes;

// Counts what the mixer has handed the device: it runs on the audio thread
// under the device's lock, so read under that lock it is the exact position in
// the mix where the next play begins. The mix's first frame is marked: ahead of
// it in the file is the silence the driver wrote while the device was paused.
void count_mixed(void*, Uint8* stream, int len) {
  if (mixedBytes == 0 && len >= FRAME_BYTES) {
    int16_t marker[2] = {MARKER, MARKER};
    memcpy(stream, marker, sizeof marker);
  }
  mixedBytes += len;
}

// The device the game's audio opened: the one open device.
SDL_AudioDeviceID open_device() {
  for (SDL_AudioDeviceID id = 1; id < 64; id++)
    if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) return id;
  return 0;
}

// Plays a sound between two mixed buffers; returns the output frame where it starts.
int64_t play_between_buffers(SDL_AudioDeviceID device, Sound sound, float volume) {
  SDL_LockAudioDevice(device);
  int64_t frame = mixedBytes / FRAME_BYTES;
  play_sound(sound, volume);
  SDL_UnlockAudioDevice(device);
  return frame;
}

#ifdef __EMSCRIPTEN__
// The browser build has no audio thread: the check hands SDL's browser driver
// one buffer after another (tests/host/music_seam_node.js), and keeps the mix.
const char* const AUDIO_DRIVER = "emscripten";
bool wait_until_mixed(int64_t frame) {
  while (mixedBytes / FRAME_BYTES < frame)
    if (!EM_ASM_INT({ return Module.seamPump() ? 1 : 0; })) return false;
  return true;
}
void keep_mix(const char* outPath) { EM_ASM({ Module.seamWrite(UTF8ToString($0)); }, outPath); }
#else
const char* const AUDIO_DRIVER = "disk";
bool wait_until_mixed(int64_t frame) {
  uint32_t start = SDL_GetTicks();
  while (mixedBytes / FRAME_BYTES < frame)
    if (SDL_GetTicks() - start > 120000) return false;
    else SDL_Delay(2);
  return true;
}
void keep_mix(const char*) {}  // the disk driver wrote it as it went
#endif

bool silent(const std::vector<int16_t>& out, int64_t frame) {
  return abs(out[size_t(frame) * 2]) <= SILENCE_LEVEL && abs(out[size_t(frame) * 2 + 1]) <= SILENCE_LEVEL;
}

double frames_to_ms(int64_t frames) { return frames * 1000.0 / RATE; }

// Frames from `from` to the first sound before `to`.
int64_t frames_to_sound(const std::vector<int16_t>& out, int64_t from, int64_t to) {
  int64_t frame = from;
  while (frame < to && silent(out, frame)) frame++;
  return frame - from;
}

int64_t longest_silence(const std::vector<int16_t>& out, int64_t from, int64_t to) {
  int64_t longest = 0, run = 0;
  for (int64_t frame = from; frame < to; frame++) {
    run = silent(out, frame) ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  return longest;
}

// The mix as the file holds it, from its marked first frame on.
bool read_mix(const char* path, std::vector<int16_t>& out) {
  size_t size = 0;
  void* bytes = SDL_LoadFile(path, &size);
  if (!bytes) return false;
  const int16_t* samples = static_cast<int16_t*>(bytes);
  size_t first = 0;
  while (first + 1 < size / 2 && !(samples[first] == MARKER && samples[first + 1] == MARKER)) first += 2;
  out.assign(samples + first, samples + size / 2);
  SDL_free(bytes);
  return !out.empty();
}

bool loop_length(int64_t& frames) {
  size_t size = 0;
  void* bytes = SDL_LoadFile("res/wubby_dancer_loop.mp3", &size);
  if (!bytes) return false;
  Mp3Gapless info;
  bool found = read_mp3_gapless(static_cast<const uint8_t*>(bytes), size, info);
  SDL_free(bytes);
  if (!found || info.sampleRate != RATE) return false;
  frames = mp3_sound_samples(info);
  return true;
}

}  // namespace

bool measure_music_seam(const char* outPath, MusicSeamFigures& figures, std::string& error) {
  if (SDL_atoi(outPath) != 0) {
    error = "the output path must not start with a number";
    return false;
  }
  int64_t loopFrames = 0;
  if (!loop_length(loopFrames)) {
    error = "res/wubby_dancer_loop.mp3 has no gapless information at 44100 Hz";
    return false;
  }
  figures.loopSeconds = double(loopFrames) / RATE;
  SDL_setenv("SDL_AUDIODRIVER", AUDIO_DRIVER, 1);
  SDL_setenv("SDL_DISKAUDIOFILE", outPath, 1);
  // No pause between buffers: as fast as the mixer goes. The delay is the path
  // itself, which reads as 0: on Windows SDL_getenv returns one shared buffer,
  // and the driver reads the delay after the file name, before opening the file.
  SDL_setenv("SDL_DISKAUDIODELAY", outPath, 1);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL_InitSubSystem: ") + SDL_GetError();
    return false;
  }
  trace_start();
  // Counting from the device's first buffer, which init_audio starts.
  mixedBytes = 0;
  Mix_SetPostMix(count_mixed, nullptr);
  init_audio();
  SDL_AudioDeviceID device = open_device();
  if (!device) {
    Mix_SetPostMix(nullptr, nullptr);
    shutdown_audio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    error = "the audio device did not open";
    return false;
  }
  wait_until_mixed(RATE / 10);
  const int64_t gunshot = play_between_buffers(device, Sound::Gunshot, 1.0f);
  // The gunshot lasts 0.9 s: let it end before the music.
  bool mixed = wait_until_mixed(gunshot + RATE * 3 / 2);
  const int64_t music = play_between_buffers(device, Sound::Music, float(MUSIC_VOLUME));
  // A turn of the loop and 150 ms of the next.
  const int64_t seam = music + loopFrames;
  const int64_t after = RATE * 15 / 100;
  mixed = mixed && wait_until_mixed(seam + after);
  Mix_SetPostMix(nullptr, nullptr);
  shutdown_audio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  keep_mix(outPath);
  if (!mixed) {
    error = "the mixer did not get through the music in two minutes";
    return false;
  }

  std::vector<int16_t> out;
  if (!read_mix(outPath, out) || int64_t(out.size() / 2) < seam + after) {
    error = std::string("the output file ") + outPath + " is missing or short";
    return false;
  }
  const int64_t window = RATE / 10;  // the sounds' first 100 ms
  figures.gunshotOnsetMs = frames_to_ms(frames_to_sound(out, gunshot, gunshot + window));
  figures.musicOnsetMs = frames_to_ms(frames_to_sound(out, music, music + window));
  // A decoder that keeps the encoder's gap is silent for about 50 ms after the
  // turn; one that never removes its own delay could shift it: look well before and after.
  figures.seamSilenceMs = frames_to_ms(longest_silence(out, seam - window, seam + after));
  return true;
}
