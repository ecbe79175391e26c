// The shape check of a read section: what the stamp and the layout rely on.
#include <cstdint>
#include <string>

#include "pixel.h"
#include "level/level.h"
#include "level/section_reader.h"

// The checks run from whole-file shape down to single tile numbers, and each failure returns at
// once. So the reason names only the first problem met.
bool check_section(const Section& section, const char* path, std::string& reason) {
  if (section.mapLayers.len != 4) {
    reason = format_text("%s: %u tile layers, want 4 (sections[i].mapLayers.size() == 4)", path, section.mapLayers.len);
    return false;
  }
  for (uint32_t l = 0; l < 4; l++) {
    if (section.mapLayers[l].height != SECTION_HEIGHT) {
      reason = format_text("%s: layer %u is %d rows high, want 50 (sections[i].mapLayers[%u].height == 50)", path, l,
                           section.mapLayers[l].height, l);
      return false;
    }
  }
  // The limit of 501 keeps every section inside the grid: the last one starts at column 99499 at
  // most, and 99499 + 501 = 100000.
  int32_t width = section.mapLayers[0].width;
  if (width < 1 || width > SECTION_MAX_WIDTH) {
    reason = format_text("%s: layer 0 is %d columns wide, want 1 to %d", path, width, SECTION_MAX_WIDTH);
    return false;
  }
  // Layers 0-2 are drawn with the ground sheet beside the map file, so they
  // may use as many tiles as that sheet really holds.
  std::string sheetPath = folder_of(path) + GROUND_SHEET_FILE;
  int32_t sheetWidth = 0, sheetHeight = 0;
  if (!read_image_size(sheetPath.c_str(), sheetWidth, sheetHeight)) {
    reason = format_text("%s: the ground sheet %s is not a readable image", path, sheetPath.c_str());
    return false;
  }
  // Partial tiles at the sheet's edges are dropped. A 128 x 72 sheet gives 8 x 4 = 32 tiles, so
  // numbers 0 to 32 are accepted.
  const int32_t groundTiles = (sheetWidth / 16) * (sheetHeight / 16);
  for (uint32_t l = 0; l < 4; l++) {
    const MapLayer& layer = section.mapLayers[l];
    if (layer.width != width) {
      reason = format_text("%s: layer %u is %d columns wide, layer 0 is %d", path, l, layer.width, width);
      return false;
    }
    // Only the length is required here. Any numbers past width x 50 are neither checked below nor
    // placed in the grid.
    if (int64_t(layer.data.len) < int64_t(width) * SECTION_HEIGHT) {
      reason = format_text("%s: layer %u holds %u tile numbers, want %d x 50 = %d", path, l, layer.data.len, width,
                           width * SECTION_HEIGHT);
      return false;
    }
    if (l == 3) continue;  // markers are compared, never drawn
    // The reported position comes from i: with width 200, i = 450 is row 2, column 50.
    for (int32_t i = 0; i < width * SECTION_HEIGHT; i++) {
      int32_t number = layer.data.data[i];
      if (number < 0 || number > groundTiles) {
        reason = format_text("%s: layer %u row %d column %d holds tile number %d, the ground sheet has 1 to %d", path,
                             l, i / width, i % width, number, groundTiles);
        return false;
      }
    }
  }
  return true;
}
