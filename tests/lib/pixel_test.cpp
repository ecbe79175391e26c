// Pixel library: canvas layout, image and font loading, every drawing
// operation's arithmetic and clipping, and the guard border.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "death_pattern.h"
#include "pixel.h"
#include "pixel_testing.h"

namespace {

// ---------------------------------------------------------------- helpers

uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
// Byte i of a packed word; rgba puts red in byte 0, green in 1, blue in 2 and alpha in 3, so
// channel(w, 3) is the alpha.
uint32_t channel(uint32_t word, int i) { return (word >> (8 * i)) & 0xFF; }

// The blend written out channel by channel, as the game describes it.
uint32_t reference_blend(uint32_t canvas, uint32_t source) {
  uint32_t a = source >> 24;
  // The canvas alpha byte is kept as it is; only the three colour channels are mixed below.
  uint32_t out = canvas & 0xFF000000u;
  // The weights add up to 255 but the shift divides by 256, so every result rounds down: full
  // white at alpha 255 over black gives (0 * 0 + 255 * 255) >> 8 = 254, and a canvas channel of
  // 255 under alpha 0 also drops to 254.
  for (int i = 0; i < 3; i++) out |= ((channel(canvas, i) * (255 - a) + channel(source, i) * a) >> 8) << (8 * i);
  return out;
}

// An image whose pixel (i, j) is opaque with R = 8 + 8i, G = 8 + 8j: every pixel tells where it came from.
struct GradientImage {
  std::vector<uint32_t> pixels;
  // Borrows pixels.data(), set at the end of the constructor, so it stays valid only while this
  // object and its vector are alive and unresized.
  Image image;
  GradientImage(int32_t w, int32_t h) : pixels(size_t(w) * h) {
    // Row-major, row j starting at j * w. The & 0xFF wraps the red channel every 32 pixels: i = 31
    // gives 8 + 248 = 256, which becomes 0. Blue is a fixed 77 and alpha 255, so masked blits copy
    // every pixel and blends use the source at full weight.
    for (int32_t j = 0; j < h; j++)
      for (int32_t i = 0; i < w; i++) pixels[size_t(j) * w + i] = rgba((8 + 8 * i) & 0xFF, (8 + 8 * j) & 0xFF, 77, 255);
    // Set last, once the vector has its final size, so the pointer is not left behind by a
    // reallocation.
    image = Image{pixels.data(), w, h};
  }
  // Reads pixel (i, j) with the image width as the row length; callers keep 0 <= i < width and 0
  // <= j < height.
  uint32_t at(int32_t i, int32_t j) const { return pixels[size_t(j) * image.width + i]; }
};

// A 64 x 32 font of 4 x 4 cells: 'g' and 'H' all ink, 'y' all ink at alpha 1
// (any non-zero alpha is ink), 'A' ink down its left column, cell 16 ink at (0, 0)
// and (3, 3), cells 17/18/19 one ink pixel at (1, 0)/(2, 0)/(3, 0). Everything else blank.
struct TestFont {
  // 64 x 32 alpha bytes, all blank to start: 16 cells of 4 pixels across and 8 down, one cell for
  // each code 0 to 127.
  std::vector<uint8_t> alpha = std::vector<uint8_t>(64 * 32, 0);
  GlyphFont font{};
  // Sets the alpha of pixel (k, j) inside the cell of code, which sits in cell row code / 16 and
  // cell column code % 16. For 'g' (103) that is row 6, column 7, so (k, j) lands at image pixel
  // (28 + k, 24 + j).
  void ink(int code, int k, int j, uint8_t a = 255) { alpha[size_t(code / 16 * 4 + j) * 64 + code % 16 * 4 + k] = a; }
  TestFont() {
    for (int j = 0; j < 4; j++)
      for (int k = 0; k < 4; k++) {
        ink('g', k, j);
        ink('H', k, j);
        // Alpha 1 still counts as ink: the "gy" test counts all 16 of these pixels as drawn.
        ink('y', k, j, 1);
      }
    for (int j = 0; j < 4; j++) ink('A', 0, j);
    // Cell 16 is inked at alpha 200 in two opposite corners, yet the descender checks expect those
    // pixels at the full ink colour.
    ink(16, 0, 0, 200);
    ink(16, 3, 3, 200);
    ink(17, 1, 0);
    ink(18, 2, 0);
    ink(19, 3, 0);
    // The font borrows alpha.data() and describes the 64 x 32 image cut into 4 x 4 cells, 8 rows
    // of 16.
    font = GlyphFont{alpha.data(), 64, 32, 4, 4, 8, 16};
  }
};

// Each name gets a fixed prefix inside gtest's temporary directory; the tests remove the files
// they write.
std::string temp_path(const char* name) { return testing::TempDir() + "ostrel_pixel_" + name; }

// ---------------------------------------------------------------- canvas

TEST(Canvas, GameCanvasLayoutAndClear) {
  // The third argument is the border width in pixels.
  OwnedCanvas owned(640, 360, 16);
  Canvas& canvas = owned.canvas;
  uint8_t* block = canvas_block(canvas);
  // The first visible pixel is 16 rows and 16 pixels into the block: (16 * 672 + 16) * 4 = 43,072
  // bytes.
  EXPECT_EQ(canvas.pixels - block, 43072);
  // Each row holds 640 + 2 * 16 = 672 pixels: the visible width plus a border on both sides.
  EXPECT_EQ(canvas.stride, 672);
  EXPECT_EQ(canvas.border, 16);
  // 672 pixels * (360 + 2 * 16 = 392 rows) * 4 bytes = 1,053,696 bytes in the whole block.
  const size_t blockBytes = 1053696;
  // A new canvas starts with every byte zero, border and visible area alike.
  size_t nonZero = 0;
  for (size_t i = 0; i < blockBytes; i++) nonZero += block[i] != 0;
  EXPECT_EQ(nonZero, 0u);

  // Clearing paints only the visible area opaque black and leaves the border at zero.
  clear_canvas(canvas);
  EXPECT_EQ(pixels_not(canvas, 0xFF000000u), 0);
  EXPECT_EQ(dirty_border_pixels(canvas), 0);
  // visible (639, 359) is at byte 1,010,620 of the block; the next pixel is border
  EXPECT_EQ(block[1010620 + 3], 0xFF);
  EXPECT_EQ(block[1010620 + 4 + 3], 0x00);
  // The byte just before the first visible pixel is the last byte of the left border on that row.
  EXPECT_EQ(block[43072 - 1], 0x00);
}

TEST(Canvas, BorderStaysZeroAfterDrawingAnywhere) {
  GradientImage big(64, 64);
  GradientImage sheetPixels(128, 40);
  Tileset sheet = make_tileset(sheetPixels.image, 40, 40);
  TestFont font;
  // Offsets are variables because WorldView holds them by reference; changing them moves every
  // later draw through a view.
  int32_t offsetX = 0, offsetY = 0;
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    bool drawsSomething;
    // Each case gets both the bare canvas and a view over it, and uses whichever its drawing call
    // takes.
    std::function<void(Canvas&, WorldView)> draw;
  };
  // Positions at INT_MIN and INT_MAX, coordinates of 1e30 and NaN and sizes of 1e20 sit next to
  // ordinary overlaps; each case states whether any visible pixel may change, and no case may
  // touch the border.
  const Case cases[] = {
      {"blit covering everything", true,
       [&](Canvas& c, WorldView) { blit_masked(c, big.pixels.data(), 64, 64, 64, -20, -20); }},
      {"blit far right", false,
       [&](Canvas& c, WorldView) { blit_masked(c, big.pixels.data(), 64, 64, 64, INT_MAX - 5, 0); }},
      {"blit far up-left", false,
       [&](Canvas& c, WorldView) { blit_masked(c, big.pixels.data(), 64, 64, 64, INT_MIN, INT_MIN); }},
      {"sprite covering everything", true, [&](Canvas&, WorldView v) { draw_sprite(v, big.image, 1.5f, 1.0f); }},
      {"sprite at 1e30", false, [&](Canvas&, WorldView v) { draw_sprite(v, big.image, 1e30f, 0.0f); }},
      {"sprite at -1e30", false, [&](Canvas&, WorldView v) { draw_sprite(v, big.image, 0.0f, -1e30f); }},
      {"sprite at NaN", false, [&](Canvas&, WorldView v) { draw_sprite(v, big.image, nan, nan); }},
      {"mirrored frame over the edges", true,
       [&](Canvas&, WorldView v) { draw_sprite_frame(v, sheet, 1.5f, 1.0f, 5, true); }},
      {"frame far below", false, [&](Canvas&, WorldView v) { draw_sprite_frame(v, sheet, 0.0f, 1e9f, 1, false); }},
      {"tint over everything", true, [&](Canvas&, WorldView v) { tint_rect(v, -100.0f, -100.0f, 1000.0f, 1000.0f); }},
      {"tint of huge size", true, [&](Canvas&, WorldView v) { tint_rect(v, -1.0f, -1.0f, 1e20f, 1e20f); }},
      {"triangle around the canvas", true,
       [&](Canvas& c, WorldView) { fill_triangle(c, -100000, -100000, 100000, -50000, 0, 100000); }},
      {"triangle far off", false, [&](Canvas& c, WorldView) { fill_triangle(c, -900, 5, -800, 9, -850, 700); }},
      {"triangle with corners at +-2^31", true,
       [&](Canvas& c, WorldView) { fill_triangle(c, INT_MIN, INT_MIN, INT_MAX, INT_MIN, 0, INT_MAX); }},
      {"triangle between -2^31 and the canvas", true,
       [&](Canvas& c, WorldView) { fill_triangle(c, INT_MIN, 3, 20, INT_MIN, 20, INT_MAX); }},
      {"triangle at +-2^31 missing the canvas", false,
       [&](Canvas& c, WorldView) { fill_triangle(c, INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MIN, -1); }},
      {"circle bigger than the canvas", true,
       [&](Canvas& c, WorldView) { fill_circle(c, 12.0f, 8.0f, 1000.0f, 0x12345678u); }},
      {"circle of radius 1e30", true, [&](Canvas& c, WorldView) { fill_circle(c, 12.0f, 8.0f, 1e30f, 0x12345678u); }},
      {"circle at a corner", true, [&](Canvas& c, WorldView) { fill_circle(c, 0.0f, 0.0f, 5.0f, 0x12345678u); }},
      {"circle at NaN", false, [&](Canvas& c, WorldView) { fill_circle(c, nan, nan, 5.0f, 0x12345678u); }},
      {"darken beyond the canvas", true, [&](Canvas& c, WorldView) { darken(c, -100, -100, 1000, 1000, 95); }},
      {"darken of the widest rectangle", true,
       [&](Canvas& c, WorldView) { darken(c, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 95); }},
      {"text over the corner", true,
       [&](Canvas& c, WorldView) { draw_text(c, font.font, -2, -2, 0xFFFFFFFFu, "gygy"); }},
      {"text at the far right", false,
       [&](Canvas& c, WorldView) { draw_text(c, font.font, INT_MAX - 2, 0, 0xFFFFFFFFu, "gygy"); }},
  };
  // Each case draws on a fresh 24 x 16 canvas painted mid grey, so a write to the visible area
  // shows in pixels_not and a write past it in dirty_border_pixels.
  for (const Case& test : cases) {
    OwnedCanvas owned(24, 16);
    fill_visible(owned.canvas, 0xFF808080u);
    WorldView view{owned.canvas, offsetX, offsetY};
    test.draw(owned.canvas, view);
    EXPECT_EQ(dirty_border_pixels(owned.canvas), 0) << test.name;
    EXPECT_EQ(pixels_not(owned.canvas, 0xFF808080u) > 0, test.drawsSomething) << test.name;
  }
  // offsets far away move everything off the canvas
  offsetX = INT_MAX;
  // Subtracted from world positions, these offsets put world (0, 0) far outside both edges.
  offsetY = INT_MIN;
  // This canvas is never painted, so its visible area must still be all zero after both draws.
  OwnedCanvas owned(24, 16);
  WorldView view{owned.canvas, offsetX, offsetY};
  draw_sprite(view, big.image, 0.0f, 0.0f);
  tint_rect(view, 0.0f, 0.0f, 10.0f, 10.0f);
  EXPECT_EQ(pixels_not(owned.canvas, 0), 0);
}

// ---------------------------------------------------------------- images

void write_palette_png(const std::string& path) {
  // 2 x 1, palette red then blue, pixels index 1 then 0; stored (uncompressed) deflate.
  auto crc32 = [](const std::vector<uint8_t>& bytes) {
    // CRC-32 as PNG chunks require: start from all ones, shift one bit at a time with the
    // reflected polynomial 0xEDB88320, and invert at the end.
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
      crc ^= b;
      // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
      // is XORed in only on a set bit, without a branch.
      for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
  };
  // The eight-byte PNG signature.
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Appends one chunk: the big-endian length of the data alone, the four type letters, the data,
  // then the CRC over type and data but not the length.
  auto chunk = [&](const char* type, std::vector<uint8_t> data) {
    uint32_t n = uint32_t(data.size());
    for (int s = 24; s >= 0; s -= 8) file.push_back(uint8_t(n >> s));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    file.insert(file.end(), typed.begin(), typed.end());
    uint32_t crc = crc32(typed);
    for (int s = 24; s >= 0; s -= 8) file.push_back(uint8_t(crc >> s));
  };
  // IHDR: width 2 and height 1 as big-endian words, bit depth 8, colour type 3 (palette), then
  // compression, filter and interlace all 0.
  chunk("IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, 3, 0, 0, 0});
  // Palette entry 0 is red and entry 1 blue, so the decoded row is blue then red: rgba(0, 0, 255,
  // 255) = 0xFFFF0000, then 0xFF0000FF, as the case table expects.
  chunk("PLTE", {255, 0, 0, 0, 0, 255});
  std::vector<uint8_t> raw = {0, 1, 0};  // filter none, index 1, index 0
  // Adler-32 of the uncompressed bytes, needed as the zlib trailer: for 0, 1, 0 the sums run a =
  // 1, 2, 2 and b = 1, 3, 5, giving 0x00050002.
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  uint32_t adler = b << 16 | a;
  // zlib header 0x78 0x01, which as a 16-bit number is a multiple of 31 as the header check needs,
  // then one final stored block: byte 0x01, length 3 little-endian and its one's complement
  // 0xFFFC.
  std::vector<uint8_t> zlib = {0x78, 0x01, 0x01, 3, 0, 0xFC, 0xFF};
  zlib.insert(zlib.end(), raw.begin(), raw.end());
  // The trailer is big-endian, unlike the stored block's length.
  for (int s = 24; s >= 0; s -= 8) zlib.push_back(uint8_t(adler >> s));
  chunk("IDAT", zlib);
  chunk("IEND", {});
  FILE* out = fopen(path.c_str(), "wb");
  // ASSERT_NE returns from this helper on failure, skipping the write.
  ASSERT_NE(out, nullptr);
  fwrite(file.data(), 1, file.size(), out);
  fclose(out);
}

TEST(LoadImage, DecodesEveryPngKindAsRgba) {
  std::string rgbaPath = temp_path("rgba.png"), onePath = temp_path("one.png");
  std::string greyPath = temp_path("grey.png"), palettePath = temp_path("palette.png");
  // Four pixels with distinct bytes, one with alpha 0 but a colour, to show every byte survives
  // loading: bytes R, G, B, A become the word A B G R, so 1, 2, 3, 4 gives 0x04030201.
  const uint8_t rgbaBytes[] = {1, 2, 3, 4, 250, 251, 252, 253, 9, 8, 7, 0, 100, 110, 120, 130};
  ASSERT_TRUE(stbi_write_png(rgbaPath.c_str(), 2, 2, 4, rgbaBytes, 8));
  const uint8_t oneBytes[] = {10, 20, 30, 40};
  ASSERT_TRUE(stbi_write_png(onePath.c_str(), 1, 1, 4, oneBytes, 4));
  // Grey 10 loads as 0xFF0A0A0A: the level fills all three colour channels and alpha is 255.
  const uint8_t greyBytes[] = {10, 200};
  ASSERT_TRUE(stbi_write_png(greyPath.c_str(), 2, 1, 1, greyBytes, 2));
  write_palette_png(palettePath);

  struct Case {
    std::string path;
    int32_t width, height;
    std::vector<uint32_t> pixels;
  };
  const Case cases[] = {
      {rgbaPath, 2, 2, {0x04030201u, 0xFDFCFBFAu, 0x00070809u, 0x82786E64u}},
      {onePath, 1, 1, {0x281E140Au}},
      {greyPath, 2, 1, {0xFF0A0A0Au, 0xFFC8C8C8u}},
      {palettePath, 2, 1, {0xFFFF0000u, 0xFF0000FFu}},
  };
  for (const Case& test : cases) {
    // The one-argument loader returns the image directly; a failure ends the process, as the death
    // test below shows.
    Image image = load_image(test.path.c_str());
    EXPECT_EQ(image.width, test.width) << test.path;
    EXPECT_EQ(image.height, test.height) << test.path;
    for (size_t i = 0; i < test.pixels.size(); i++)
      EXPECT_EQ(image.pixels[i], test.pixels[i]) << test.path << " pixel " << i;
    // the 16 spare bytes after the last pixel belong to the block
    const uint8_t* spare = reinterpret_cast<const uint8_t*>(image.pixels + test.pixels.size());
    for (int i = 0; i < 16; i++) EXPECT_EQ(spare[i], 0) << test.path;
    // The caller owns the pixel block and releases it with free.
    free(image.pixels);
    remove(test.path.c_str());
  }
}

TEST(LoadImageDeathTest, UnreadableFileStopsNamingThePath) {
  // Each failure exits with code 3, printing a line naming "pixels" and then the path; the dots
  // are escaped because the patterns are regular expressions.
  EXPECT_EXIT(load_image("res/no-such-image.png"), testing::ExitedWithCode(3), lines_in_order({"pixels", "res/no-such-image\\.png"}));
  std::string notPng = temp_path("not.png");
  FILE* out = fopen(notPng.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  fputs("not an image", out);
  fclose(out);
  EXPECT_EXIT(load_image(notPng.c_str()), testing::ExitedWithCode(3), lines_in_order({"pixels", "not\\.png"}));
  EXPECT_EXIT(load_glyph_font("res/no-such-font.png"), testing::ExitedWithCode(3), lines_in_order({"pixels", "res/no-such-font\\.png"}));
  remove(notPng.c_str());
}

// The loaders start-up calls print nothing and stop nothing: they give the
// fault, and start-up decides.
TEST(LoadImage, UnreadableFileGivesABrokenFaultNamingThePath) {
  // The same non-PNG text as the death test, but here the loader must report it without stopping.
  std::string notPng = temp_path("not.png");
  FILE* out = fopen(notPng.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  fputs("not an image", out);
  fclose(out);
  struct Case {
    const char* name;
    std::string path;
    bool glyphFont;
    std::string reason;
  } cases[] = {
      {"image missing", "res/no-such-image.png", false, "cannot load image res/no-such-image.png"},
      {"image not a PNG", notPng, false, "cannot load image " + notPng},
      {"glyph font missing", "res/no-such-font.png", true, "cannot load font res/no-such-font.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fault fault = {};
    Image image = {};
    GlyphFont font = {};
    // Capturing both streams checks that the fault-returning loaders print nothing at all.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The three-argument overloads return false and fill the fault instead of exiting.
    bool loaded = c.glyphFont ? load_glyph_font(c.path.c_str(), font, fault) : load_image(c.path.c_str(), image, fault);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(loaded);
    EXPECT_EQ(fault.kind, FaultKind::Broken);
    EXPECT_STREQ(fault.check, "pixels");
    // The reason names the kind of file and the exact path given, including the temporary folder
    // for the non-PNG file.
    EXPECT_EQ(fault.reason, c.reason);
  }
  remove(notPng.c_str());
}

TEST(LoadGlyphFont, KeepsOnlyAlphaAndCutsSixteenByEight) {
  // 250 x 16: cells of 15 x 2, the last 10 columns are never part of a cell
  std::vector<uint8_t> rgba(250 * 16 * 4, 0xAB);
  // The colour bytes are 0xAB everywhere; alpha i * 7 (mod 256) differs between neighbours, so a
  // shifted or cropped copy would not match.
  for (size_t i = 0; i < 250 * 16; i++) rgba[i * 4 + 3] = uint8_t(i * 7);
  std::string path = temp_path("font.png");
  ASSERT_TRUE(stbi_write_png(path.c_str(), 250, 16, 4, rgba.data(), 250 * 4));
  // 250 / 16 = 15 columns per cell with 10 left over, and 16 / 8 = 2 rows per cell.
  GlyphFont font = load_glyph_font(path.c_str());
  EXPECT_EQ(font.width, 250);
  EXPECT_EQ(font.height, 16);
  EXPECT_EQ(font.glyphWidth, 15);
  EXPECT_EQ(font.glyphHeight, 2);
  EXPECT_EQ(font.gridRows, 8);
  EXPECT_EQ(font.gridColumns, 16);
  // Alpha is kept for the whole image, including the 10 columns no cell uses.
  for (size_t i = 0; i < 250 * 16; i++) ASSERT_EQ(font.alpha[i], uint8_t(i * 7)) << i;
  free(font.alpha);
  remove(path.c_str());
}

// ---------------------------------------------------------------- blit_masked

TEST(BlitMasked, AlphaTestAtHalfAndAllFourBytes) {
  // blit_masked takes the source, the block's width and height, the source row length and the
  // canvas position, as the calls here show.
  OwnedCanvas owned(8, 4);
  fill_visible(owned.canvas, 0xFF0000FFu);
  // Alphas 127, 128, 0 and 255: a pixel is copied whole when its alpha is 128 or more and skipped
  // otherwise, with no blending.
  const uint32_t source[] = {0x7F112233u, 0x80445566u, 0x00FFFFFFu, 0xFFABCDEFu};
  blit_masked(owned.canvas, source, 4, 1, 4, 1, 1);
  EXPECT_EQ(pixel_at(owned.canvas, 1, 1), 0xFF0000FFu);  // alpha 127: skipped
  EXPECT_EQ(pixel_at(owned.canvas, 2, 1), 0x80445566u);  // alpha 128: copied, alpha included
  EXPECT_EQ(pixel_at(owned.canvas, 3, 1), 0xFF0000FFu);
  EXPECT_EQ(pixel_at(owned.canvas, 4, 1), 0xFFABCDEFu);
  // Only the two copied words differ from the fill.
  EXPECT_EQ(pixels_not(owned.canvas, 0xFF0000FFu), 2);
}

TEST(BlitMasked, ClippedBlockReadsTheMatchingSourcePixels) {
  // 4 x 3 block inside a source 5 pixels wide, placed at (-2, -1) and at the far corner
  GradientImage source(5, 3);
  OwnedCanvas owned(6, 5);
  // At (-2, -1) only canvas (0..1, 0..1) is covered, and canvas (x, y) must show source (x + 2, y
  // + 1): the clipped columns and rows are skipped in the source too, rows stepping by the stride
  // of 5.
  blit_masked(owned.canvas, source.pixels.data(), 4, 3, 5, -2, -1);
  for (int32_t y = 0; y < 2; y++)
    for (int32_t x = 0; x < 2; x++) EXPECT_EQ(pixel_at(owned.canvas, x, y), source.at(x + 2, y + 1)) << x << "," << y;
  // At (4, 3) on a 6 x 5 canvas only the block's top-left 2 x 2 fits.
  blit_masked(owned.canvas, source.pixels.data(), 4, 3, 5, 4, 3);
  EXPECT_EQ(pixel_at(owned.canvas, 4, 3), source.at(0, 0));
  EXPECT_EQ(pixel_at(owned.canvas, 5, 4), source.at(1, 1));
  // Four pixels from each blit: the canvas starts at zero and every gradient pixel is opaque.
  EXPECT_EQ(pixels_not(owned.canvas, 0), 8);
  EXPECT_EQ(dirty_border_pixels(owned.canvas), 0);
}

// ---------------------------------------------------------------- draw_sprite

TEST(DrawSprite, BlendRoundsDownAndKeepsCanvasAlpha) {
  struct Case {
    uint32_t canvas, source, expected;
  };
  // Each case is one canvas word under a 1 x 1 sprite; the first three pin the rounding down, and
  // the last two compare with reference_blend, one with a canvas alpha of 0x00 that must survive.
  const Case cases[] = {
      {0xFF000000u, 0xFFFFFFFFu, 0xFFFEFEFEu},  // opaque white lands as 254
      {0x80FFFFFFu, 0x00000000u, 0x80FEFEFEu},  // alpha 0 still scales 255 to 254
      {0x40000000u, 0x00FFFFFFu, 0x40000000u},  // and keeps 0
      {0xFF102030u, 0x64C8C8C8u, reference_blend(0xFF102030u, 0x64C8C8C8u)},
      {0x00FF00FFu, 0x80FFFF00u, reference_blend(0x00FF00FFu, 0x80FFFF00u)},
  };
  for (const Case& test : cases) {
    OwnedCanvas owned(4, 4);
    fill_visible(owned.canvas, test.canvas);
    int32_t ox = 0, oy = 0;
    Image image{const_cast<uint32_t*>(&test.source), 1, 1};
    draw_sprite(WorldView{owned.canvas, ox, oy}, image, 0.25f, 0.25f);  // left = 2 - 0.5 -> 1
    EXPECT_EQ(pixel_at(owned.canvas, 1, 1), test.expected) << std::hex << test.canvas << " " << test.source;
    // Exactly one pixel changes, unless the blend gives back the canvas word, as in the third
    // case.
    EXPECT_EQ(pixels_not(owned.canvas, test.canvas), test.expected != test.canvas ? 1 : 0);
  }
  EXPECT_EQ(reference_blend(0xFF102030u, 0x64C8C8C8u), 0xFF57616Bu);  // by hand: R (48 * 155 + 200 * 100) >> 8 = 107
}

TEST(DrawSprite, CentredOnTheWorldPositionWithTruncation) {
  GradientImage image(16, 16);
  struct Case {
    const char* name;
    float x, y;
    int32_t offsetX, offsetY;
    int32_t left, top;  // where image pixel (0, 0) lands
  };
  // Sprites are placed at 8 pixels per world unit, centred, minus the offset, truncated toward
  // zero: x 0.5625 gives 4.5 - 8 = -3.5, which becomes -3 rather than -4; x 2 with offset 5 gives
  // 16 - 8 - 5 = 3, and y 2 with offset -3 gives 16 - 8 + 3 = 11.
  const Case cases[] = {
      {"origin: only the bottom-right quarter", 0.0f, 0.0f, 0, 0, -8, -8},
      {"left -3.5 starts at -3", 0.5625f, 1.0f, 0, 0, -3, 0},
      {"offsets move it", 2.0f, 2.0f, 5, -3, 3, 11},
      {"top 2.75 truncates to 2", 1.0f, 1.34375f, 0, 0, 0, 2},
  };
  for (const Case& test : cases) {
    OwnedCanvas owned(20, 30);
    fill_visible(owned.canvas, 0xFF000000u);
    int32_t ox = 0, oy = 0;
    WorldView view{owned.canvas, ox, oy};
    ox = test.offsetX;  // the view holds references: later offsets are the ones used
    oy = test.offsetY;
    draw_sprite(view, image.image, test.x, test.y);
    int32_t changed = 0;
    for (int32_t y = 0; y < 30; y++)
      for (int32_t x = 0; x < 20; x++) {
        int32_t i = x - test.left, j = y - test.top;
        bool inside = i >= 0 && i < 16 && j >= 0 && j < 16;
        // Inside the 16 x 16 footprint each pixel is its source pixel blended over black; outside
        // it the canvas must stay black.
        uint32_t expected = inside ? reference_blend(0xFF000000u, image.at(i, j)) : 0xFF000000u;
        if (pixel_at(owned.canvas, x, y) != expected) changed++;
      }
    EXPECT_EQ(changed, 0) << test.name;
    EXPECT_EQ(dirty_border_pixels(owned.canvas), 0) << test.name;
  }
}

// ---------------------------------------------------------------- draw_sprite_frame

TEST(DrawSpriteFrame, FrameIndexWrapsAndMirroringStaysInsideTheFrame) {
  GradientImage sheetImage(64, 8);  // four 16 x 8 frames
  Tileset sheet = make_tileset(sheetImage.image, 16, 8);
  ASSERT_EQ(sheet.columns, 4);
  ASSERT_EQ(sheet.rows, 1);
  struct Case {
    const char* name;
    float x;
    bool mirrored;
    int32_t left;
  };
  // y 0.5 puts the top at 4 - 4 = 0; x 1 gives left 8 - 8 = 0, x 0.5 gives -4 and x 2.5 gives 12,
  // leaving 8 columns on the 20-wide canvas. Frame 7 with four frames shows frame 3, sheet columns
  // 48 to 63.
  const Case cases[] = {
      {"frame 7 is frame 3", 1.0f, false, 0},
      {"mirrored: left column shows the last frame column", 1.0f, true, 0},
      {"mirrored and clipped at the left edge", 0.5f, true, -4},
      {"clipped at the left edge", 0.5f, false, -4},
      {"mirrored and clipped at the right edge", 2.5f, true, 12},
  };
  for (const Case& test : cases) {
    OwnedCanvas owned(20, 8);
    fill_visible(owned.canvas, 0xFF000000u);
    int32_t ox = 0, oy = 0;
    draw_sprite_frame(WorldView{owned.canvas, ox, oy}, sheet, test.x, 0.5f, 7, test.mirrored);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 8; y++)
      for (int32_t x = 0; x < 20; x++) {
        int32_t column = x - test.left;
        bool inside = column >= 0 && column < 16;
        // Mirroring reads frame column 15 - c for canvas column left + c, so clipped pixels are
        // dropped from the frame's mirrored side.
        if (test.mirrored) column = 15 - column;
        uint32_t expected = inside ? reference_blend(0xFF000000u, sheetImage.at(48 + column, y)) : 0xFF000000u;
        if (pixel_at(owned.canvas, x, y) != expected) wrong++;
      }
    EXPECT_EQ(wrong, 0) << test.name;
  }
  // the example worked by hand: left -4 mirrored puts frame column 11 at canvas 0, column 0 at canvas 11
  OwnedCanvas owned(20, 8);
  int32_t ox = 0, oy = 0;
  draw_sprite_frame(WorldView{owned.canvas, ox, oy}, sheet, 0.5f, 0.5f, 7, true);
  // The canvas was never painted, so the expected words are blends over 0.
  EXPECT_EQ(pixel_at(owned.canvas, 0, 0), reference_blend(0, sheetImage.at(48 + 11, 0)));
  EXPECT_EQ(pixel_at(owned.canvas, 11, 0), reference_blend(0, sheetImage.at(48, 0)));
  // Column 12 is just past the frame: -4 + 16.
  EXPECT_EQ(pixel_at(owned.canvas, 12, 0), 0u);
}

TEST(DrawSpriteFrame, SheetNarrowerThanOneFrameDrawsNothing) {
  GradientImage narrow(8, 8);
  // An 8-wide sheet cannot hold one 16-wide frame, so the tileset has no columns.
  Tileset sheet = make_tileset(narrow.image, 16, 8);
  ASSERT_EQ(sheet.columns, 0);
  OwnedCanvas owned(20, 8);
  int32_t ox = 0, oy = 0;
  // With no frames the call must leave the canvas untouched, whatever the index.
  draw_sprite_frame(WorldView{owned.canvas, ox, oy}, sheet, 1.0f, 0.5f, 3, false);
  EXPECT_EQ(pixels_not(owned.canvas, 0), 0);
}

// ---------------------------------------------------------------- tint_rect

TEST(TintRect, RoundsEachProductToNearestAndTintsTowardMagenta) {
  struct Case {
    const char* name;
    float x, y, w, h;
    int32_t offsetX, offsetY;
    int32_t left, top, width, height;  // expected covered rectangle, before clipping
  };
  // World values are scaled by 8 and each product rounded, the offset subtracted after: 1 * 8 - 3
  // = 5, 1 * 8 - 2 = 6, 0.8 * 8 = 6.4 gives 6, 1.8 * 8 = 14.4 gives 14; 0.3125 * 8 = 2.5 gives 3,
  // 0.1875 * 8 = 1.5 gives 2, -2.5 gives -3 and 5.5 gives 6, so the last box covers columns -3 to
  // 2, three of them visible.
  const Case cases[] = {
      {"player box 0.8 x 1.8 is 6 x 14", 1.0f, 1.0f, 0.8f, 1.8f, 3, 2, 5, 6, 6, 14},
      {"halves round up for positive values", 0.3125f, 0.0f, 0.1875f, 0.125f, 0, 0, 3, 0, 2, 1},
      {"halves round away from zero for negative values", -0.3125f, 0.0f, 0.6875f, 0.125f, 0, 0, -3, 0, 6, 1},
  };
  for (const Case& test : cases) {
    OwnedCanvas owned(16, 24);
    // Canvas alpha 0x7F shows the tint keeps the canvas alpha.
    fill_visible(owned.canvas, 0x7F000000u);
    int32_t ox = test.offsetX, oy = test.offsetY;
    tint_rect(WorldView{owned.canvas, ox, oy}, test.x, test.y, test.w, test.h);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 24; y++)
      for (int32_t x = 0; x < 16; x++) {
        bool inside = x >= test.left && x < test.left + test.width && y >= test.top && y < test.top + test.height;
        // black tinted: R = B = 51000 >> 8 = 199, G = 20000 >> 8 = 78, alpha kept
        if (pixel_at(owned.canvas, x, y) != (inside ? 0x7FC74EC7u : 0x7F000000u)) wrong++;
      }
    EXPECT_EQ(wrong, 0) << test.name;
  }
  OwnedCanvas white(2, 2);
  fill_visible(white.canvas, 0xFFFFFFFFu);
  int32_t ox = 0, oy = 0;
  tint_rect(WorldView{white.canvas, ox, oy}, 0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(pixel_at(white.canvas, 0, 0), 0xFFFE84FEu);  // (255 * 55 + 51000) >> 8 = 254, G 132
}

// ---------------------------------------------------------------- fill_triangle

// Inside the vertices' bounding box and on the same side of all three edges.
bool reference_inside(int64_t x, int64_t y, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  // The box test matters when all three vertices are collinear: every edge function is then zero
  // along the whole line, and only the box limits the fill to the segment.
  if (x < std::min({x0, x1, x2}) || x > std::max({x0, x1, x2}) || y < std::min({y0, y1, y2}) ||
      y > std::max({y0, y1, y2}))
    return false;
  // 128 bits: vertices near +-2^31 give products beyond 64 bits
  __int128 e0 = __int128(x - x0) * (y1 - y0) - __int128(y - y0) * (x1 - x0);
  __int128 e1 = __int128(x - x1) * (y2 - y1) - __int128(y - y1) * (x2 - x1);
  __int128 e2 = __int128(x - x2) * (y0 - y2) - __int128(y - y2) * (x0 - x2);
  // Either winding counts, and a zero edge value counts as inside, so pixels on an edge are
  // filled.
  return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
}

TEST(FillTriangle, MatchesTheEdgeFunctionsEverywhere) {
  struct Case {
    const char* name;
    int32_t x0, y0, x1, y1, x2, y2;
    int32_t expectedCount;  // -1: only compare with the edge functions
  };
  // Exact counts follow by hand: 0,0 4,2 8,4 lies on y = x / 2, hitting x = 0, 2, 4, 6, 8; the
  // horizontal segment covers x = 3 to 9; the diagonal case fills every (x, y) with y >= x, 1 + 2
  // + ... + 20 = 210 on a 24 x 20 canvas.
  const Case cases[] = {
      {"clockwise", 2, 2, 20, 5, 8, 18, -1},
      {"counter-clockwise", 2, 2, 8, 18, 20, 5, -1},
      {"partly off the top-left", -10, -6, 15, 3, 2, 14, -1},
      {"partly off the bottom-right", 10, 10, 40, 12, 20, 50, -1},
      {"collinear: only pixels on the line", 0, 0, 4, 2, 8, 4, 5},
      {"three equal vertices: one pixel", 5, 5, 5, 5, 5, 5, 1},
      {"horizontal segment", 3, 7, 9, 7, 6, 7, 7},
      {"edge from -2^31 to 2^31 along the diagonal", INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, 20 * 21 / 2},
      {"steep edges from far corners", INT_MIN, INT_MAX, 12, 0, INT_MAX, INT_MAX - 100000, -1},
      {"just inside and outside the 64-bit range", -(1 << 30) + 1, 3, (1 << 30), 9, 5, 19, -1},
  };
  for (const Case& test : cases) {
    OwnedCanvas owned(24, 20);
    // A fill colour unlike the triangle's 0xFF80FF80, so filled and untouched pixels can be told
    // apart.
    fill_visible(owned.canvas, 0x11223344u);
    fill_triangle(owned.canvas, test.x0, test.y0, test.x1, test.y1, test.x2, test.y2);
    int32_t wrong = 0, filled = 0;
    for (int32_t y = 0; y < 20; y++)
      for (int32_t x = 0; x < 24; x++) {
        bool inside = reference_inside(x, y, test.x0, test.y0, test.x1, test.y1, test.x2, test.y2);
        uint32_t got = pixel_at(owned.canvas, x, y);
        if (got != (inside ? 0xFF80FF80u : 0x11223344u)) wrong++;
        filled += got == 0xFF80FF80u;
      }
    EXPECT_EQ(wrong, 0) << test.name;
    // Every case reaches the canvas, so a case that filled nothing fails even where it agreed with
    // the reference.
    EXPECT_GT(filled, 0) << test.name;
    if (test.expectedCount >= 0) {
      EXPECT_EQ(filled, test.expectedCount) << test.name;
    }
    EXPECT_EQ(dirty_border_pixels(owned.canvas), 0) << test.name;
  }
  // the collinear case fills exactly the points (0,0) (2,1) (4,2) (6,3) (8,4)
  OwnedCanvas owned(24, 20);
  fill_triangle(owned.canvas, 0, 0, 4, 2, 8, 4);
  for (int32_t k = 0; k <= 4; k++) EXPECT_EQ(pixel_at(owned.canvas, 2 * k, k), 0xFF80FF80u) << k;
}

// ---------------------------------------------------------------- fill_circle

TEST(FillCircle, PixelCountsAndSpans) {
  struct Case {
    float cx, cy, r;
    int32_t count, first, last;  // filled pixels; first and last filled column (and row)
  };
  // The counts match filling each pixel whose centre (x + 0.5, y + 0.5) lies strictly within r.
  // Centre 100, r 6: rows at 0.5 to 5.5 from the centre hold 12, 12, 10, 10, 8, 4 pixels, twice
  // over, 112. Centre 100.5, r 6: rows hold 11, then 11, 11, 11, 9, 7 on each side, 109; the
  // points exactly 6 away are left out.
  const Case cases[] = {
      {100.0f, 100.0f, 6.0f, 112, 94, 105},
      {100.0f, 100.0f, 4.4f, 60, 96, 103},
      {100.5f, 100.5f, 6.0f, 109, 95, 105},
  };
  for (const Case& test : cases) {
    OwnedCanvas owned(200, 200);
    // The canvas starts at zero, so any non-zero pixel was filled and must hold exactly the given
    // word.
    fill_circle(owned.canvas, test.cx, test.cy, test.r, 0x12345678u);
    int32_t count = 0, minX = 999, maxX = -1, minY = 999, maxY = -1;
    for (int32_t y = 0; y < 200; y++)
      for (int32_t x = 0; x < 200; x++) {
        uint32_t p = pixel_at(owned.canvas, x, y);
        if (p == 0) continue;
        EXPECT_EQ(p, 0x12345678u);
        count++;
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
    EXPECT_EQ(count, test.count) << "r " << test.r << " at " << test.cx;
    EXPECT_EQ(minX, test.first);
    EXPECT_EQ(maxX, test.last);
    // The disc is symmetric about both axes here, so rows span the same range as columns.
    EXPECT_EQ(minY, test.first);
    EXPECT_EQ(maxY, test.last);
  }
}

// ---------------------------------------------------------------- darken

TEST(Darken, ScalesColourChannelsInsideTheRectangleOnly) {
  struct Case {
    int32_t k;
    uint32_t before, after;
  };
  // Each colour channel becomes channel * k >> 8 and alpha is untouched: 255 * 155 = 39,525 gives
  // 154, 1 * 155 gives 0, 128 * 95 = 12,160 gives 47, and even k = 255 turns 3, 2, 1 into 2, 1, 0.
  const Case cases[] = {
      {155, 0x80FFFFFFu, 0x809A9A9Au},  // 255 -> 154
      {155, 0xFF010101u, 0xFF000000u},  // 1 -> 0
      {95, 0x00FFFFFFu, 0x005E5E5Eu},   // 255 -> 94
      {95, 0xFF00FF80u, 0xFF005E2Fu},   // per channel: 128 -> 47
      {255, 0xFF030201u, 0xFF020100u},
  };
  for (const Case& test : cases) {
    OwnedCanvas owned(6, 5);
    fill_visible(owned.canvas, test.before);
    // The rectangle runs from (1, 2) to (4, 5) with the far ends excluded, so x 1 to 3 and y 2 to
    // 4 are darkened; y 5 is also the canvas height.
    darken(owned.canvas, 1, 2, 4, 5, test.k);
    for (int32_t y = 0; y < 5; y++)
      for (int32_t x = 0; x < 6; x++) {
        bool inside = x >= 1 && x < 4 && y >= 2;
        EXPECT_EQ(pixel_at(owned.canvas, x, y), inside ? test.after : test.before) << test.k << " at " << x << "," << y;
      }
  }
}

// ---------------------------------------------------------------- draw_text

TEST(DrawText, InkColourOnInkPixelsOnlyAndAlphaKept) {
  TestFont font;
  struct Case {
    uint32_t colour, ink;  // ink: expected canvas word over a canvas of 0x80402010
  };
  // Each ink pixel takes the colour at full weight, channel * 255 >> 8, so 255 becomes 254 and
  // 0x80, 0x40, 0x20 become 0x7F, 0x3F, 0x1F; nothing of the canvas colour is mixed in, and the
  // canvas alpha 0x80 stays.
  const Case cases[] = {
      {0xFFFFFFFFu, 0x80FEFEFEu}, {0x00FFFFFFu, 0x80FEFEFEu},  // the colour's alpha is not used
      {0xFF000000u, 0x80000000u}, {0xFF0000FFu, 0x800000FEu}, {0xFF804020u, 0x807F3F1Fu},
  };
  for (const Case& test : cases) {
    OwnedCanvas owned(12, 8);
    fill_visible(owned.canvas, 0x80402010u);
    // 'A' has ink only in its left column, so 4 pixels at x = 2, y = 3 to 6 change.
    draw_text(owned.canvas, font.font, 2, 3, test.colour, "A");
    for (int32_t j = 0; j < 4; j++) EXPECT_EQ(pixel_at(owned.canvas, 2, 3 + j), test.ink) << std::hex << test.colour;
    EXPECT_EQ(pixels_not(owned.canvas, 0x80402010u), 4);
  }
}

TEST(DrawText, DescendersDrawTheCellBelow) {
  TestFont font;
  struct Case {
    const char* text;
    std::vector<std::pair<int32_t, int32_t>> belowInk;  // ink expected in the second cell row
  };
  // Descender pixels follow the font: 'g' and 'y' add cell 16 at its corners (0, 0) and (3, 3),
  // 'p', 'q' and 'j' add cells 17, 18 and 19, one pixel each in row 0, and 'x' adds nothing; the
  // extra cell sits 4 pixels below the letter's own.
  const Case cases[] = {
      {"gy", {{0, 4}, {3, 7}, {4, 4}, {7, 7}}},
      {"p", {{1, 4}}},
      {"q", {{2, 4}}},
      {"j", {{3, 4}}},
      {"x", {}},
      {"Ap", {{5, 4}}},
  };
  for (const Case& test : cases) {
    OwnedCanvas owned(12, 12);
    draw_text(owned.canvas, font.font, 0, 0, 0xFFFFFFFFu, test.text);
    int32_t belowCount = 0;
    for (int32_t y = 4; y < 12; y++)
      for (int32_t x = 0; x < 12; x++) belowCount += pixel_at(owned.canvas, x, y) != 0;
    // Only the listed pixels may be inked from y = 4 down.
    EXPECT_EQ(belowCount, int32_t(test.belowInk.size())) << test.text;
    for (auto [x, y] : test.belowInk)
      EXPECT_EQ(pixel_at(owned.canvas, x, y), 0x00FEFEFEu) << test.text << " " << x << "," << y;
  }
  // "gy": both letters fill their own cells too
  OwnedCanvas owned(12, 12);
  draw_text(owned.canvas, font.font, 0, 0, 0xFFFFFFFFu, "gy");
  // Two full cells of 16, plus the four corner pixels of cell 16 below them.
  EXPECT_EQ(pixels_not(owned.canvas, 0), 16 + 16 + 4);
}

TEST(DrawText, CutAtTheCanvasEdges) {
  TestFont font;
  struct Case {
    const char* name;
    int32_t x, y;
    const char* text;
    int32_t inked;
  };
  // Letters advance 4 pixels, the cell width: x 10 leaves two columns of 'H', y -2 its lower two
  // rows, and "HH" at -6 puts the second letter at -2, two columns in. At y 4 the letters fill
  // rows 4 to 7 and their descenders fall off; at y -4 only the descender row shows, 2 pixels each
  // for 'g' and 'y'.
  const Case cases[] = {
      {"right half of the first cell beyond the right edge", 12 - 2, 0, "H", 8},
      {"top half above the canvas", 0, -2, "H", 8},
      {"first letter fully off the left, second half in", -6, 0, "HH", 8},
      {"descender below the bottom edge", 0, 4, "gy", 32},
      {"descender row only", 0, -4, "gy", 4},
      {"empty text", 0, 0, "", 0},
      {"bytes 128-255 draw nothing", 0, 0, "\x80\xC3\xA9\xFF", 0},
  };
  for (const Case& test : cases) {
    OwnedCanvas owned(12, 8);
    draw_text(owned.canvas, font.font, test.x, test.y, 0xFFFFFFFFu, test.text);
    EXPECT_EQ(pixels_not(owned.canvas, 0), test.inked) << test.name;
    EXPECT_EQ(dirty_border_pixels(owned.canvas), 0) << test.name;
  }
  // a high byte still takes its place in the line
  OwnedCanvas owned(12, 8);
  // The string is split after \xE9 because a hex escape would otherwise take the following A as
  // another hex digit.
  draw_text(owned.canvas, font.font, 0, 0, 0xFFFFFFFFu,
            "\xE9"
            "A");
  // 'A' lands at x 4: the high byte drew nothing but still took one 4-pixel cell.
  EXPECT_EQ(pixel_at(owned.canvas, 4, 0), 0x00FEFEFEu);
  EXPECT_EQ(pixels_not(owned.canvas, 0), 4);
}

// Shadow then text, as the distance line does it.
TEST(DrawText, BlackShadowDownRight) {
  TestFont font;
  OwnedCanvas owned(12, 8);
  fill_visible(owned.canvas, 0xFF336699u);
  // Drawn first at (3, 1), one pixel right of and below the text; since 'A' is a single column,
  // shadow and text never overlap, so 8 pixels change.
  draw_text(owned.canvas, font.font, 3, 1, 0xFF000000u, "A");
  draw_text(owned.canvas, font.font, 2, 0, 0xFFFFFFFFu, "A");
  // White ink lands as 254 per channel; black ink gives 0xFF000000, every channel times 0 being 0,
  // with the canvas alpha kept.
  for (int32_t j = 0; j < 4; j++) EXPECT_EQ(pixel_at(owned.canvas, 2, j), 0xFFFEFEFEu);
  for (int32_t j = 1; j < 5; j++) EXPECT_EQ(pixel_at(owned.canvas, 3, j), 0xFF000000u);
  EXPECT_EQ(pixels_not(owned.canvas, 0xFF336699u), 8);
}

}  // namespace
