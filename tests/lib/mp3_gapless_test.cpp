// The MP3 gapless reader: files made by lame from a known number of samples
// must give that number back; damaged and foreign files give nothing, whatever
// their size; and the decoded layouts map to the sound's place in them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mp3_gapless.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool read(const std::vector<uint8_t>& bytes, Mp3Gapless& info) {
  return read_mp3_gapless(bytes.data(), bytes.size(), info);
}

#ifndef _WIN32  // lame runs on the build machine, not under Wine
// A 16-bit WAV of a 440 Hz tone, `samples` per channel.
void write_tone_wav(const std::string& path, int rate, int channels, int samples) {
  std::vector<int16_t> data(size_t(samples) * size_t(channels));
  for (size_t i = 0; i < data.size(); i++)
    data[i] = int16_t(12000 * sin(2 * M_PI * 440.0 * double(i / size_t(channels)) / rate));
  uint32_t dataBytes = uint32_t(data.size() * 2);
  auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<char*>(&v), 4); };
  auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<char*>(&v), 2); };
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4), u32(out, 36 + dataBytes), out.write("WAVEfmt ", 8);
  u32(out, 16), u16(out, 1), u16(out, uint16_t(channels)), u32(out, uint32_t(rate));
  u32(out, uint32_t(rate * channels * 2)), u16(out, uint16_t(channels * 2)), u16(out, 16);
  out.write("data", 4), u32(out, dataBytes);
  out.write(reinterpret_cast<char*>(data.data()), dataBytes);
}

struct LameCase {
  const char* name;
  int rate, channels, samples;
  const char* options;  // for lame, besides the input and output
  int frameSamples;
};

const LameCase LAME_CASES[] = {
    {"stereo 44.1 kHz", 44100, 2, 44100, "-b 128", 1152},
    {"mono 44.1 kHz, short", 44100, 1, 1000, "-b 96", 1152},
    {"mono 48 kHz with frame CRCs", 48000, 1, 30000, "-b 96 -p", 1152},
    {"stereo 22.05 kHz (MPEG-2)", 22050, 2, 22050, "-b 64", 576},
    {"mono 11.025 kHz (MPEG-2.5)", 11025, 1, 5000, "-b 32", 576},
    {"behind an ID3v2 tag", 44100, 2, 20000, "-b 128 --tt Title --ta Artist --id3v2-only", 1152},
};

TEST(Mp3Gapless, LameFilesGiveBackTheirLength) {
  for (const LameCase& c : LAME_CASES) {
    SCOPED_TRACE(c.name);
    std::string wav = testing::TempDir() + "mp3_gapless.wav", mp3 = testing::TempDir() + "mp3_gapless.mp3";
    write_tone_wav(wav, c.rate, c.channels, c.samples);
    std::string command = std::string("lame --quiet --noreplaygain ") + c.options + " " + wav + " " + mp3;
    ASSERT_EQ(system(command.c_str()), 0) << command;
    Mp3Gapless info;
    ASSERT_TRUE(read(read_file(mp3), info));
    EXPECT_EQ(info.sampleRate, c.rate);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.frameSamples, c.frameSamples);
    EXPECT_EQ(mp3_sound_samples(info), c.samples);
    EXPECT_GT(info.encoderDelay, 0);
    remove(wav.c_str());
    remove(mp3.c_str());
  }
}
#endif

// The game's own files, as the Windows and browser builds read them too.
TEST(Mp3Gapless, GameFilesHaveTheirTags) {
  for (const char* path : {"res/gunshot.mp3", "res/wubby_dancer_loop.mp3"}) {
    SCOPED_TRACE(path);
    Mp3Gapless info;
    ASSERT_TRUE(read(read_file(path), info));
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.frameSamples, 1152);
    // The sound fills all its frames but the encoder's delay and the last frame's padding.
    EXPECT_GT(mp3_sound_samples(info), (info.audioFrames - 2) * 1152 - info.encoderDelay);
  }
}

TEST(Mp3Gapless, DamagedOrForeignFilesGiveNothing) {
  const std::vector<uint8_t> good = read_file("res/gunshot.mp3");
  Mp3Gapless info;
  ASSERT_TRUE(read(good, info));
  // Cut anywhere before the tag's end (and its checksum), the file has no tag.
  for (size_t size = 0; size < 200; size++) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(size));
    if (read(cut, info)) {
      // Only a cut after the whole tag may read; the tag of this mono file ends at byte 177.
      EXPECT_GE(size, 177u) << "cut to " << size << " bytes";
    }
  }
  // A changed byte anywhere in the first frame up to the tag's checksum fails the checksum.
  for (size_t at : {size_t(2), size_t(30), size_t(150), size_t(170)}) {
    std::vector<uint8_t> damaged = good;
    damaged[at] ^= 0x10;
    EXPECT_FALSE(read(damaged, info)) << "byte " << at << " changed";
  }
  EXPECT_FALSE(read(read_file("res/lose.wav"), info));
  // An ID3v2 header that claims more bytes than there are.
  std::vector<uint8_t> id3 = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
  id3.insert(id3.end(), good.begin(), good.end());
  EXPECT_FALSE(read(id3, info));
}

struct SpanCase {
  const char* name;
  int64_t decoded;  // samples the decoder gave
  int32_t rate;     // at this rate
  bool found;
  int64_t start, length;
};

TEST(Mp3Gapless, FindsTheSoundInWhatADecoderGave) {
  // 1226 frames of sound after the tag's frame, 576 samples of delay and of padding.
  const Mp3Gapless info = {44100, 2, 1152, 1226, 576, 576};
  const int64_t sound = 1226 * 1152 - 576 - 576;
  const SpanCase cases[] = {
      {"the tag's frame decoded as silence", 1227 * 1152, 44100, true, 1152 + 576 + 529, sound},
      {"the tag's frame skipped", 1226 * 1152, 44100, true, 576 + 529, sound},
      {"the gap already removed", sound, 44100, false, 0, 0},
      {"a length no layout explains", 1227 * 1152 - 100, 44100, false, 0, 0},
      {"converted to 48 kHz, a few samples off", int64_t(1227) * 1152 * 48000 / 44100 + 3, 48000, true,
       llround((1152 + 576 + 529) * 48000.0 / 44100), llround(sound * 48000.0 / 44100)},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.name);
    Mp3Span span{-1, -1};
    ASSERT_EQ(find_mp3_sound(info, c.decoded, c.rate, span), c.found);
    if (!c.found) continue;
    EXPECT_EQ(span.start, c.start);
    EXPECT_EQ(span.length, c.length);
  }
  // No delay and no padding: whole frames are the sound itself, not a gap.
  Mp3Span span;
  EXPECT_FALSE(find_mp3_sound({44100, 2, 1152, 10, 0, 0}, 10 * 1152, 44100, span));
}

}  // namespace
