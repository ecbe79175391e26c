// World basics: ground contact on cell boundaries, the generator, List growth and removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "list.h"
#include "game/rng.h"
#include "game/world.h"

namespace {

// A w x h grid with the given cells solid (layer 2 = tile 0); the rest -1.
struct SmallGrid {
  std::vector<int32_t> cells;
  TileGrid grid;
  SmallGrid(int32_t w, int32_t h, std::vector<std::pair<int, int>> solid) : cells(size_t(w) * h * 3, -1) {
    for (auto [c, r] : solid) cells[(size_t(r) * w + c) * 3 + 2] = 0;
    grid = {cells.data(), w, h};
  }
};

struct BoxCase {
  const char* name;
  float minX, minY, sizeX, sizeY;
  bool hits;
};

TEST(BoxHitsGround, CellBoundariesAndGridEdges) {
  // 4 x 3 cells; solid (1, 1) covers x [2, 4), y [2, 4); solid (0, 0) and (3, 2) sit in corners.
  SmallGrid g(4, 3, {{1, 1}, {0, 0}, {3, 2}});
  const BoxCase cases[] = {
      {"player bottom exactly on the row top", 2.6f, 0.2f, 0.8f, 1.8f, false},
      {"player bottom just into the row", 2.6f, 0.25f, 0.8f, 1.8f, true},
      {"right edge exactly on the cell's left side", 1.2f, 2.5f, 0.8f, 1.0f, false},
      {"right edge just past the cell's left side", 1.25f, 2.5f, 0.8f, 1.0f, true},
      {"left edge exactly on the cell's right side", 4.0f, 2.5f, 0.8f, 1.0f, false},
      {"left edge just inside the cell", 3.9f, 2.5f, 0.8f, 1.0f, true},
      {"top edge exactly on the cell's bottom", 2.5f, 4.0f, 0.8f, 1.0f, false},
      {"above and left of the level, reaching into cell (0, 0)", -5.0f, -5.0f, 5.5f, 5.5f, true},
      {"above and left of the level, ending on its edge", -5.0f, -5.0f, 5.0f, 5.0f, false},
      {"wholly left of the level", -10.0f, 2.5f, 3.0f, 1.0f, false},
      {"wholly above the level", 2.5f, -10.0f, 1.0f, 3.0f, false},
      {"past the right and bottom ends, overlapping the last cell", 7.5f, 5.5f, 10.0f, 10.0f, true},
      {"wholly past the right end", 8.0f, 0.0f, 3.0f, 6.0f, false},
      {"wholly below the bottom", 0.0f, 6.0f, 8.0f, 3.0f, false},
      {"spanning the whole level", -100.0f, -100.0f, 300.0f, 300.0f, true},
      {"far beyond the int range", 1e30f, 1e30f, 1.0f, 1.0f, false},
      {"not a number", NAN, 2.5f, 1.0f, 1.0f, false},
  };
  for (const BoxCase& c : cases) EXPECT_EQ(box_hits_ground(g.grid, c.minX, c.minY, c.sizeX, c.sizeY), c.hits) << c.name;
}

// The plain form of the test, kept as the reference: clamp, floor and ceiling
// on every bound.
bool reference_box_hits_ground(const TileGrid& grid, float minX, float minY, float sizeX, float sizeY) {
  auto cell = [](float v) { return std::max(-1e6f, std::min(v, 1e7f)); };
  const float cellsPerUnit = 1.0f / float(CELL_UNITS);
  if (!(minX == minX && minY == minY && sizeX == sizeX && sizeY == sizeY)) return false;
  int c0 = std::max(int(std::floor(cell(minX * cellsPerUnit))), 0);
  int r0 = std::max(int(std::floor(cell(minY * cellsPerUnit))), 0);
  int c1 = std::min(int(std::ceil(cell((minX + sizeX) * cellsPerUnit))), grid.width);
  int r1 = std::min(int(std::ceil(cell((minY + sizeY) * cellsPerUnit))), grid.height);
  for (int r = r0; r < r1; r++)
    for (int c = c0; c < c1; c++)
      if (grid.cells[(size_t(r) * grid.width + c) * 3 + 2] >= 0) return true;
  return false;
}

TEST(BoxHitsGround, AgreesWithThePlainFloorAndCeilingEverywhere) {
  // Solid cells along every edge and corner of the grid and a few inside.
  std::vector<std::pair<int, int>> solid;
  Rng rng = {99};
  for (int i = 0; i < 60; i++) solid.push_back({int(random_step(rng) % 40), int(random_step(rng) % 25)});
  for (int c = 0; c < 40; c += 13) solid.push_back({c, 0}), solid.push_back({c, 24});
  solid.push_back({39, 12});
  SmallGrid g(40, 25, solid);
  // Starts and sizes on and beside cell boundaries, beyond the grid's edges
  // and beyond the clamps, infinite, and not a number.
  std::vector<float> starts = {-1e9f, -2e6f, -1e6f, -3, -2, -0.5f, -0.0f, 0, 1e-30f, 0.5f, 1.99f, 2, 2.01f, 3,
                               47.9f, 48, 49.99f, 50, 50.01f, 79.9f, 80, 80.1f, 1e7f, 2e7f, 3e8f, INFINITY,
                               -INFINITY, NAN};
  std::vector<float> sizes = {0, 1e-30f, 0.5f, 0.8f, 1, 1.8f, 2, 3.99f, 4, 1e8f, INFINITY, -1, -INFINITY, NAN};
  int32_t hits = 0, misses = 0;
  auto check = [&](float x, float y, float w, float h) {
    bool want = reference_box_hits_ground(g.grid, x, y, w, h);
    ASSERT_EQ(box_hits_ground(g.grid, x, y, w, h), want) << x << " " << y << " " << w << " " << h;
    (want ? hits : misses)++;
  };
  for (float x : starts)
    for (float y : starts)
      for (float w : sizes) check(x, y, w, 1.8f), check(x, y, 0.8f, w);
  for (int i = 0; i < 200000; i++) {
    float x = -6 + 92 * random_unit(rng), y = -6 + 62 * random_unit(rng);
    float w = 6 * random_unit(rng), h = 6 * random_unit(rng);
    if (i % 4 == 0) x = std::round(x), w = std::round(w * 2) / 2;  // whole units: on cell boundaries
    check(x, y, w, h);
  }
  EXPECT_GT(hits, 1000);
  EXPECT_GT(misses, 1000);
}

TEST(BoxHitsGround, OnlyLayerTwoIsGround) {
  SmallGrid g(2, 2, {});
  g.cells[0] = 5;  // layer 0 of cell (0, 0): background, not ground
  g.cells[1] = 7;  // layer 1: decoration
  EXPECT_FALSE(box_hits_ground(g.grid, 0, 0, 4, 4));
  g.cells[2] = 0;  // tile 0 is solid rock
  EXPECT_TRUE(box_hits_ground(g.grid, 0, 0, 4, 4));
}

TEST(Random, KnownValues) {
  Rng zero = {0};
  EXPECT_EQ(random_step(zero), 1u);
  zero = {0};
  EXPECT_EQ(random_unit(zero), 1.0f / 16777216.0f);
  // Worked out with 64-bit arithmetic: s = (s * 3678575133 + 1) mod 2^32 from 12345.
  Rng rng = {12345};
  EXPECT_EQ(random_step(rng), 1320796278u);
  EXPECT_EQ(random_step(rng), 960350559u);
  EXPECT_EQ(random_step(rng), 3600872900u);
  EXPECT_EQ(rng.state, 3600872900u);
}

TEST(Random, TwoGeneratorsSteppedInTurnKeepTheirOwnSequences) {
  Rng a = {12345}, b = {0};
  EXPECT_EQ(random_step(a), 1320796278u);
  EXPECT_EQ(random_step(b), 1u);
  Rng copy = a;  // a copy goes on from where it was taken and leaves the original alone
  EXPECT_EQ(random_step(copy), 960350559u);
  EXPECT_EQ(random_step(a), 960350559u);
  EXPECT_EQ(random_step(b), 3678575134u);
  EXPECT_EQ(random_step(a), 3600872900u);
}

TEST(Random, UnitStaysBelowOneAndBitZeroAlternates) {
  // From this seed the next state has all low 24 bits set: the largest unit.
  Rng rng = {1707926};
  float top = random_unit(rng);
  EXPECT_LT(top, 1.0f);
  EXPECT_EQ(top, 16777215.0f / 16777216.0f);
  uint32_t previous = random_step(rng);
  for (int i = 0; i < 64; i++) {
    uint32_t next = random_step(rng);
    ASSERT_NE(next & 1, previous & 1) << "step " << i;
    previous = next;
  }
}

TEST(ListTest, GrowsToOneThreeSevenFifteen) {
  List<int> list = {};
  std::vector<uint32_t> caps;
  for (int i = 0; i < 9; i++) {
    list_add(list, i * 10);
    caps.push_back(list.cap);
  }
  EXPECT_EQ(caps, (std::vector<uint32_t>{1, 3, 3, 7, 7, 7, 7, 15, 15}));
  for (uint32_t i = 0; i < list.len; i++) EXPECT_EQ(list[i], int(i) * 10);
  list_free(list);
  EXPECT_EQ(list.data, nullptr);
  EXPECT_EQ(list.len, 0u);
  EXPECT_EQ(list.cap, 0u);
}

TEST(ListTest, RemoveMovesTheLastIntoTheGap) {
  List<int> list = {};
  for (int i = 0; i < 5; i++) list_add(list, i);
  list_remove(list, 1);
  EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{0, 4, 2, 3}));
  list_remove(list, 3);  // the last one: nothing moves
  EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{0, 4, 2}));
  list_free(list);
}

TEST(ListDeathTest, IndexAndRemoveAreChecked) {
  List<int> list = {};
  list_add(list, 1);
  EXPECT_EXIT(list[1], testing::ExitedWithCode(3), "index < len");
  EXPECT_EXIT(list_remove(list, 1), testing::ExitedWithCode(3), "index < .*len");
  list_free(list);
}

TEST(ReleaseWorld, FreesTheListsAndLeavesTheBorrowedGrid) {
  int32_t cells[3] = {-1, -1, 0};
  World world = {};
  world.grid.cells = cells;
  world.grid.width = 1;
  world.grid.height = 1;
  list_add(world.ghosts, Ghost{{1, 2}, 0.5f});
  list_add(world.bullets, Bullet{{1, 2}, {3, 4}});
  world.pos = {3, 4};
  release_world(world);
  EXPECT_EQ(world.grid.cells, nullptr);
  EXPECT_EQ(cells[2], 0) << "the grid belongs to its builder";
  EXPECT_EQ(world.ghosts.data, nullptr);
  EXPECT_EQ(world.bullets.len, 0u);
  EXPECT_EQ(world.pos.x, 0.0f);
}

}  // namespace
