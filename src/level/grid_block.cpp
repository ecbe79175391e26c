// The grid block: allocated once, faulted in ahead of the first level, reused.
#include "level/grid_block.h"

#include "platform.h"

int32_t* try_allocate_grid_cells() { return static_cast<int32_t*>(allocate_big_block(GRID_BYTES)); }

void prepare_grid_block(GridBlock& block, const std::atomic<bool>* stop) {
  if (!block.cells) block.cells = try_allocate_grid_cells();
  if (!block.cells) return;
  // Writing every page now is what makes the later build cheap; the value is
  // overwritten by the layout.
  prefault_block(block.cells, GRID_BYTES, stop);
}

void release_grid_block(GridBlock& block) {
  free_big_block(block.cells);
  block.cells = nullptr;
}
