#include "mp3_gapless.h"

#include <cstring>

// Frame header fields, as the standard numbers them.
static const int32_t SAMPLE_RATES[4][3] = {
    {11025, 12000, 8000},  // MPEG-2.5
    {0, 0, 0},             // reserved
    {22050, 24000, 16000}, // MPEG-2
    {44100, 48000, 32000}, // MPEG-1
};

static uint32_t big_endian(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; i++) value = value << 8 | p[i];
  return value;
}

// CRC-16 with the polynomial 0x8005 (reflected, starting at 0): the LAME tag's
// check over the frame's bytes in front of it.
static uint16_t crc16(const uint8_t* bytes, size_t size) {
  uint16_t crc = 0;
  for (size_t i = 0; i < size; i++) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; bit++) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  return crc;
}

// Bytes of an ID3v2 tag at the start, 0 without one.
static size_t id3v2_size(const uint8_t* bytes, size_t size) {
  if (size < 10 || memcmp(bytes, "ID3", 3) != 0) return 0;
  // Its size is 28 bits, 7 per byte; a footer adds 10 bytes.
  for (int i = 6; i < 10; i++)
    if (bytes[i] & 0x80) return 0;
  size_t body = size_t(bytes[6]) << 21 | size_t(bytes[7]) << 14 | size_t(bytes[8]) << 7 | size_t(bytes[9]);
  return 10 + body + ((bytes[5] & 0x10) ? 10 : 0);
}

bool read_mp3_gapless(const uint8_t* bytes, size_t size, Mp3Gapless& info) {
  size_t start = id3v2_size(bytes, size);
  if (start >= size || size - start < 4) return false;
  const uint8_t* frame = bytes + start;
  size_t available = size - start;  // the tag lies well inside the first frame
  // 11 bits of sync, then the version, the layer (01 is layer III) and the protection bit.
  if (frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0) return false;
  int version = (frame[1] >> 3) & 3;
  int layer = (frame[1] >> 1) & 3;
  bool crcProtected = (frame[1] & 1) == 0;
  int rateIndex = (frame[2] >> 2) & 3;
  bool mono = (frame[3] >> 6) == 3;
  if (version == 1 || layer != 1 || rateIndex == 3) return false;
  bool mpeg1 = version == 3;
  // The tag follows the side information, whose size depends on version and channels.
  size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  // LAME puts it there even when the frame has a CRC; others may count the CRC in.
  auto tag_at = [&](size_t at) {
    return available >= at + 8 && (memcmp(frame + at, "Xing", 4) == 0 || memcmp(frame + at, "Info", 4) == 0);
  };
  size_t tag = 4 + sideInfo;
  if (!tag_at(tag) && !(crcProtected && tag_at(tag + 2))) return false;
  if (!tag_at(tag)) tag += 2;
  const uint8_t* xing = frame + tag;
  uint32_t flags = big_endian(xing + 4, 4);
  if (!(flags & 1)) return false;  // no frame count: the length is unknown
  size_t at = tag + 8;
  if (available < at + 4) return false;
  uint32_t frames = big_endian(frame + at, 4);
  at += 4;
  if (flags & 2) at += 4;    // byte count
  if (flags & 4) at += 100;  // seek table
  if (flags & 8) at += 4;    // quality
  // The LAME tag: 36 bytes, its encoder's name first, its CRC last.
  const size_t LAME_TAG = 36;
  if (available < at + LAME_TAG) return false;
  const uint8_t* lame = frame + at;
  size_t crcAt = at + 34;
  if (crc16(frame, crcAt) != big_endian(frame + crcAt, 2)) return false;
  uint32_t delays = big_endian(lame + 21, 3);
  info.sampleRate = SAMPLE_RATES[version][rateIndex];
  info.channels = mono ? 1 : 2;
  info.frameSamples = mpeg1 ? 1152 : 576;
  info.audioFrames = frames;
  info.encoderDelay = int32_t(delays >> 12);
  info.encoderPadding = int32_t(delays & 0xFFF);
  return mp3_sound_samples(info) > 0;
}

int64_t mp3_sound_samples(const Mp3Gapless& info) {
  return info.audioFrames * info.frameSamples - info.encoderDelay - info.encoderPadding;
}

bool find_mp3_sound(const Mp3Gapless& info, int64_t decodedSamples, int32_t decodedRate, Mp3Span& span) {
  if (info.sampleRate <= 0 || decodedRate <= 0) return false;
  // Counts at the file's rate, scaled to the decoded rate; a converter may be
  // a few samples off, and the layouts differ by hundreds.
  double scale = double(decodedRate) / info.sampleRate;
  auto scaled = [&](int64_t samples) { return int64_t(samples * scale + 0.5); };
  int64_t tolerance = scale == 1.0 ? 0 : 8;
  auto near = [&](int64_t expected) {
    int64_t difference = decodedSamples - scaled(expected);
    return difference >= -tolerance && difference <= tolerance;
  };
  int64_t lead = int64_t(info.encoderDelay) + MP3_DECODER_DELAY;
  int64_t frames = info.audioFrames * info.frameSamples;
  if (near(frames + info.frameSamples)) {
    lead += info.frameSamples;  // the tag's frame decoded as silence
  } else if (!near(frames) || info.encoderDelay + info.encoderPadding == 0) {
    return false;  // already without the gap, or a layout not known here
  }
  span.start = scaled(lead);
  span.length = scaled(mp3_sound_samples(info));
  if (span.start + span.length > decodedSamples) span.length = decodedSamples - span.start;
  return span.length > 0;
}
