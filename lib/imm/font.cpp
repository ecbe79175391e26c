// BMFont text-format reader: a token state machine over the whole file.
#include "font.h"

#include "check.h"
#include "fault.h"
#include "platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Section { none, common, page, glyph };

// Base-10 like strtol, then the low 16 bits, as the glyph table stores them.
int16_t to_int16(long n) { return int16_t(uint16_t(uint64_t(n) & 0xFFFF)); }

// A page name may only name a file beside the .fnt file or below it.
bool page_name_is_safe(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// The text between the first double quote of the value and the next one;
// empty when either quote is missing.
std::string quoted_page_name(const char* value) {
  const char* open = strchr(value, '"');
  if (!open) return std::string();
  const char* close = strchr(open + 1, '"');
  if (!close) return std::string();
  std::string name(open + 1, close);
  return page_name_is_safe(name) ? name : std::string();
}

int16_t* glyph_field(Glyph& g, const std::string& key) {
  if (key == "x") return &g.x;
  if (key == "y") return &g.y;
  if (key == "width") return &g.width;
  if (key == "height") return &g.height;
  if (key == "xoffset") return &g.xoffset;
  if (key == "yoffset") return &g.yoffset;
  if (key == "xadvance") return &g.xadvance;
  return nullptr;
}

int16_t* common_field(Font& f, const std::string& key) {
  if (key == "lineHeight") return &f.lineHeight;
  if (key == "base") return &f.base;
  if (key == "scaleW") return &f.scaleW;
  if (key == "scaleH") return &f.scaleH;
  return nullptr;
}

}  // namespace

ParsedFont parse_font(const char* text) {
  ParsedFont parsed;
  parsed.font = Font{};
  parsed.font.glyphs = static_cast<Glyph*>(calloc(128, sizeof(Glyph)));
  CHECK(parsed.font.glyphs);

  Section section = Section::none;
  Glyph* current = nullptr;  // no glyph until the first "id": keys before it are dropped
  const char* separators = " \t\r\n";
  const char* p = text;
  while (true) {
    p += strspn(p, separators);
    if (!*p) break;
    size_t length = strcspn(p, separators);
    std::string token(p, length);
    p += length;

    if (token == "common") {
      section = Section::common;
      continue;
    }
    if (token == "page") {
      section = Section::page;
      continue;
    }
    if (token == "char") {
      section = Section::glyph;
      continue;
    }
    if (section == Section::none) continue;
    size_t equals = token.find('=');
    if (equals == std::string::npos) {
      // Another line's keyword (info, chars, kerning): skip its pairs.
      section = Section::none;
      continue;
    }
    std::string key = token.substr(0, equals);
    const char* value = token.c_str() + equals + 1;

    if (section == Section::common) {
      if (int16_t* field = common_field(parsed.font, key)) *field = to_int16(strtol(value, nullptr, 10));
    } else if (section == Section::page) {
      if (key == "file") parsed.page = quoted_page_name(value);
    } else if (key == "id") {
      long id = strtol(value, nullptr, 10);
      if (id < 0 || id > 127) {
        // Code 0 is never drawn, so it can soak up the dropped glyph's values.
        printf("NON-ASCII CHAR IN FONT: %d\n", int(id));
        id = 0;
      }
      current = &parsed.font.glyphs[id];
    } else if (current) {
      if (int16_t* field = glyph_field(*current, key)) *field = to_int16(strtol(value, nullptr, 10));
    }
  }
  return parsed;
}

std::string font_page_path(const char* fntPath, const std::string& page) {
  const char* slash = strrchr(fntPath, '/');
  std::string folder = slash ? std::string(fntPath, slash + 1) : std::string();
  return folder + page;
}

bool load_font(const char* path, Font& font, Fault& fault) {
  int32_t length = 0;
  char* text = try_read_entire_file(path, &length);
  if (!text) return broken(fault, "buffer", std::string("cannot read the file ") + path);
  if (length == 0) {
    free(text);
    return refused(fault, std::string("ERROR: Could not load file ") + path + "\n");
  }
  ParsedFont parsed = parse_font(text);
  free(text);

  font = parsed.font;
  std::string texturePath = font_page_path(path, parsed.page);
  std::string reason;
  // A font without its page draws nothing: a broken data file.
  if (!load_texture(texturePath.c_str(), font.tex, reason)) {
    free(font.glyphs);
    font.glyphs = nullptr;
    return broken(fault, "font.tex.handle", reason);
  }
  check_gl_error("FONT_LOAD");
  return true;
}
