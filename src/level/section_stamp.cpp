// Stamping: a checked section made ready for laying out.
#include "level/section_stamp.h"

#include <cstdint>
#include <cstdlib>

#include "check.h"

// Cells are three ints per position, row by row, then column by column, then layers 0 to 2, so a
// section of width 20 takes 3 * SECTION_HEIGHT * 20 ints. Each layer is indexed with its own
// width. Layer 3 gives only the markers, in row scan order, and every other value in it is
// dropped.
Stamp make_stamp(const Section& section) {
  Stamp stamp = {};
  stamp.width = section.mapLayers[0].width;
  stamp.cells = static_cast<int32_t*>(malloc(sizeof(int32_t) * 3 * SECTION_HEIGHT * stamp.width));
  CHECK(stamp.cells != nullptr);
  int32_t* out = stamp.cells;
  for (int32_t r = 0; r < SECTION_HEIGHT; r++) {
    for (int32_t k = 0; k < stamp.width; k++) {
      for (uint32_t l = 0; l < 3; l++) {
        const MapLayer& layer = section.mapLayers[l];
        *out++ = layer.data.data[r * layer.width + k] - 1;
      }
      const MapLayer& markers = section.mapLayers[3];
      int32_t m = markers.data.data[r * markers.width + k];
      if (m == MARKER_WALKER || m == MARKER_GHOST) list_add(stamp.markers, Marker{k, r, m});
    }
  }
  return stamp;
}
