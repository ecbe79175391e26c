// The layout: a level's sections drawn at random and written into the grid block.
#include <cstdint>
#include <cstdio>
#include <string>

#include "check.h"
#include "game/ghost_fire.h"
#include "level/grid_block.h"
#include "level/level.h"
#include "level/row_writer.h"
#include "trace.h"

World build_world(const LevelSections& sections, GridBlock& block, Rng& rng, List<PlacedSection>* placedSections,
                  bool announce) {
  TraceScope scope("build_world");
  std::string reason;
  CHECK_MSG(level_sections_usable(sections, reason), "laying out a level from broken sections: %s", reason.c_str());
  if (!block.cells) block.cells = try_allocate_grid_cells();
  CHECK_MSG(block.cells != nullptr, "cannot allocate the level grid (%zu bytes)", GRID_BYTES);

  World world = {};
  TileGrid& grid = world.grid;
  grid.width = LEVEL_WIDTH;
  grid.height = SECTION_HEIGHT;
  grid.cells = block.cells;

  // The random draws first, in the order the level is scanned: section by
  // section, and within one its markers row by row, left to right.
  List<int32_t> placed = {};                       // stamp index of each section, left to right
  List<uint32_t> ghostEnds = {}, walkerEnds = {};  // each section's enemies, for the enemy index
  int32_t column = 0;
  while (column < LEVEL_END) {
    uint32_t v = uint32_t(random_unit(rng) * 16777216.0f);
    int32_t index = column == 0 ? 0 : int32_t(1 + v % 9);
    const Stamp& stamp = sections.stamps[index];
    list_add(placed, index);
    if (placedSections) list_add(*placedSections, PlacedSection{column, index});
    for (const Marker& marker : stamp.markers) {
      float x = float(column + marker.column);
      if (marker.kind == MARKER_WALKER) {
        Vec2 at = {(x + random_unit(rng)) * float(CELL_UNITS), float(marker.row) * float(CELL_UNITS)};
        list_add(world.walkers, Walker{at, at, 0, 0, false});
      } else {
        float u1 = random_unit(rng);
        float u2 = random_unit(rng);
        list_add(world.ghosts, Ghost{{(x + u1) * float(CELL_UNITS), (float(marker.row) + 0.5f) * float(CELL_UNITS)},
                                     u2 * GHOST_FIRST_TIMER_SPREAD});
      }
    }
    list_add(ghostEnds, world.ghosts.len);
    list_add(walkerEnds, world.walkers.len);
    column += stamp.width;
  }
  int32_t count = int32_t(placed.len);
  index_enemies(world, ghostEnds.data, walkerEnds.data, ghostEnds.len);
  list_free(ghostEnds);
  list_free(walkerEnds);

  // Then the grid, each row written once from front to back.
  const size_t rowValues = size_t(LEVEL_WIDTH) * 3;
  for (int32_t r = 0; r < SECTION_HEIGHT; r++) {
    RowWriter row(grid.cells + r * rowValues);
    for (int32_t index : placed) {
      const Stamp& stamp = sections.stamps[index];
      row.put(stamp.cells + size_t(r) * stamp.width * 3, size_t(stamp.width) * 3);
    }
    // Columns after the last section stay empty (-1 in all three values).
    row.fill(-1, size_t(LEVEL_WIDTH - column) * 3);
    row.finish();
  }
  list_free(placed);
  if (announce) printf("sectionCount: %d\n", count);

  world.pos = world.camera = world.origin = Vec2{80, 60};
  return world;
}
