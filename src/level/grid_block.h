// The grid block's size and allocation, shared by grid_block.cpp and the layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "level/level.h"

const size_t GRID_VALUES = size_t(LEVEL_WIDTH) * SECTION_HEIGHT * 3;
const size_t GRID_BYTES = sizeof(int32_t) * GRID_VALUES;

// The block's memory, in huge pages where the system offers them (most of a
// first build is spent faulting in these 60 MB); null when there is no
// memory. Freed by release_grid_block.
int32_t* try_allocate_grid_cells();
