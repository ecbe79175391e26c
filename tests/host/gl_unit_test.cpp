// GL-free parts of the presentation and the Imm font: the BMFont parser and
// the aspect-fit arithmetic of the canvas blit.
#include "font.h"
#include "host/present_gl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Parsed {
  ParsedFont p;
  explicit Parsed(const char* text) : p(parse_font(text)) {}
  ~Parsed() { free(p.font.glyphs); }
  const Glyph& operator[](int code) const { return p.font.glyphs[code]; }
};

void expect_glyph(const Glyph& g, Glyph want) {
  EXPECT_EQ(g.x, want.x);
  EXPECT_EQ(g.y, want.y);
  EXPECT_EQ(g.width, want.width);
  EXPECT_EQ(g.height, want.height);
  EXPECT_EQ(g.xoffset, want.xoffset);
  EXPECT_EQ(g.yoffset, want.yoffset);
  EXPECT_EQ(g.xadvance, want.xadvance);
}

const char* const TINY_FONT =
    "common lineHeight=18 base=14 scaleW=256 scaleH=128 pages=1 packed=0\n"
    "page id=0 file=\"tiny_0.png\"\n"
    "chars count=2\n"
    "char id=65 x=10 y=20 width=8 height=9 xoffset=1 yoffset=2 xadvance=9 page=0 chnl=15\r\n"
    "char\tid=66\tx=-3 y=4 width=7 height=9 xoffset=-1 yoffset=-2 xadvance=8\n";

}  // namespace

TEST(FontParse, CharLinesFillTheirEntriesAndNothingElse) {
  Parsed f(TINY_FONT);
  expect_glyph(f[65], Glyph{10, 20, 8, 9, 1, 2, 9});
  expect_glyph(f[66], Glyph{-3, 4, 7, 9, -1, -2, 8});  // negative values, tabs and CR as separators
  for (int code = 0; code < 128; code++) {
    if (code == 65 || code == 66) continue;
    expect_glyph(f[code], Glyph{});
  }
  EXPECT_EQ(f.p.font.lineHeight, 18);
  EXPECT_EQ(f.p.font.base, 14);
  EXPECT_EQ(f.p.font.scaleW, 256);
  EXPECT_EQ(f.p.font.scaleH, 128);
  EXPECT_EQ(f.p.page, "tiny_0.png");
  EXPECT_EQ(f.p.font.tex.handle, 0u);
}

TEST(FontParse, IdOutsideAsciiIsReportedAndItsValuesLandInEntryZero) {
  testing::internal::CaptureStdout();
  Parsed f("char id=300 x=5 y=6\nchar id=-1 width=3\nchar id=65 x=7\n");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "NON-ASCII CHAR IN FONT: 300\nNON-ASCII CHAR IN FONT: -1\n");
  expect_glyph(f[0], Glyph{5, 6, 3, 0, 0, 0, 0});
  expect_glyph(f[65], Glyph{7, 0, 0, 0, 0, 0, 0});
  expect_glyph(f[300 % 128], Glyph{});  // no wrap-around into another entry
}

TEST(FontParse, ValuesAreKeptInSixteenBits) {
  Parsed f("common lineHeight=70000 base=-5 scaleW=65535 scaleH=abc\nchar id=65 xadvance=65536 x=32768\n");
  EXPECT_EQ(f.p.font.lineHeight, 4464);
  EXPECT_EQ(f.p.font.base, -5);
  EXPECT_EQ(f.p.font.scaleW, -1);
  EXPECT_EQ(f.p.font.scaleH, 0);  // no digits
  EXPECT_EQ(f[65].xadvance, 0);
  EXPECT_EQ(f[65].x, -32768);
}

TEST(FontParse, KeysAreCaseSensitive) {
  Parsed f("common LineHeight=30 lineheight=31 Base=4\nchar id=65 X=3 Width=4 xAdvance=5\n");
  EXPECT_EQ(f.p.font.lineHeight, 0);
  EXPECT_EQ(f.p.font.base, 0);
  expect_glyph(f[65], Glyph{});
}

TEST(FontParse, OtherLinesChangeNothing) {
  // An info line with a quoted two-word face, and pairs of other lines that
  // share key names with the common and char lines, placed right after them.
  std::string noisy = std::string("info face=\"Nova Square\" size=32 lineHeight=99 x=99\n") + TINY_FONT +
                      "info face=\"Nova Square\" lineHeight=77 width=77 x=77\n"
                      "kerning first=65 second=66 amount=-1 x=55\n";
  Parsed plain(TINY_FONT);
  Parsed f(noisy.c_str());
  EXPECT_EQ(memcmp(f.p.font.glyphs, plain.p.font.glyphs, 128 * sizeof(Glyph)), 0);
  EXPECT_EQ(f.p.font.lineHeight, plain.p.font.lineHeight);
  EXPECT_EQ(f.p.page, plain.p.page);
}

TEST(FontParse, GlyphKeysBeforeTheFirstIdAreDropped) {
  Parsed f("char x=5 width=6 id=65 y=7\n");
  expect_glyph(f[0], Glyph{});
  expect_glyph(f[65], Glyph{0, 7, 0, 0, 0, 0, 0});
}

TEST(FontParse, PageNames) {
  struct Case {
    const char* text;
    const char* page;
  } cases[] = {
      {"page id=0 file=\"nova_0.png\"", "nova_0.png"},
      {"page file=\"a.png\" id=0\npage id=1 file=\"b.png\"", "b.png"},  // the last page line wins
      {"page id=0 file=\"nova_0.png", ""},                              // no closing quote
      {"page id=0 file=nova_0.png", ""},                                // no quotes at all
      {"page id=0 file=\"my page.png\"", ""},                           // split at the space: unterminated
      {"page id=0 file=\"/etc/passwd\"", ""},                           // absolute
      {"page id=0 file=\"../secret.png\"", ""},                         // leaves the font's folder
      {"page id=0 file=\"pages/../../secret.png\"", ""},
      {"page id=0 file=\"pages/..\"", ""},
      {"page id=0 file=\"pages/nova_0.png\"", "pages/nova_0.png"},  // a subfolder is fine
      {"page id=0 file=\"a..b.png\"", "a..b.png"},                  // dots inside a name are fine
      {"common lineHeight=1", ""},
  };
  for (const Case& c : cases) {
    Parsed f(c.text);
    EXPECT_EQ(f.p.page, c.page) << c.text;
  }
}

TEST(FontParse, PagePathIsRelativeToTheFontFolder) {
  EXPECT_EQ(font_page_path("res/nova.fnt", "nova_0.png"), "res/nova_0.png");
  EXPECT_EQ(font_page_path("a/b/c.fnt", "p.png"), "a/b/p.png");
  EXPECT_EQ(font_page_path("nova.fnt", "nova_0.png"), "nova_0.png");
}

TEST(BlitQuad, AspectFitAndTextureCoordinates) {
  struct Case {
    int dw, dh;
    float ax, ay, scale;
  } cases[] = {
      {1280, 720, 1.0f, 1.0f, 2.0f},        {1920, 1200, 1.0f, 0.9f, 3.0f},  // 16:10: bars above and below
      {1000, 1000, 1.0f, 0.5625f, 1.5625f}, {2000, 720, 0.64f, 1.0f, 2.0f},  // wide: bars left and right
      {640, 360, 1.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dw << "x" << c.dh);
    BlitQuad q = blit_quad(c.dw, c.dh, 640, 360, 16);
    EXPECT_FLOAT_EQ(q.ax, c.ax);
    EXPECT_FLOAT_EQ(q.ay, c.ay);
    EXPECT_FLOAT_EQ(q.scale, c.scale);
    EXPECT_FLOAT_EQ(q.u0, 16.0f / 672.0f - 0.5f / float(c.dw));
    EXPECT_FLOAT_EQ(q.v0, 16.0f / 392.0f - 0.5f / float(c.dh));
    // The span is exactly the visible area's, so canvas pixels keep one size.
    EXPECT_NEAR(q.u1 - q.u0, 640.0f / 672.0f, 1e-6);
    EXPECT_NEAR(q.v1 - q.v0, 360.0f / 392.0f, 1e-6);
  }
}
