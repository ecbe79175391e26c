// Bitmap fonts in the BMFont text format (".fnt": a keyword, then key=value
// pairs) with one page image, for the Imm renderer.
//
//   Font font;
//   Fault fault;
//   if (!load_font("res/nova.fnt", font, fault)) ...  // start-up reports the fault
//   Glyph g = font.glyphs['A'];
//
// parse_font is the GL-free half: text in, glyph table, metrics and page name out.
// Only codes 0-127 are kept; other ids are reported and land in entry 0.
// Values are kept in 16 bits (70000 becomes 4464).
#pragma once

#include "fault.h"
#include "shader.h"

#include <cstdint>
#include <string>

struct Glyph {
  int16_t x, y;           // texels of the glyph's top-left corner in the page
  int16_t width, height;  // texels
  int16_t xoffset, yoffset;
  int16_t xadvance;
};

struct Font {
  Glyph* glyphs;  // 128 entries indexed by character code; unused codes are all zero
  Texture tex;    // the page image
  int16_t lineHeight;
  int16_t base;
  int16_t scaleW;
  int16_t scaleH;
};

struct ParsedFont {
  Font font;         // glyphs allocated with malloc (the caller owns them); tex all zero
  std::string page;  // page file name; empty when there is no usable one
};

// Parses a whole .fnt text. Never fails: unknown lines and keys are skipped,
// malformed numbers read as whatever base-10 conversion gives (0 for no digits).
// A page name that is unterminated, absolute or contains a ".." part counts as no page.
ParsedFont parse_font(const char* text);

// The page path: the .fnt path's folder (up to its last '/') followed by the page name.
std::string font_page_path(const char* fntPath, const std::string& page);

// Reads and parses the file and loads its page texture. A file that cannot be
// read is Broken ("buffer", "cannot read the file PATH"); an empty one is Refused
// ("ERROR: Could not load file PATH\n"); a page image that is missing, unreadable
// or not named is Broken ("font.tex.handle", "ERROR: Could not load file PAGE").
bool load_font(const char* path, Font& font, Fault& fault);
