// Fuzzes the BMFont text reader (the part without GL): any bytes as a .fnt file.
// Besides the sanitizers' checks, the page name it keeps must be a plain
// relative name taken from the text, and the page path must sit in the font's folder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "font.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The game reads the file as text ending in a zero byte.
  std::string text(reinterpret_cast<const char*>(data), size);
  ParsedFont parsed = parse_font(text.c_str());
  FUZZ_EXPECT(parsed.font.glyphs != nullptr, "no glyph table");
  FUZZ_EXPECT(parsed.font.tex.handle == 0, "a texture without GL");

  const std::string& page = parsed.page;
  if (!page.empty()) {
    FUZZ_EXPECT(page[0] != '/' && page[0] != '\\', "absolute page \"%s\"", page.c_str());
    FUZZ_EXPECT(page.find('"') == std::string::npos, "quote in page \"%s\"", page.c_str());
    FUZZ_EXPECT(strstr(text.c_str(), page.c_str()) != nullptr, "page \"%s\" is not in the text", page.c_str());
    std::string parts = "/" + page + "/";
    for (const char* up : {"/../", "\\..\\", "/..\\", "\\../"})
      FUZZ_EXPECT(parts.find(up) == std::string::npos, "page \"%s\" leaves the folder", page.c_str());
    FUZZ_EXPECT(font_page_path("res/nova.fnt", page) == "res/" + page, "page path for \"%s\"", page.c_str());
  }
  free(parsed.font.glyphs);
  return 0;
}
