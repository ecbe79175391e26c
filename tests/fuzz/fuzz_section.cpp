// Fuzzes the section map reader: any bytes as a section file, with the ground
// sheet beside it so that tile sheets can load. A rejected file must come with a
// reason naming it; an accepted one that passes the builder's checks must hold
// every tile number the builder will read.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_check.h"
#include "level/level.h"

namespace {

void copy_file(const std::string& from, const std::string& to) {
  FILE* in = fopen(from.c_str(), "rb");
  FUZZ_EXPECT(in != nullptr, "cannot open %s", from.c_str());
  FILE* out = fopen(to.c_str(), "wb");
  FUZZ_EXPECT(out != nullptr, "cannot write %s", to.c_str());
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, n, out);
  fclose(in);
  fclose(out);
}

std::string prepare_folder() {
  std::string folder = fuzz_scratch_folder("section");
  copy_file(std::string(OSTREL_RES_DIR) + "/" + GROUND_SHEET_FILE, folder + "/" + GROUND_SHEET_FILE);
  return folder + "/section.json";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = prepare_folder();
  static const int32_t groundTiles = [] {
    int32_t width = 0, height = 0;
    FUZZ_EXPECT(read_image_size((std::string(OSTREL_RES_DIR) + "/" + GROUND_SHEET_FILE).c_str(), width, height),
                "cannot read the ground sheet");
    return (width / 16) * (height / 16);
  }();
  FILE* f = fopen(path.c_str(), "wb");
  FUZZ_EXPECT(f != nullptr, "cannot write %s", path.c_str());
  fwrite(data, 1, size, f);
  fclose(f);

  Section section = {};
  std::string reason;
  bool ok = load_section(section, path.c_str(), reason) && check_section(section, path.c_str(), reason);
  if (!ok) {
    FUZZ_EXPECT(reason.compare(0, path.size() + 2, path + ": ") == 0, "reason \"%s\" does not name the file",
                reason.c_str());
  } else {
    FUZZ_EXPECT(reason.empty(), "accepted with a reason \"%s\"", reason.c_str());
    FUZZ_EXPECT(section.mapLayers.len == 4, "accepted %u layers", section.mapLayers.len);
    int32_t width = section.mapLayers[0].width;
    for (uint32_t l = 0; l < 4; l++) {
      const MapLayer& layer = section.mapLayers[l];
      FUZZ_EXPECT(layer.height == SECTION_HEIGHT && layer.width == width, "layer %u shape", l);
      // The builder reads data[r * width + k] for every row and column.
      FUZZ_EXPECT(int64_t(width) * SECTION_HEIGHT <= int64_t(layer.data.len), "layer %u is short", l);
      for (int32_t i = 0; l < 3 && i < width * SECTION_HEIGHT; i++)
        FUZZ_EXPECT(layer.data[uint32_t(i)] >= 0 && layer.data[uint32_t(i)] <= groundTiles, "layer %u tile %d", l,
                    layer.data[uint32_t(i)]);
    }
  }
  for (const Tileset& tileset : section.tilesets)
    FUZZ_EXPECT(tileset.image.pixels != nullptr && tileset.tileWidth == 16, "a tile sheet without pixels");
  release_section(section);
  return 0;
}
