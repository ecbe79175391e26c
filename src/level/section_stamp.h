// A checked section turned into the grid cells and markers the layout copies.
#pragma once

#include "level/level.h"

// The three stored layers as cells (file number - 1) and the walker and
// ghost markers in scan order; the section must have passed check_section.
Stamp make_stamp(const Section& section);
