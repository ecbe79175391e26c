// A level builder for tests, benches and tools: the ten sections read once
// (a broken one stops the program, as at the game's start-up) and a grid
// block of its own. Worlds it builds borrow its block: it must outlive them,
// and it holds one level at a time.
//
//   TestLevel level(root);              // null: the game's res/ under the working directory
//   World world = level.build(rng);
//   ...
//   release_world(world);
#pragma once

#include "level/level.h"

struct TestLevel {
  LevelSections sections;
  GridBlock block;

  explicit TestLevel(const char* root = nullptr) { read_level_sections_or_stop(sections, root); }
  ~TestLevel() {
    release_grid_block(block);
    release_level_sections(sections);
  }
  TestLevel(const TestLevel&) = delete;
  TestLevel& operator=(const TestLevel&) = delete;

  World build(Rng& rng, List<PlacedSection>* placed = nullptr) { return build_world(sections, block, rng, placed); }
};
