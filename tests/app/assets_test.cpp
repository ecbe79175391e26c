// The data files under res/, read the way the game reads them: images and the
// glyph font through the pixel library, sounds through SDL2_mixer on the dummy
// audio driver. Checks what the drawing code and the player rely on: sizes and
// frame counts, binary alpha where tiles are alpha-tested, the special glyph
// cells, feet that stay on the floor line between walk and strike, ground that
// stands out from the wall, sounds that are there, and a music loop whose end
// runs into its start without a jump or a gap.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pixel.h"
#include "scratch.h"

namespace {

uint8_t alpha_at(const Image& image, int x, int y) { return uint8_t(image.pixels[y * image.width + x] >> 24); }

// Luminance (0-255) of a pixel word 0xAABBGGRR.
double luminance(uint32_t p) { return 0.299 * (p & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * ((p >> 16) & 0xFF); }

struct Block {
  int opaque = 0, partial = 0, clear = 0;
  double meanLuminance = 0;
};

Block measure(const Image& image, int x0, int y0, int w, int h) {
  Block b;
  for (int y = y0; y < y0 + h; y++)
    for (int x = x0; x < x0 + w; x++) {
      uint8_t a = alpha_at(image, x, y);
      if (a == 255) {
        b.opaque++;
        b.meanLuminance += luminance(image.pixels[y * image.width + x]);
      } else if (a == 0) {
        b.clear++;
      } else {
        b.partial++;
      }
    }
  if (b.opaque) b.meanLuminance /= b.opaque;
  return b;
}

// Lowest row (0 = top) of a frame holding a pixel with alpha 255, or -1.
int lowest_opaque_row(const Image& sheet, int x0, int w, int h) {
  for (int y = h - 1; y >= 0; y--)
    for (int x = x0; x < x0 + w; x++)
      if (alpha_at(sheet, x, y) == 255) return y;
  return -1;
}

TEST(AssetImages, SpritesDecodeWithUsableSizes) {
  struct Case {
    const char* path;
    int maxW, maxH;  // bounds for a sprite drawn centred on its thing
  } cases[] = {
      {"res/player-placeholder.png", 12, 20},  // box 0.8 x 1.8 units = 6.4 x 14.4 pixels
      {"res/cursor.png", 11, 11},
      {"res/ghost.png", 24, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Image image = load_image(c.path);
    EXPECT_GT(image.width, 0);
    EXPECT_LE(image.width, c.maxW);
    EXPECT_LE(image.height, c.maxH);
    Block all = measure(image, 0, 0, image.width, image.height);
    EXPECT_GT(all.opaque + all.partial, image.width * image.height / 5) << "mostly empty";
    EXPECT_GT(all.clear, 0) << "no transparent ground around the figure";
    free(image.pixels);
  }
  // The player fills about its collision box: 6-8 pixels wide, 14-16 high.
  Image player = load_image("res/player-placeholder.png");
  int minX = player.width, maxX = -1, minY = player.height, maxY = -1;
  for (int y = 0; y < player.height; y++)
    for (int x = 0; x < player.width; x++)
      if (alpha_at(player, x, y))
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  EXPECT_GE(maxX - minX + 1, 6);
  EXPECT_GE(maxY - minY + 1, 14);
  // The ghost is partly see-through: its alpha is blended, not tested.
  Image ghost = load_image("res/ghost.png");
  EXPECT_GT(measure(ghost, 0, 0, ghost.width, ghost.height).partial, 20);
  free(player.pixels);
  free(ghost.pixels);
}

TEST(AssetImages, WalkerSheetsHaveFramesStandingOnOneFloorLine) {
  Image walk = load_image("res/walker.png");
  Image attack = load_image("res/walker-attack.png");
  ASSERT_EQ(walk.width % 16, 0);
  ASSERT_EQ(walk.height, 32);
  ASSERT_EQ(attack.width % 48, 0);
  ASSERT_EQ(attack.height, 48);
  ASSERT_GE(walk.width / 16, 4);
  ASSERT_GE(attack.width / 48, 4);
  // Both sheets are drawn centred on the walker, so walk row y is attack row
  // y + 8: the feet must end on the same line in every frame.
  for (int f = 0; f < walk.width / 16; f++) {
    SCOPED_TRACE("walk frame " + std::to_string(f));
    EXPECT_EQ(lowest_opaque_row(walk, f * 16, 16, 32), 31);
    EXPECT_GT(measure(walk, f * 16, 0, 16, 32).opaque, 100);
  }
  for (int f = 0; f < attack.width / 48; f++) {
    SCOPED_TRACE("attack frame " + std::to_string(f));
    EXPECT_EQ(lowest_opaque_row(attack, f * 48, 48, 48), 31 + 8);
  }
  // Frames differ: an animation, not one picture repeated.
  for (int f = 1; f < walk.width / 16; f++) {
    bool same = true;
    for (int y = 0; y < 32 && same; y++)
      for (int x = 0; x < 16 && same; x++)
        same = walk.pixels[y * walk.width + x] == walk.pixels[y * walk.width + f * 16 + x];
    EXPECT_FALSE(same) << "walk frame " << f << " repeats frame 0";
  }
  free(walk.pixels);
  free(attack.pixels);
}

TEST(AssetImages, TileSheetFollowsTheSharedLayout) {
  Image sheet = load_image("res/groundilesheet.png");
  ASSERT_EQ(sheet.width, 128);
  ASSERT_EQ(sheet.height, 128);
  double rock = 0, wall = 0, brightestDecoration = 0;
  for (int t = 0; t < 64; t++) {
    SCOPED_TRACE("tile " + std::to_string(t));
    Block b = measure(sheet, (t % 8) * 16, (t / 8) * 16, 16, 16);
    EXPECT_EQ(b.partial, 0) << "tiles are alpha-tested: alpha must be 0 or 255";
    if (t == 0 || (t >= 16 && t <= 23) || (t >= 32 && t <= 35)) {
      EXPECT_EQ(b.opaque, 256) << "inner rock and wall must be opaque";
    } else if (t < 16) {
      EXPECT_GE(b.opaque, 250) << "edge rock may only round its corners";
    } else if (t < 32) {
      EXPECT_GT(b.opaque, 12) << "decoration is empty";
      EXPECT_GT(b.clear, 64) << "decoration hides the wall";
    } else if (t > 35) {
      EXPECT_EQ(b.clear, 256) << "unused tiles must stay transparent";
    }
    if (t < 16) rock += b.meanLuminance / 16;
    if (t >= 16 && t < 24) wall += b.meanLuminance / 8;
    if (t >= 24 && t < 32) brightestDecoration = std::max(brightestDecoration, b.meanLuminance);
  }
  // Decoration can be flown through: it must read as part of the wall, not as rock.
  EXPECT_LT(brightestDecoration, 0.7 * rock) << "decoration " << brightestDecoration << " rock " << rock;
  // What kills must read at a glance: rock clearly brighter than the wall behind.
  EXPECT_GT(rock, 2.5 * wall) << "rock " << rock << " wall " << wall;
  // A floor top is lit: its first row is brighter than the rock inside.
  EXPECT_GT(measure(sheet, 16, 0, 16, 1).meanLuminance, measure(sheet, 0, 0, 16, 16).meanLuminance + 40);
  free(sheet.pixels);
}

// Whether font cell `code` has any ink in rows [y0, y1).
bool cell_has_ink(const GlyphFont& font, int code, int y0, int y1) {
  int cx = (code % 16) * font.glyphWidth, cy = (code / 16) * font.glyphHeight;
  for (int y = y0; y < y1; y++)
    for (int x = 0; x < font.glyphWidth; x++)
      if (font.alpha[(cy + y) * font.width + cx + x]) return true;
  return false;
}

TEST(AssetFont, GlyphGridFitsTheScreenAndHasItsSpecialCells) {
  GlyphFont font = load_glyph_font("res/font-16-white.png");
  EXPECT_EQ(font.width % 16, 0);
  EXPECT_EQ(font.height % 8, 0);
  EXPECT_LE(font.glyphWidth * 41, 640) << "the longest game-over line must fit the canvas";
  EXPECT_EQ(font.glyphHeight, 16) << "the intro and game-over layout is spaced in 16-pixel lines";
  for (int i = 0; i < font.width * font.height; i++)
    ASSERT_TRUE(font.alpha[i] == 0 || font.alpha[i] == 255) << "anti-aliased pixel at " << i;
  for (int code = 33; code < 127; code++)
    EXPECT_TRUE(cell_has_ink(font, code, 0, font.glyphHeight)) << "glyph " << code;
  EXPECT_FALSE(cell_has_ink(font, ' ', 0, font.glyphHeight));
  for (int code = 16; code <= 20; code++) EXPECT_TRUE(cell_has_ink(font, code, 0, font.glyphHeight)) << "cell " << code;
  // Each descender letter reaches its cell's bottom row and its tail starts in
  // the top row of the cell drawn below it, so the stroke is unbroken.
  struct Tail {
    char letter;
    int cell;
  } tails[] = {{'g', 16}, {'y', 16}, {'p', 17}, {'q', 18}, {'j', 19}};
  for (const Tail& t : tails) {
    EXPECT_TRUE(cell_has_ink(font, t.letter, font.glyphHeight - 1, font.glyphHeight)) << t.letter;
    EXPECT_TRUE(cell_has_ink(font, t.cell, 0, 1)) << t.letter;
  }
  // Capitals sit on the same bottom line: no letter dances up or down.
  EXPECT_TRUE(cell_has_ink(font, 'E', font.glyphHeight - 1, font.glyphHeight));
  EXPECT_FALSE(cell_has_ink(font, 'E', 0, 1));
  free(font.alpha);
}

std::map<std::string, std::string> key_values(std::istringstream& line) {
  std::map<std::string, std::string> kv;
  std::string token;
  while (line >> token) {
    size_t eq = token.find('=');
    if (eq != std::string::npos) kv[token.substr(0, eq)] = token.substr(eq + 1);
  }
  return kv;
}

TEST(AssetFont, BitmapFontDescribesItsPage) {
  std::ifstream in("res/nova.fnt");
  ASSERT_TRUE(in) << "res/nova.fnt missing";
  std::string text, page;
  int scaleW = 0, scaleH = 0, declared = -1, chars = 0;
  std::vector<std::map<std::string, std::string>> glyphs;
  while (std::getline(in, text)) {
    std::istringstream line(text);
    std::string keyword;
    line >> keyword;
    auto kv = key_values(line);
    if (keyword == "common") {
      scaleW = atoi(kv["scaleW"].c_str());
      scaleH = atoi(kv["scaleH"].c_str());
      EXPECT_EQ(kv["pages"], "1");
      EXPECT_GT(atoi(kv["lineHeight"].c_str()), 0);
    } else if (keyword == "page") {
      page = kv["file"];
    } else if (keyword == "chars") {
      declared = atoi(kv["count"].c_str());
    } else if (keyword == "char") {
      chars++;
      glyphs.push_back(kv);
    }
  }
  ASSERT_EQ(page.size() > 2 && page.front() == '"' && page.back() == '"', true) << page;
  Image pageImage = load_image(("res/" + page.substr(1, page.size() - 2)).c_str());
  EXPECT_EQ(pageImage.width, scaleW);
  EXPECT_EQ(pageImage.height, scaleH);
  EXPECT_EQ(chars, declared);
  std::vector<bool> seen(128, false);
  for (auto& g : glyphs) {
    int id = atoi(g["id"].c_str()), x = atoi(g["x"].c_str()), y = atoi(g["y"].c_str());
    int w = atoi(g["width"].c_str()), h = atoi(g["height"].c_str());
    ASSERT_TRUE(id >= 0 && id < 128) << id;
    seen[id] = true;
    EXPECT_GT(atoi(g["xadvance"].c_str()), 0) << id;
    EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= pageImage.width && y + h <= pageImage.height)
        << "glyph " << id << " off the page";
    if (id > 32) {
      EXPECT_GT(measure(pageImage, x, y, w, h).opaque, 0) << "glyph " << id << " is blank on the page";
    }
  }
  for (int c = 32; c < 127; c++) EXPECT_TRUE(seen[c]) << "no char line for " << c;
  free(pageImage.pixels);
}

// Sounds decoded by SDL2_mixer into the opened device format.
class AssetSounds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!getenv("SDL_AUDIODRIVER")) set_environment("SDL_AUDIODRIVER", "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    Mix_Init(MIX_INIT_MP3);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    ASSERT_EQ(freq, 44100);
    ASSERT_EQ(format, AUDIO_S16SYS);
    ASSERT_EQ(channels, 2);
  }
  static void TearDownTestSuite() {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();
  }

  // Interleaved stereo samples of a file, empty when it does not decode.
  static std::vector<int16_t> decode(const char* path) {
    Mix_Chunk* chunk = Mix_LoadWAV(path);
    if (!chunk) return {};
    const int16_t* s = reinterpret_cast<const int16_t*>(chunk->abuf);
    std::vector<int16_t> samples(s, s + chunk->alen / 2);
    Mix_FreeChunk(chunk);
    return samples;
  }

  static double rms(const std::vector<int16_t>& s, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; i++) sum += double(s[i]) * s[i];
    return std::sqrt(sum / count) / 32768.0;
  }
};

TEST_F(AssetSounds, EffectsDecodeAndAreHeard) {
  struct Case {
    const char* path;
    double minSeconds, maxSeconds, minPeak;  // peak as a fraction of full scale
  } cases[] = {
      {"res/walker-hit1.wav", 0.1, 1.5, 0.5}, {"res/walker-hit2.wav", 0.1, 1.5, 0.5},
      {"res/hit-shield.wav", 0.1, 1.5, 0.5},  {"res/gunshot.mp3", 0.2, 2.0, 0.5},
      {"res/lose.wav", 0.5, 3.0, 0.5},
  };
  std::vector<std::vector<int16_t>> decoded;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<int16_t> s = decode(c.path);
    ASSERT_FALSE(s.empty()) << Mix_GetError();
    double seconds = s.size() / 2 / 44100.0;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GE(peak / 32768.0, c.minPeak) << "too quiet to sit above the music";
    // Ends quietly: no click when the voice stops.
    EXPECT_LT(std::abs(s[s.size() - 1]), 400);
    EXPECT_LT(std::abs(s[s.size() - 2]), 400);
    decoded.push_back(s);
  }
  EXPECT_NE(decoded[0], decoded[1]) << "the two walker hits must differ";
}

TEST_F(AssetSounds, MusicLoopsWithoutJumpOrGap) {
#if defined(_WIN32)
  // The Windows build decodes MP3 with SDL2_mixer's dr_mp3, which keeps the
  // encoder's delay and padding: a known gap of about 50 ms at each loop
  // (README, Windows), which this test would rightly report.
  GTEST_SKIP() << "dr_mp3 keeps the encoder delay and padding";
#endif
  std::vector<int16_t> s = decode("res/wubby_dancer_loop.mp3");
  ASSERT_FALSE(s.empty()) << Mix_GetError();
  size_t frames = s.size() / 2;
  EXPECT_GE(frames, size_t(20 * 44100));
  EXPECT_LE(frames, size_t(60 * 44100));
  // No silent run at either end (an encoder delay or padding left in the
  // decoded stream would show as a gap of about 1100 samples each loop).
  EXPECT_GT(rms(s, 0, 2 * 1024), 0.02);
  EXPECT_GT(rms(s, s.size() - 2 * 1024, 2 * 1024), 0.02);
  // The step from the last frame to the first is no bigger than the music's
  // own steps: compare with the 99th percentile of all frame-to-frame steps.
  std::vector<int> steps;
  steps.reserve(frames);
  for (size_t i = 2; i < s.size(); i += 2)
    steps.push_back(std::max(std::abs(s[i] - s[i - 2]), std::abs(s[i + 1] - s[i - 1])));
  std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
  int p99 = steps[steps.size() * 99 / 100];
  int seam = std::max(std::abs(s[0] - s[s.size() - 2]), std::abs(s[1] - s[s.size() - 1]));
  EXPECT_LE(seam, p99) << "seam step " << seam << ", 99th percentile " << p99;
  int peak = 0;
  for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
  EXPECT_GT(peak, 16000) << "music mastered too quietly";
}

}  // namespace
