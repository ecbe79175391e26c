// GIF encoder: exact bytes of small files, refused input, and round trips through decoders
// that are not ours (Pillow composes what a viewer shows, giflib gives the raw indexes,
// ffprobe checks the animation).
#include "gif.h"
#include "gif_scene.h"
#include "rich_scene.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A test frame; rows may be padded with bytes the encoder must not look at.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  // Distance in bytes from one row to the next. make_picture sets it to width * 4 plus padding, so
  // it is never less than the 4 bytes per pixel a row needs.
  int32_t rowBytes = 0;
  std::vector<uint8_t> bytes;

  // Pixels are 4 bytes each, read as red, green, blue and alpha. The offset is computed in size_t
  // so large frames don't overflow int32_t. Example: (2, 1) in a 3-wide frame with 4 padding bytes
  // is at 16 + 8 = 24.
  uint8_t* pixel(int32_t x, int32_t y) { return bytes.data() + size_t(y) * rowBytes + size_t(x) * 4; }
  const uint8_t* pixel(int32_t x, int32_t y) const { return bytes.data() + size_t(y) * rowBytes + size_t(x) * 4; }
  // Hands the drawing helpers a pointer into bytes, so the picture must stay alive and unresized
  // while it is drawn into.
  GifScene scene() { return GifScene{bytes.data(), width, height, rowBytes}; }
};

// Padding follows the width * 4 pixel bytes of each row and gets the same fill as the pixels. It
// only holds noise when a caller overwrites it, as noise_picture does.
Picture make_picture(int32_t width, int32_t height, int32_t padding = 0, uint8_t fill = 0) {
  Picture picture{width, height, width * 4 + padding, {}};
  picture.bytes.assign(size_t(picture.rowBytes) * height, fill);
  return picture;
}

// Writes only pixel bytes. SingleColourFrames passes alpha 0 and 128 and still expects the plain
// colour in the table.
Picture solid_picture(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  Picture picture = make_picture(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = picture.pixel(x, y);
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
  return picture;
}

// Every byte, padding and alpha included, comes from a Mersenne Twister seeded with seed. The same
// seed therefore gives the same picture on every run, which the reference sizes and hashes depend
// on.
Picture noise_picture(int32_t width, int32_t height, uint32_t seed, int32_t padding = 0) {
  std::mt19937 random(seed);
  Picture picture = make_picture(width, height, padding);
  for (uint8_t& byte : picture.bytes) byte = uint8_t(random());
  return picture;
}

Picture scene_picture(int32_t width, int32_t height, int32_t frame, int32_t cameraX, bool dark = false) {
  Picture picture = make_picture(width, height);
  draw_game_scene(picture.scene(), frame, cameraX, 0, dark);
  return picture;
}

Picture rich_picture(int32_t width, int32_t height, int32_t frame) {
  Picture picture = make_picture(width, height);
  draw_rich_scene(picture.scene(), frame);
  return picture;
}

// Every frame is taken to have the first frame's size. EXPECT rather than ASSERT lets a refused
// frame still reach finish_gif, so the encoder is released. The result is copied into a vector and
// the encoder's buffer is freed at once.
std::vector<uint8_t> encode(const std::vector<Picture>& frames, int32_t maxDepth, int32_t delay = 4) {
  GifEncoder encoder = {};
  EXPECT_TRUE(start_gif(encoder, frames[0].width, frames[0].height));
  for (const Picture& frame : frames)
    EXPECT_TRUE(add_gif_frame(encoder, frame.bytes.data(), delay, maxDepth, frame.rowBytes));
  GifBytes bytes = finish_gif(encoder);
  std::vector<uint8_t> file(bytes.data, bytes.data + bytes.count);
  free_gif_bytes(bytes);
  return file;
}

// The quantizer written out plainly, pixel by pixel, as the oracle for decoded pictures.
const uint32_t channelMultiplier[7] = {0, 129, 193, 225, 241, 249, 253};
// Values 0 to 15 over a 4 × 4 tile. oracle_keys multiplies them by 4096, giving thresholds 0 to
// 61440 chosen by y % 4 and x % 4.
const uint32_t ditherMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
// Indexed by depth 0 to 16, the three tables split the depth into red, green and blue bits that
// always add up to it. For example, depth 15 is 5 + 5 + 5 and depth 16 is 5 + 6 + 5.
const int32_t redBitsByDepth[17] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};
const int32_t greenBitsByDepth[17] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6};
const int32_t blueBitsByDepth[17] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5};

// Scales the byte to 16 bits, adds the threshold shifted down by the bit count, caps the sum at
// 65535 and keeps the top bits, so the result stays within 0 to 2^bits − 1. Example: byte 255 at 5
// bits with threshold 0 gives 255 × 249 = 63495, and 63495 >> 11 = 31.
uint32_t quantize_channel(uint8_t byte, int32_t bits, uint32_t threshold) {
  // A channel with no bits maps every pixel to 0 and drops out of the key.
  if (bits == 0) return 0;
  uint32_t widened = std::min(65535u, byte * channelMultiplier[bits] + (threshold >> bits));
  return widened >> (16 - bits);
}

// Repeats the n-bit pattern from the top of the byte, four times.
uint8_t widen_channel(uint32_t value, int32_t bits) {
  if (bits == 0) return 0;
  // Example at 3 bits: value 5 becomes 160 (10100000), and or-ing 160, 20 and 2 gives 182
  // (10110110).
  uint32_t top = (value << (8 - bits)) & 0xFF;
  uint32_t out = 0;
  for (int32_t repeat = 0; repeat < 4; ++repeat) out |= top >> (repeat * bits);
  return uint8_t(out);
}

// One expected frame: the depth the search settles on, the number of distinct keys at that depth,
// one key per pixel in row order, and the widened RGB a decoder should show.
struct OracleFrame {
  int32_t depth = 0;
  int32_t colors = 0;
  std::vector<uint32_t> keys;
  std::vector<uint8_t> rgb;  // what a viewer shows
};

// Packs red into the low r bits, green above it and blue on top, so each key fits in depth bits.
// Pixel alpha is never read.
std::vector<uint32_t> oracle_keys(const Picture& picture, int32_t depth) {
  int32_t r = redBitsByDepth[depth], g = greenBitsByDepth[depth], b = blueBitsByDepth[depth];
  std::vector<uint32_t> keys;
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.pixel(x, y);
      // The threshold depends only on the pixel's place in the 4 × 4 tile. Equal pixels at
      // different tile positions may therefore get different keys.
      uint32_t threshold = ditherMatrix[y % 4][x % 4] * 4096;
      keys.push_back(quantize_channel(p[0], r, threshold) | quantize_channel(p[1], g, threshold) << r |
                     quantize_channel(p[2], b, threshold) << (r + g));
    }
  return keys;
}

// Replays the encoder's depth search. The first frame starts at maxDepth. Each later frame starts
// from the previous depth raised by 160 divided by the previous colour count, capped at maxDepth,
// then steps down one bit at a time until at most 255 distinct keys remain.
std::vector<OracleFrame> oracle_recording(const std::vector<Picture>& frames, int32_t maxDepth) {
  maxDepth = std::clamp(maxDepth, 1, 16);
  std::vector<OracleFrame> out;
  OracleFrame previous;
  for (const Picture& picture : frames) {
    OracleFrame frame;
    // Example: after a frame at depth 12 with 40 colours this one starts at 12 + 4 = 16, capped to
    // 15. With 200 colours, 160 / 200 is 0 and it stays at 12. The first frame sees depth 0 and 0
    // colours, so it starts at 160, capped to maxDepth.
    frame.depth = std::min(maxDepth, previous.depth + 160 / std::max(previous.colors, 1));
    // Stops by depth 1 at the latest, where a single green bit allows only 2 keys.
    for (;; --frame.depth) {
      frame.keys = oracle_keys(picture, frame.depth);
      frame.colors = int32_t(std::set<uint32_t>(frame.keys.begin(), frame.keys.end()).size());
      // The limit is 255 rather than 256, leaving room for index 0, which
      // UnchangedPixelsUseTheTransparentIndex checks is kept for unchanged pixels.
      if (frame.colors <= 255) break;
    }
    // Unpacks each key in the same bit order oracle_keys packed it, widening every channel back to
    // 8 bits.
    int32_t r = redBitsByDepth[frame.depth], g = greenBitsByDepth[frame.depth], b = blueBitsByDepth[frame.depth];
    for (uint32_t key : frame.keys) {
      frame.rgb.push_back(widen_channel(key & ((1u << r) - 1), r));
      frame.rgb.push_back(widen_channel((key >> r) & ((1u << g) - 1), g));
      // Blue needs no mask because it holds the top bits of the key.
      frame.rgb.push_back(widen_channel(key >> (r + g), b));
    }
    out.push_back(frame);
    previous = frame;
  }
  return out;
}

// The process id keeps the files of concurrent test processes apart inside the directory TempDir
// gives.
std::string temp_path(const std::string& name) {
  return testing::TempDir() + "ostrel_gif_test_" + std::to_string(getpid()) + "_" + name;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads the command's standard output to the end. If popen fails it returns an empty string, so
// the callers' parsing and comparisons fail instead of crashing.
std::string run_command(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof(buffer), pipe)) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// The defaults are values the round trip rejects, such as loop −1, so a decode that prints nothing
// fails the checks.
struct Decoded {
  int32_t frames = 0, width = 0, height = 0, loop = -1;
  std::vector<int32_t> durations;  // milliseconds
  std::vector<uint8_t> rgb;        // every frame as shown, packed RGB
};

// Writes the file out and runs the decode script on it. The script is expected to print the frame
// count, width, height and loop count, then one duration per frame, and to write every shown frame
// as packed RGB to the second path.
[[maybe_unused]] Decoded decode_with_pillow(const std::vector<uint8_t>& gif, const std::string& name) {
  std::string gifPath = temp_path(name + ".gif"), rgbPath = temp_path(name + ".rgb");
  write_file(gifPath, gif);
  // GIF_DECODE_SCRIPT is joined at compile time with the neighbouring literals. Stderr is merged
  // into the parsed text, so an error message leaves the fields at their defaults. Paths are
  // single-quoted for the shell.
  std::istringstream info(
      run_command("/usr/bin/python3 " GIF_DECODE_SCRIPT " '" + gifPath + "' '" + rgbPath + "' 2>&1"));
  Decoded decoded;
  info >> decoded.frames >> decoded.width >> decoded.height >> decoded.loop;
  for (int32_t duration; info >> duration;) decoded.durations.push_back(duration);
  std::ifstream rgbFile(rgbPath, std::ios::binary);
  decoded.rgb.assign(std::istreambuf_iterator<char>(rgbFile), std::istreambuf_iterator<char>());
  // Both temporary files are removed only after their contents have been read.
  std::remove(gifPath.c_str());
  std::remove(rgbPath.c_str());
  return decoded;
}

// giflib reading from memory.
struct MemoryReader {
  // Not owned: the vector must outlive every read through this reader.
  const std::vector<uint8_t>* bytes;
  size_t position;
};

// Copies at most what remains after position, so a read at the end returns fewer bytes instead of
// running off the vector. Position never passes the size, so the subtraction cannot wrap.
int read_memory(GifFileType* file, GifByteType* out, int count) {
  MemoryReader& reader = *static_cast<MemoryReader*>(file->UserData);
  size_t n = std::min(size_t(count), reader.bytes->size() - reader.position);
  memcpy(out, reader.bytes->data() + reader.position, n);
  reader.position += n;
  return int(n);
}

// Lets unique_ptr close a giflib file, discarding the close error code.
struct GifCloser {
  void operator()(GifFileType* file) const { DGifCloseFile(file, nullptr); }
};
using GiflibFile = std::unique_ptr<GifFileType, GifCloser>;

// The caller owns the reader so it outlives the returned file, whose UserData points at it.
// DGifSlurp then loads every image into SavedImages. A failed open records a test failure and
// returns an empty pointer.
GiflibFile slurp_with_giflib(const std::vector<uint8_t>& gif, MemoryReader& reader) {
  reader = MemoryReader{&gif, 0};
  int error = 0;
  GiflibFile file(DGifOpen(&reader, read_memory, &error));
  EXPECT_TRUE(file) << GifErrorString(error);
  if (file) {
    EXPECT_EQ(DGifSlurp(file.get()), GIF_OK) << GifErrorString(file->Error);
  }
  return file;
}

// The 32 bytes these tests expect at the start of a 1 × 1 file.
// RecordingWithoutFramesIsHeaderAndTrailer rewrites only the size bytes for other dimensions.
const uint8_t headerOf1x1[32] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x70,
                                 0x00, 0x00, 0x21, 0xFF, 0x0B, 0x4E, 0x45, 0x54, 0x53, 0x43, 0x41,
                                 0x50, 0x45, 0x32, 0x2E, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00};

TEST(GifExactBytes, OneBlackPixelRecording) {
  std::vector<uint8_t> expected(headerOf1x1, headerOf1x1 + 32);
  const uint8_t frame[] = {0x21, 0xF9, 0x04, 0x05, 0x04, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00,
                           0x00, 0x01, 0x00, 0x01, 0x00, 0x81, 0,    0,    0,    0,    0,    0,
                           0,    0,    0,    0,    0,    0,    0x02, 0x02, 0x4C, 0x01, 0x00, 0x3B};
  expected.insert(expected.end(), frame, frame + sizeof(frame));
  // Guards the hand-written bytes against a miscount before the comparison.
  ASSERT_EQ(expected.size(), 68u);
  EXPECT_EQ(encode({solid_picture(1, 1, 0, 0, 0)}, 15), expected);
}

TEST(GifExactBytes, RecordingWithoutFramesIsHeaderAndTrailer) {
  GifEncoder encoder = {};
  ASSERT_TRUE(start_gif(encoder, 640, 360));
  GifBytes bytes = finish_gif(encoder);
  std::vector<uint8_t> file(bytes.data, bytes.data + bytes.count);
  free_gif_bytes(bytes);
  std::vector<uint8_t> expected(headerOf1x1, headerOf1x1 + 32);
  expected[6] = 0x80, expected[7] = 0x02, expected[8] = 0x68, expected[9] = 0x01;  // 640 × 360
  expected.push_back(0x3B);
  EXPECT_EQ(file, expected);
  // After finish_gif the encoder holds no pieces. Freeing the bytes is expected to clear their
  // data pointer.
  EXPECT_EQ(encoder.firstPiece, nullptr);
  EXPECT_EQ(bytes.data, nullptr);
}

// A flat frame has one key at every dither threshold: one colour, a 4-entry table.
TEST(GifExactBytes, SingleColourFrames) {
  struct Case {
    const char* name;
    uint8_t r, g, b, a;
    uint8_t colour[3];  // expected table entry 1
  };
  const Case cases[] = {
      {"black", 0, 0, 0, 255, {0, 0, 0}},
      {"white", 255, 255, 255, 255, {255, 255, 255}},
      {"white, transparent alpha", 255, 255, 255, 0, {255, 255, 255}},
      {"black, half alpha", 0, 0, 0, 128, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = encode({solid_picture(9, 7, c.r, c.g, c.b, c.a)}, 15);
    // The header, an 8-byte graphics control extension, the 10-byte image descriptor, a 12-byte
    // colour table and the code-size byte must all be present before they are indexed.
    ASSERT_GT(file.size(), 32u + 8 + 10 + 12 + 1);
    const uint8_t* descriptor = file.data() + 32 + 8;
    EXPECT_EQ(descriptor[0], 0x2C);
    // Width and height are little-endian 16-bit fields. Only the low bytes are checked, because 9
    // and 7 fit in them.
    EXPECT_EQ(descriptor[5], 9);
    EXPECT_EQ(descriptor[7], 7);
    EXPECT_EQ(descriptor[9], 0x81);  // local table of 2^2 entries
    const uint8_t* table = descriptor + 10;
    std::vector<uint8_t> expectedTable = {0, 0, 0, c.colour[0], c.colour[1], c.colour[2], 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(table, table + 12), expectedTable);
    EXPECT_EQ(table[12], 2);  // minimum code size
  }
}

TEST(GifEncoderErrors, StartRefusesSizesOutsideTheFormat) {
  struct Case {
    int32_t width, height;
    bool accepted;
  };
  // Sizes are stored in 16 bits, so 65535 is the largest accepted. Zero, negative sizes and 65536
  // are refused.
  const Case cases[] = {{0, 1, false},     {1, 0, false},     {-3, 5, false},   {5, -3, false},
                        {65536, 1, false}, {1, 65536, false}, {65535, 1, true}, {1, 65535, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    GifEncoder encoder = {};
    EXPECT_EQ(start_gif(encoder, c.width, c.height), c.accepted);
    EXPECT_EQ(encoder.firstPiece != nullptr, c.accepted);
    GifBytes bytes = finish_gif(encoder);
    // A started, frameless file is 33 bytes: header and trailer. A refused start leaves nothing to
    // finish.
    EXPECT_EQ(bytes.count, c.accepted ? 33 : 0);
    EXPECT_EQ(bytes.data != nullptr, c.accepted);
    free_gif_bytes(bytes);
  }
}

TEST(GifEncoderErrors, FrameWithoutStartIsRefused) {
  GifEncoder encoder = {};
  Picture picture = solid_picture(4, 4, 10, 20, 30);
  // An encoder that was never started has no pieces, so the frame is refused and finish_gif
  // returns empty bytes.
  EXPECT_FALSE(add_gif_frame(encoder, picture.bytes.data(), 4, 15, picture.rowBytes));
  GifBytes bytes = finish_gif(encoder);
  EXPECT_EQ(bytes.data, nullptr);
  EXPECT_EQ(bytes.count, 0);
  free_gif_bytes(bytes);
}

// Rows shorter than the frame would read overlapping rows or memory before the first pixel.
TEST(GifEncoderErrors, BadPixelsOrRowDistanceReleaseTheEncoder) {
  Picture picture = solid_picture(6, 4, 10, 20, 30);
  struct Case {
    const char* name;
    const uint8_t* pixels;
    int32_t rowBytes;
  };
  // 24 is exactly 6 pixels of 4 bytes, so 23 is one byte short of a row.
  const Case cases[] = {{"row distance 0", picture.bytes.data(), 0},
                        {"negative row distance", picture.bytes.data(), -24},
                        {"one byte short of a row", picture.bytes.data(), 23},
                        {"no pixels", nullptr, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifEncoder encoder = {};
    ASSERT_TRUE(start_gif(encoder, 6, 4));
    // A good first frame makes the failure discard work already done, not just an empty encoder.
    ASSERT_TRUE(add_gif_frame(encoder, picture.bytes.data(), 4, 15, 24));
    EXPECT_FALSE(add_gif_frame(encoder, c.pixels, 4, 15, c.rowBytes));
    EXPECT_EQ(encoder.firstPiece, nullptr);
    // After a failure the encoder stays released, so even a valid frame is refused.
    EXPECT_FALSE(add_gif_frame(encoder, picture.bytes.data(), 4, 15, 24));
    GifBytes bytes = finish_gif(encoder);
    EXPECT_EQ(bytes.data, nullptr);
    EXPECT_EQ(bytes.count, 0);
  }
}

struct RoundTripCase {
  const char* name;
  std::vector<Picture> frames;
  int32_t maxDepth;
};

[[maybe_unused]] std::vector<RoundTripCase> round_trip_cases() {
  std::vector<RoundTripCase> cases;
  cases.push_back({"noise frames", {noise_picture(40, 30, 1), noise_picture(40, 30, 2), noise_picture(40, 30, 3)}, 15});
  std::vector<Picture> scrolling;
  // The camera moves 3 pixels a frame, and frame 3 is drawn dark.
  for (int32_t i = 0; i < 5; ++i) scrolling.push_back(scene_picture(160, 96, i, 100 + 3 * i, i == 3));
  cases.push_back({"game-like frames, scrolling, one darkened", scrolling, 15});
  std::vector<Picture> smallChanges;
  for (int32_t i = 0; i < 5; ++i) smallChanges.push_back(scene_picture(120, 80, i, 40));
  // Repeating the last frame gives a frame with no changed pixels.
  smallChanges.push_back(smallChanges.back());
  cases.push_back({"small changes between frames", smallChanges, 15});
  // With x * 4, y * 4 and (x ^ y) * 4 there are more than 255 colours at full depth, so the depth
  // search must step down. maxDepth 16 lets it start from the top.
  Picture gradient = make_picture(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      uint8_t* p = gradient.pixel(x, y);
      p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 4), p[2] = uint8_t((x ^ y) * 4), p[3] = 255;
    }
  cases.push_back({"more than 255 colours", {gradient, scene_picture(64, 64, 0, 0), gradient}, 16});
  // 256 × 256 pixels of noise produce enough codes to fill the compression dictionary.
  cases.push_back({"dictionary fills and restarts", {noise_picture(256, 256, 4), scene_picture(256, 256, 1, 7)}, 15});
  // Half the pixels unchanged, in short random stretches: runs of the transparent index
  // interleave with noise while the dictionary fills and restarts.
  Picture patched = noise_picture(256, 256, 9);
  std::mt19937 random(10);
  // Each outer step starts at a pixel boundary and rewrites 1 to 40 pixels with fresh noise.
  // Pixels no run reaches keep the first frame's values.
  for (size_t i = 0; i < patched.bytes.size(); i += 4 * (1 + random() % 40))
    for (size_t j = i; j < std::min(i + 4 * (1 + random() % 40), patched.bytes.size()); ++j)
      patched.bytes[j] = uint8_t(random());
  cases.push_back({"unchanged stretches while the dictionary restarts", {noise_picture(256, 256, 9), patched}, 15});
  cases.push_back({"1 x 1",
                   {solid_picture(1, 1, 0, 0, 0), solid_picture(1, 1, 255, 255, 255),
                    solid_picture(1, 1, 255, 255, 255), solid_picture(1, 1, 90, 200, 17)},
                   15});
  cases.push_back({"3 x 5", {noise_picture(3, 5, 5), noise_picture(3, 5, 6), scene_picture(3, 5, 0, 0)}, 15});
  // Random padding of 20 and 4 bytes after each row checks that only width * 4 bytes of a row are
  // read.
  cases.push_back({"rows longer than the frame", {noise_picture(37, 11, 7, 20), noise_picture(37, 11, 8, 4)}, 15});
  // At depth 1 only green keeps a bit, so every pixel becomes one of two colours.
  cases.push_back({"maximum depth 1", {scene_picture(50, 40, 0, 0), scene_picture(50, 40, 1, 0)}, 1});
  cases.push_back(
      {"many-colour pixel art", {rich_picture(160, 120, 0), rich_picture(160, 120, 1), rich_picture(160, 120, 2)}, 15});
  cases.push_back({"maximum depth 6", {scene_picture(50, 40, 0, 0), scene_picture(50, 40, 1, 0)}, 6});
  return cases;
}

// Linux only, as the two round trips through programs that are not ours
// (Pillow's decoder, ffprobe): the encoder is the same code on Windows, and
// the Windows game's own out.gif is read back by Pillow under Wine.
#if !defined(_WIN32)
TEST(GifRoundTrip, DecodedFramesAreTheQuantizedPictures) {
  // Delay 7 is in hundredths of a second, which Pillow reports as 70 ms per frame.
  for (const RoundTripCase& c : round_trip_cases()) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = encode(c.frames, c.maxDepth, 7);
    std::vector<OracleFrame> expected = oracle_recording(c.frames, c.maxDepth);
    Decoded decoded = decode_with_pillow(file, "round_trip");
    int32_t width = c.frames[0].width, height = c.frames[0].height;
    ASSERT_EQ(decoded.frames, int32_t(c.frames.size()));
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    // A loop count of 0 means the animation repeats forever.
    EXPECT_EQ(decoded.loop, 0);
    EXPECT_EQ(decoded.durations, std::vector<int32_t>(c.frames.size(), 70));
    size_t frameBytes = size_t(width) * height * 3;
    ASSERT_EQ(decoded.rgb.size(), frameBytes * c.frames.size());
    for (size_t f = 0; f < c.frames.size(); ++f) {
      const uint8_t* shown = decoded.rgb.data() + f * frameBytes;
      // Each frame is compared whole against the oracle. Only the first differing pixel is
      // reported, turned from a byte offset into x and y.
      auto mismatch = std::mismatch(expected[f].rgb.begin(), expected[f].rgb.end(), shown);
      if (mismatch.first != expected[f].rgb.end()) {
        size_t pixel = size_t(mismatch.first - expected[f].rgb.begin()) / 3;
        ADD_FAILURE() << "frame " << f << " (depth " << expected[f].depth << ", " << expected[f].colors
                      << " colours) differs first at x " << pixel % width << ", y " << pixel / width;
      }
    }
    if (std::string(c.name) == "more than 255 colours") {
      // The gradient has too many colours for full depth, so its frame must settle below 15 even
      // when starting from maxDepth 16.
      EXPECT_LT(expected[0].depth, 15);
    }
  }
}
#endif

// Unchanged pixels go out as the transparent index 0 over a kept picture; changed ones
// get their own colour.
TEST(GifRoundTrip, UnchangedPixelsUseTheTransparentIndex) {
  Picture moved = scene_picture(96, 64, 0, 20);
  scene_rect(moved.scene(), 30, 30, 5, 4, 0xFF0000);
  // Frames 0 and 1 are identical. Frame 2 differs from them only by the red rectangle.
  std::vector<Picture> frames = {scene_picture(96, 64, 0, 20), scene_picture(96, 64, 0, 20), moved};
  std::vector<uint8_t> file = encode(frames, 15, 4);
  std::vector<OracleFrame> expected = oracle_recording(frames, 15);
  MemoryReader reader;
  GiflibFile gif = slurp_with_giflib(file, reader);
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->ImageCount, 3);
  for (int32_t f = 0; f < 3; ++f) {
    SCOPED_TRACE(testing::Message() << "frame " << f);
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), f, &control), GIF_OK);
    // DISPOSE_DO_NOT keeps the previous picture under each frame, so index 0 shows the earlier
    // pixel through.
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    EXPECT_EQ(control.TransparentColor, 0);
    EXPECT_EQ(control.DelayTime, 4);
    const SavedImage& image = gif->SavedImages[f];
    ASSERT_TRUE(image.ImageDesc.ColorMap);
    const GifColorType* colours = image.ImageDesc.ColorMap->Colors;
    int32_t pixels = 96 * 64, transparent = 0;
    for (int32_t i = 0; i < pixels; ++i) {
      uint8_t index = image.RasterBits[i];
      // The first frame has nothing beneath it, so none of its pixels may use index 0. In later
      // frames a pixel uses it exactly when its oracle key equals the previous frame's.
      bool unchanged = f > 0 && expected[f].keys[i] == expected[f - 1].keys[i];
      ASSERT_EQ(index == 0, unchanged) << "pixel " << i;
      transparent += index == 0;
      if (index == 0) continue;
      // Every other index must point at the oracle's widened colour for that pixel.
      ASSERT_EQ(colours[index].Red, expected[f].rgb[i * 3]) << "pixel " << i;
      ASSERT_EQ(colours[index].Green, expected[f].rgb[i * 3 + 1]) << "pixel " << i;
      ASSERT_EQ(colours[index].Blue, expected[f].rgb[i * 3 + 2]) << "pixel " << i;
    }
    if (f == 1) {
      EXPECT_EQ(transparent, pixels);
    }
    if (f == 2) {  // only the 5 × 4 rectangle can change
      EXPECT_GT(pixels - transparent, 0);
      EXPECT_LE(pixels - transparent, 5 * 4);
    }
  }
}

// The encoder may get faster but never change its output: these files were made by the
// first, plain encoder, and their hashes are kept here. Frame sets that cover the depth
// search (many colours walking the depth down, few colours letting it climb back),
// differencing switching off and on, and the dictionary filling up.
uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  // 64-bit FNV-1a: xor each byte into the hash, then multiply by the prime.
  uint64_t hash = 0xCBF29CE484222325ull;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001B3ull;
  return hash;
}

TEST(GifReference, SameBytesAsTheFirstEncoder) {
  struct Case {
    const char* name;
    std::vector<Picture> frames;
    int32_t maxDepth;
    size_t size;
    uint64_t hash;
  };
  std::vector<Case> cases;
  std::vector<Picture> rich, game, mixed, noise;
  for (int32_t f = 0; f < 12; ++f) rich.push_back(rich_picture(640, 360, f));
  // The camera starts far into the level, and frame 9 is darkened.
  for (int32_t f = 0; f < 12; ++f) game.push_back(scene_picture(640, 360, f, 4000 + 3 * f, f == 9));
  for (int32_t f = 0; f < 10; ++f)
    mixed.push_back(f % 4 < 2 ? rich_picture(200, 120, f) : scene_picture(200, 120, f, 7 * f));
  // Each row has 8 random padding bytes, which must not change the output.
  for (int32_t f = 0; f < 3; ++f) noise.push_back(noise_picture(300, 200, 20 + f, 8));
  cases.push_back({"many-colour scrolling pixel art", rich, 15, 626948, 0x47C82CA331AEEE2Eull});
  cases.push_back({"game frames, scrolling, one darkened", game, 15, 295131, 0x8046E05B68452AD1ull});
  cases.push_back({"rich and game frames alternating", mixed, 15, 87116, 0xD0C419A43F888707ull});
  cases.push_back(
      {"rich frames at maximum depth 16", {rich[0], rich[1], rich[1], rich[2]}, 16, 162770, 0x78043E7BF7AC94D0ull});
  cases.push_back({"noise, padded rows", noise, 15, 221926, 0xB54E42C556C6BC5Eull});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = encode(c.frames, c.maxDepth);
    // Both the size and the FNV-1a hash must match the recorded values exactly.
    EXPECT_EQ(file.size(), c.size);
    EXPECT_EQ(fnv1a(file), c.hash);
  }
}

#if !defined(_WIN32)
// ffprobe must find all 7 frames. -count_frames makes it decode them, and csv=p=0 prints codec,
// width, height and frame count on one line.
TEST(GifRoundTrip, FfprobeSeesTheAnimation) {
  std::vector<Picture> frames;
  for (int32_t i = 0; i < 7; ++i) frames.push_back(scene_picture(64, 48, i, 2 * i));
  std::string path = temp_path("ffprobe.gif");
  write_file(path, encode(frames, 15, 4));
  std::string info = run_command(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
      path + "' 2>&1");
  std::remove(path.c_str());
  EXPECT_EQ(info, "gif,64,48,7\n");
}
#endif

}  // namespace
