// Audio through SDL's disk driver, which writes the mix in real time as raw
// signed 16-bit little-endian stereo at 44100 Hz: what a player would hear,
// read back sample by sample. Test sounds are made here (WAV by hand, MP3 with
// lame) in a fresh folder laid out like the game's.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/sound_player.h"
#include "trace.h"

namespace {

const int RATE = 44100;         // frames per second, test sounds and output alike
const int16_t LEVEL = 16000;    // sample value of the constant test effects
const int WINDOW = RATE / 100;  // 10 ms of frames

// A mono 16-bit WAV holding `frames` samples from `sample(i)`.
template <typename F>
void write_wav(const std::string& path, int frames, F sample) {
  std::vector<int16_t> data(static_cast<size_t>(frames));
  for (int i = 0; i < frames; i++) data[size_t(i)] = sample(i);
  uint32_t dataBytes = uint32_t(frames) * 2;
  auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<char*>(&v), 4); };
  auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<char*>(&v), 2); };
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4), u32(out, 36 + dataBytes), out.write("WAVEfmt ", 8);
  u32(out, 16), u16(out, 1), u16(out, 1), u32(out, RATE), u32(out, RATE * 2), u16(out, 2), u16(out, 16);
  out.write("data", 4), u32(out, dataBytes);
  out.write(reinterpret_cast<char*>(data.data()), dataBytes);
}

// A 0.2 s block at LEVEL: its loudness in the mix is exactly its gain.
void write_constant_wav(const std::string& path) {
  write_wav(path, RATE / 5, [](int) { return LEVEL; });
}

// A sine at half scale, `seconds` long, as an MP3 made by lame.
void write_sine_mp3(const std::string& path, double seconds) {
  write_wav("sine.wav", int(seconds * RATE), [](int i) { return int16_t(16384 * sin(2 * M_PI * 440.0 * i / RATE)); });
  std::string command = "lame --quiet -b 128 sine.wav " + path;
  ASSERT_EQ(system(command.c_str()), 0);
}

int peak(const std::vector<int16_t>& samples, size_t from = 0, size_t to = SIZE_MAX) {
  int most = 0;
  for (size_t i = from; i < std::min(to, samples.size()); i++) most = std::max(most, abs(int(samples[i])));
  return most;
}

bool begun(const char* scopeName) {
  for (TraceEvent* e = beginEvents.start; e != beginEvents.cursor; e++)
    if (strcmp(e->name, scopeName) == 0) return true;
  return false;
}

class Audio : public ::testing::Test {
 protected:
  char oldDir[PATH_MAX];
  char dir[64] = "/tmp/ostrel-audio-XXXXXX";
  std::string initLog;

  void SetUp() override {
    trace_start();
    ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    ASSERT_EQ(mkdir("res", 0755), 0);
    for (const char* name : {"res/walker-hit1.wav", "res/walker-hit2.wav", "res/hit-shield.wav", "res/lose.wav"})
      write_constant_wav(name);
    write_sine_mp3("res/gunshot.mp3", 0.2);
    write_sine_mp3("res/wubby_dancer_loop.mp3", 0.25);
  }
  void TearDown() override {
    shutdown_audio();
    SDL_Quit();
    unsetenv("AUDIODEV");
    ASSERT_EQ(chdir(oldDir), 0);
    std::string cleanup = std::string("rm -rf ") + dir;
    ASSERT_EQ(system(cleanup.c_str()), 0);
  }

  // Opens the game's audio on the disk driver, keeping what init_audio printed.
  void start_on_disk() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "out.raw", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    testing::internal::CaptureStdout();
    init_audio();
    fflush(stdout);
    initLog = testing::internal::GetCapturedStdout();
  }

  // Lets the effects play out (and the music run for at least `seconds`),
  // closes the device and returns everything it was sent, both channels
  // interleaved.
  std::vector<int16_t> stop_and_read(double seconds = 0) {
    uint32_t start = SDL_GetTicks();
    while (Mix_Playing(-1) > 0 && SDL_GetTicks() - start < 5000) SDL_Delay(10);
    while (SDL_GetTicks() - start < seconds * 1000) SDL_Delay(10);
    SDL_Delay(200);  // the last mixed buffer still has to reach the file
    shutdown_audio();
    std::ifstream in("out.raw", std::ios::binary | std::ios::ate);
    std::vector<int16_t> samples(size_t(in.tellg()) / 2);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
    return samples;
  }
};

TEST_F(Audio, StartUpLogsAndTraces) {
  start_on_disk();
  EXPECT_TRUE(std::regex_match(initLog, std::regex("\\[\\] soloud init: [0-9]+\\.[0-9]{6} seconds\n"
                                                   "\\[\\] audio init: [0-9]+\\.[0-9]{6} seconds\n")))
      << initLog;
  EXPECT_TRUE(begun("SoLoud init"));
  EXPECT_TRUE(begun("music_test"));
}

struct LevelCase {
  Sound sound;
  float volume;
  float gain;  // expected share of the sound's own level in the output
};

// The global volume halves every play; a product above 1 is capped.
const LevelCase LEVEL_CASES[] = {
    {Sound::WalkerHit1, 0.5f, 0.25f},                                    // a walker's hit
    {Sound::HitShield, 0.51f, 0.255f},                                   // a shield rebound of impulse 100
    {Sound::Lose, 1.0f, 0.5f},         {Sound::WalkerHit2, 2.0f, 1.0f},  // like the gunshot at a run's end
    {Sound::WalkerHit2, 4.0f, 1.0f},
};

TEST_F(Audio, PlayedEffectReachesTheOutputAtItsGain) {
  start_on_disk();
  for (const LevelCase& c : LEVEL_CASES) {
    SCOPED_TRACE(testing::Message() << "sound " << int(c.sound) << " at volume " << c.volume);
    play_sound(c.sound, c.volume);
    // Each play sounds alone: wait for it to end before the next.
    uint32_t start = SDL_GetTicks();
    while (Mix_Playing(-1) > 0 && SDL_GetTicks() - start < 5000) SDL_Delay(5);
  }
  std::vector<int16_t> out = stop_and_read();
  ASSERT_GT(out.size(), size_t(RATE));
  // Find each play as a run of non-zero samples, in the order they were made.
  std::vector<int> peaks;
  size_t i = 0;
  while (i < out.size()) {
    if (out[i] == 0) {
      i++;
      continue;
    }
    size_t end = i;
    while (end < out.size() && out[end] != 0) end++;
    peaks.push_back(peak(out, i, end));
    i = end;
  }
  ASSERT_EQ(peaks.size(), std::size(LEVEL_CASES));
  for (size_t k = 0; k < peaks.size(); k++)
    EXPECT_NEAR(peaks[k], LEVEL * LEVEL_CASES[k].gain, LEVEL * 0.01) << "play " << k;
}

TEST_F(Audio, PlaysOverlap) {
  start_on_disk();
  play_sound(Sound::WalkerHit1, 1.0f);
  SDL_Delay(50);
  play_sound(Sound::WalkerHit1, 1.0f);
  EXPECT_EQ(Mix_Playing(-1), 2);
  std::vector<int16_t> out = stop_and_read();
  // One voice alone is half of LEVEL; both at once sum to the whole of it.
  EXPECT_NEAR(peak(out), LEVEL, LEVEL * 0.01);
}

TEST_F(Audio, MorePlaysThanVoicesTakeTheOldest) {
  start_on_disk();
  for (int i = 0; i < 40; i++) play_sound(Sound::Lose, 0.1f);
  EXPECT_EQ(Mix_Playing(-1), Mix_AllocateChannels(-1));
  std::vector<int16_t> out = stop_and_read();
  // 32 voices of 0.05 × LEVEL each: the sum stays below full scale.
  EXPECT_NEAR(peak(out), Mix_AllocateChannels(-1) * int(lroundf(0.05f * 128)) * LEVEL / 128, LEVEL * 0.02);
}

TEST_F(Audio, MissingFileIsSilentAndUnlogged) {
  ASSERT_EQ(remove("res/lose.wav"), 0);
  start_on_disk();
  EXPECT_EQ(std::count(initLog.begin(), initLog.end(), '\n'), 2) << initLog;
  play_sound(Sound::Lose, 1.0f);
  EXPECT_EQ(Mix_Playing(-1), 0);
  EXPECT_EQ(peak(stop_and_read(0.3)), 0);
}

TEST_F(Audio, Mp3EffectDecodes) {
  start_on_disk();
  play_sound(Sound::Gunshot, 1.0f);
  // Half-scale sine at gain 0.5; the encoder may overshoot a little.
  EXPECT_NEAR(peak(stop_and_read()), 8192, 8192 * 0.1);
}

TEST_F(Audio, MusicLoopsQuietly) {
  start_on_disk();
  play_sound(Sound::Music, 0.15f);
  std::vector<int16_t> out = stop_and_read(1.2);
  // 0.15 × 0.5 of a half-scale sine.
  EXPECT_NEAR(peak(out), 16384 * 0.075, 16384 * 0.075 * 0.15);
  // The track is 0.25 s long: sounding for much longer means it looped.
  int soundingWindows = 0;
  for (size_t w = 0; w + WINDOW * 2 <= out.size(); w += WINDOW * 2)
    if (peak(out, w, w + WINDOW * 2) > 300) soundingWindows++;
  EXPECT_GT(soundingWindows, 50) << "10 ms windows with sound";
}

// No sound card: the device fails to open, start-up says so and goes on, and
// every later play is harmless.
TEST_F(Audio, NoDeviceLogsAndPlaysSilently) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "hw:77", 1);  // a card that is not there
  ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
  testing::internal::CaptureStdout();
  init_audio();
  fflush(stdout);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(std::regex_match(log, std::regex("soloud init error: -1\n"
                                               "\\[\\] soloud init: [0-9.]+ seconds\n"
                                               "\\[\\] audio init: [0-9.]+ seconds\n")))
      << log;
  for (Sound sound :
       {Sound::WalkerHit1, Sound::WalkerHit2, Sound::HitShield, Sound::Gunshot, Sound::Lose, Sound::Music})
    play_sound(sound, 2.0f);  // reaching the end is the check: the mixer was never opened
}

}  // namespace
