// Section reader, world builder and the shipped section maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include "level/level.h"
#include "level/level_prep.h"
#include "death_pattern.h"
#include "scratch.h"
#include "test_level.h"

namespace {

using nlohmann::json;

// Folder of the hand-written map fixtures such as layers.json and no_tilesets.json, taken from the
// LEVEL_FIXTURES macro.
const std::string FIXTURES = LEVEL_FIXTURES;

// Writes the bytes exactly as given, with no newline translation. On an open failure the ASSERT_NE
// returns from this helper only, so the calling test carries on and fails later on the missing
// file.
void write_text(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// A fresh folder with a res/ inside that holds only the game's ground sheet;
// removed with its contents at the end.
struct TempRoot {
  // Declared before `path` so that it is constructed first: `path` copies `folder.path` in its
  // initializer, and swapping the two declarations would read an unbuilt member.
  ScratchFolder folder{"level"};
  std::string path = folder.path;
  TempRoot() {
    // The game's ground sheet is copied from the working folder's res/, so these tests must run
    // where res/ is; the sheet decides the highest tile number that check_section accepts.
    std::filesystem::create_directory(path + "/res");
    std::filesystem::copy_file(std::string("res/") + GROUND_SHEET_FILE, res(GROUND_SHEET_FILE));
  }
  // Every fixture file goes under root/res/, and the reasons the reader gives start with this full
  // path.
  std::string res(const std::string& file) const { return path + "/res/" + file; }
};

// ---- load_section ----

TEST(SectionPath, FormatsTheNumber) {
  // Covers a single digit, two digits and a negative number: the name is the plain decimal number,
  // with no padding. The returned string is the caller's to free.
  for (int n : {0, 7, 10, -3}) {
    char* path = section_path(n);
    EXPECT_EQ(std::string(path), "res/section" + std::to_string(n) + ".json");
    free(path);
  }
}

// layers.json holds tile layers, an object layer, a group and a tileset whose sheet lies beside
// the map, so one load exercises every kind of entry the reader takes.
TEST(LoadSection, ReadsTileLayersObjectPointsAndTilesets) {
  Section section = {};
  std::string reason;
  ASSERT_TRUE(load_section(section, (FIXTURES + "/layers.json").c_str(), reason)) << reason;
  // Only tile layers count here; the object layer's points are kept apart in objectPoints.
  ASSERT_EQ(section.mapLayers.len, 4u);  // non-objects and the group are skipped
  const MapLayer& first = section.mapLayers[0];
  EXPECT_EQ(std::vector<int32_t>(first.data.begin(), first.data.end()), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(first.height, 2);
  EXPECT_EQ(first.width, 3);
  EXPECT_EQ(section.mapLayers[1].x, 4);
  EXPECT_EQ(section.mapLayers[1].y, -2);
  // load_section does no size check: a layer whose data is shorter than width × height comes back
  // with its data left as it is.
  EXPECT_EQ(section.mapLayers[2].data.len, 0u);  // shorter than width x height: kept as it is
  EXPECT_EQ(section.mapLayers[3].data.len, 3u);
  // No properties; "impassable" true; only "Impassable"; two of them, the last false.
  const bool impassable[] = {false, true, false, false};
  // Only an exact "impassable" name turns the flag on, and when it appears twice the last value
  // wins.
  for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(section.mapLayers[i].impassable, impassable[i]) << "layer " << i;
  // Only the object layer's points: the layer with both keys is a tile layer.
  ASSERT_EQ(section.objectPoints.len, 2u);
  EXPECT_EQ(section.objectPoints[0].x, 1.5f);
  EXPECT_EQ(section.objectPoints[0].y, 2.0f);
  EXPECT_EQ(section.objectPoints[1].x, -3.0f);
  EXPECT_EQ(section.objectPoints[1].y, 4.25f);
  // The sheet is found beside the map file and cut into 16 x 16 tiles.
  ASSERT_EQ(section.tilesets.len, 1u);
  EXPECT_EQ(section.tilesets[0].columns, 2);
  EXPECT_EQ(section.tilesets[0].rows, 1);
  EXPECT_EQ(section.tilesets[0].tileWidth, 16);
  EXPECT_EQ(section.tilesets[0].image.width, 32);
  // release_section frees the three arrays and leaves their data pointers null, so a second
  // release or a stale read shows up as null.
  release_section(section);
  EXPECT_EQ(section.mapLayers.data, nullptr);
  EXPECT_EQ(section.tilesets.data, nullptr);
  EXPECT_EQ(section.objectPoints.data, nullptr);
}

// A map with no tilesets key still loads: the tileset list is simply empty.
TEST(LoadSection, NoTilesetsIsNoError) {
  Section section = {};
  std::string reason;
  ASSERT_TRUE(load_section(section, (FIXTURES + "/no_tilesets.json").c_str(), reason)) << reason;
  EXPECT_EQ(section.mapLayers.len, 1u);
  EXPECT_EQ(section.tilesets.len, 0u);
  release_section(section);
}

// A missing file is reported twice: a fixed line on standard output and the path with the fault in
// `reason`, with the section left empty.
TEST(LoadSection, MissingFileSaysSoOnStdout) {
  Section section = {};
  std::string reason;
  testing::internal::CaptureStdout();
  bool ok = load_section(section, "/nonexistent/section4.json", reason);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not read mapfile\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(reason, "/nonexistent/section4.json: cannot be opened");
  EXPECT_EQ(section.mapLayers.len, 0u);
}

// One reader case: the map text written to case.json and a part of the expected reason, or nullptr
// when the map must load.
struct ReaderCase {
  const char* name;
  const char* text;
  const char* reason;  // nullptr: the file is accepted
};

// Each case is a small map written to the same file; failures must name both the file and the
// fault, and passes must load cleanly.
TEST(LoadSection, AcceptsOrNamesTheFault) {
  // The layer is left open on purpose: with_layer appends the extra keys, then "}" closes the
  // layer, "]" the layers array and "}" the root.
  const char* layer = R"({"data": [1, 2], "height": 50, "width": 2, "x": 0, "y": 0)";
  auto with_layer = [&](const std::string& extra) { return std::string(R"({"layers": [)") + layer + extra + "}]}"; };
  std::string withProps1 = with_layer(R"(, "properties": [{"name": 5, "value": true}])");
  std::string withProps2 = with_layer(R"(, "properties": [{"name": "impassable", "value": "yes"}])");
  std::string withProps3 = with_layer(R"(, "properties": [{"name": "impassable"}])");
  std::string withProps4 = with_layer(R"(, "properties": [{"name": "Impassable", "value": "yes"}])");
  // "A case-different name" passes because only the exact name "impassable" has its value checked.
  // The flipped tile 2147483649 is one over the int32 maximum 2147483647, and -2147483649 one
  // under the minimum, so both fail as non-32-bit integers.
  const ReaderCase cases[] = {
      {"text after the first value is ignored", R"({"layers": []} trailing words)", nullptr},
      {"an empty object", "{}", nullptr},
      {"a case-different name with any value", withProps4.c_str(), nullptr},
      {"cut short", R"({"layers": [)", "not valid JSON"},
      {"comments", R"(/* a note */ {"layers": []})", "not valid JSON"},
      {"empty file", "", "not valid JSON"},
      {"root is an array", "[]", "the root is not an object"},
      {"layers is an object", R"({"layers": {}})", "layers is not an array"},
      {"tilesets is a string", R"({"tilesets": "x"})", "tilesets is not an array"},
      {"height missing", R"({"layers": [{"data": [], "width": 1, "x": 0, "y": 0}]})", "layers[0].height is missing"},
      {"width a float", R"({"layers": [{"data": [], "height": 50, "width": 1.5, "x": 0, "y": 0}]})",
       "layers[0].width is not a 32-bit integer"},
      {"y a string", R"({"layers": [5, {"data": [], "height": 50, "width": 1, "x": 0, "y": "0"}]})",
       "layers[1].y is not a 32-bit integer"},
      {"data not an array", R"({"layers": [{"data": 3, "height": 50, "width": 1, "x": 0, "y": 0}]})",
       "layers[0].data is not an array"},
      {"data holds a string", R"({"layers": [{"data": [1, "2"], "height": 50, "width": 1, "x": 0, "y": 0}]})",
       "layers[0].data[1] is not a 32-bit integer"},
      {"data holds a flipped tile", R"({"layers": [{"data": [2147483649], "height": 50, "width": 1, "x": 0, "y": 0}]})",
       "layers[0].data[0] is not a 32-bit integer"},
      {"data holds a list", R"({"layers": [{"data": [1, [2], 3.5], "height": 50, "width": 1, "x": 0, "y": 0}]})",
       "layers[0].data[1] is not a 32-bit integer"},
      {"data below int32", R"({"layers": [{"data": [0, 1, -2147483649], "height": 50, "width": 1, "x": 0, "y": 0}]})",
       "layers[0].data[2] is not a 32-bit integer"},
      {"data outside a layer is left alone", R"({"data": [1, "x"], "layers": [{"objects": [], "data2": ["y"]}]})",
       nullptr},
      {"property name not a string", withProps1.c_str(), "layers[0].properties[0].name is not a string"},
      {"impassable not a boolean", withProps2.c_str(), "layers[0].properties[0].value is not a boolean"},
      {"impassable without value", withProps3.c_str(), "layers[0].properties[0].value is missing"},
      {"object without y", R"({"layers": [{"objects": [{"x": 1}]}]})", "layers[0].objects[0].y is missing"},
      {"object x a string", R"({"layers": [{"objects": [{"x": "1", "y": 2}]}]})",
       "layers[0].objects[0].x is not a number"},
      {"tileset without image", R"({"tilesets": [{"firstgid": 1}]})", "tilesets[0].image is missing"},
      {"image climbs out", R"({"tilesets": [{"image": "../sheet.png"}]})",
       "is not a file name inside the map's folder"},
      {"image climbs out midway", R"({"tilesets": [{"image": "a/../../sheet.png"}]})", "is not a file name inside"},
      {"image absolute", R"({"tilesets": [{"image": "/etc/hostname"}]})", "is not a file name inside"},
      {"image with a drive", R"({"tilesets": [{"image": "C:\\x.png"}]})", "is not a file name inside"},
      {"image missing", R"({"tilesets": [{"image": "nothere.png"}]})", "cannot be opened"},
      {"image that is no picture", R"({"tilesets": [{"image": "case.json"}]})",
       "/res/case.json\" is not a readable image"},
  };
  // All cases share root/res/case.json; the "no picture" case names case.json itself as the sheet,
  // so the image file exists but cannot be decoded, while "nothere.png" is absent.
  TempRoot root;
  std::string path = root.res("case.json");
  for (const ReaderCase& c : cases) {
    write_text(path, c.text);
    Section section = {};
    std::string reason;
    bool ok = load_section(section, path.c_str(), reason);
    if (!c.reason) {
      EXPECT_TRUE(ok) << c.name << ": " << reason;
    } else {
      EXPECT_FALSE(ok) << c.name;
      // The reason must hold the path followed by ": " and the expected fault text; find rather
      // than equality lets a case give only part of the message.
      EXPECT_NE(reason.find(path + ": "), std::string::npos) << c.name << ": " << reason;
      EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }
    // Released on failure too, since a failed load can leave parts of the section filled.
    release_section(section);
  }
}

// ---- fixture section sets for build_world ----

struct FixtureMarker {
  // A marker cell: column and row within the section, and the number written into layer 3 (7 gives
  // a walker, 3 a ghost, other numbers nothing).
  int column, row, number;
};

// A fixture section: its column count (every layer is 50 rows high) and its markers.
struct FixtureSection {
  int width;
  std::vector<FixtureMarker> markers;
};

// A valid section: layer 0 holds n + 1 everywhere (stored as n), layer 1 the
// column within the section, layer 2 closed rows 0 and 49, layer 3 the markers.
json section_doc(int n, const FixtureSection& s) {
  // Layers are built in order 0 to 3; the builder reads layer 3 as markers and layers 0 to 2 as
  // tiles.
  json layers = json::array();
  for (int l = 0; l < 4; l++) {
    // Row-major data, 50 rows of `width` values: row r, column k sits at r × width + k.
    std::vector<int> data(size_t(s.width) * 50, 0);
    for (int r = 0; r < 50; r++)
      for (int k = 0; k < s.width; k++) {
        int& v = data[size_t(r) * s.width + k];
        // Tile n + 1 comes back from the builder as n, so layer 0 tells which section a grid
        // column came from.
        if (l == 0) v = n + 1;
        // Wraps at 64 to stay inside the ground sheet's 1 to 64; column 70 writes 7 and the grid
        // then holds 6.
        if (l == 1) v = k % 64 + 1;
        // Tile 2 closes the top and bottom rows; 0 is empty and comes back as -1 in the grid.
        if (l == 2) v = (r == 0 || r == 49) ? 2 : 0;
      }
    if (l == 3)
      for (const FixtureMarker& m : s.markers) data[size_t(m.row) * s.width + m.column] = m.number;
    layers.push_back({{"data", data}, {"height", 50}, {"width", s.width}, {"x", 0}, {"y", 0}});
  }
  return {{"layers", layers}};
}

// Writes section0.json to section9.json from the first ten entries, so `sections` must hold at
// least ten.
void write_sections(const TempRoot& root, const std::vector<FixtureSection>& sections) {
  for (int n = 0; n < 10; n++)
    write_text(root.res("section" + std::to_string(n) + ".json"), section_doc(n, sections[n]).dump());
}

// The generator as a plain 64-bit formula, apart from the game's own.
struct Reference {
  uint64_t state;
  float unit() {
    // Both factors are below 2^32, so the product fits in 64 bits and the modulo gives the exact
    // 32-bit wraparound.
    state = (state * 3678575133ull + 1) % 4294967296ull;
    // The low 24 bits convert to float exactly, so unit() lies in [0, 1) in steps of 2^-24.
    return float(state & 0xFFFFFF) / 16777216.0f;
  }
};

// Sections 1 to 9 are 101 to 189 columns wide (90 + 11n), section 0 is 48, so the level is made of
// many sections of different widths.
std::vector<FixtureSection> varied_sections() {
  std::vector<FixtureSection> s(10);
  // Walker at column 5 row 10, ghost at column 7 row 20, and a marker 5 that must place nothing
  // and draw nothing.
  s[0] = {48, {{5, 10, 7}, {7, 20, 3}, {9, 20, 5}}};  // 5 places nothing
  for (int n = 1; n < 10; n++) s[n] = {90 + 11 * n, {{n, 30, 3}, {2 * n, 40, 7}}};
  // Pushed out of order on one row: the ghost at column 4 comes before the walker at column 1 in
  // the list, so only a row-then-column scan puts the walker first.
  s[3].markers.push_back({4, 5, 3});  // same row: left to right, the walker first
  s[3].markers.push_back({1, 5, 7});
  return s;
}

// Replays the builder's choices with the reference generator and compares sections, grid cells,
// enemies and the start state.
TEST(BuildWorld, PlacesSectionsAndEnemiesInScanOrder) {
  TempRoot root;
  std::vector<FixtureSection> sections = varied_sections();
  write_sections(root, sections);
  const uint32_t seed = 20240611;
  Rng generator = {seed};
  TestLevel level(root.path.c_str());
  testing::internal::CaptureStdout();
  World world = level.build(generator);
  std::string out = testing::internal::GetCapturedStdout();

  // Replay the choices with the reference generator.
  Reference rng{seed};
  std::vector<Walker> walkers;
  std::vector<Ghost> ghosts;
  std::vector<std::pair<int, int>> placed;  // (column, section)
  int column = 0;
  // Sections keep being placed while the next one would start below column 99500; the last one may
  // run on towards the grid's 100000 columns.
  while (column < 99500) {
    // Recovers the 24-bit draw; column 0 always gets section 0, any other column 1 + v % 9, so v =
    // 20 picks section 3.
    uint32_t v = uint32_t(rng.unit() * 16777216.0f);
    int n = column == 0 ? 0 : 1 + int(v % 9);
    placed.push_back({column, n});
    std::vector<FixtureMarker> markers = sections[n].markers;
    // Markers are taken in scan order, row by row and left to right within a row, which also fixes
    // the order of the draws.
    std::stable_sort(markers.begin(), markers.end(), [](const FixtureMarker& a, const FixtureMarker& b) {
      return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    for (const FixtureMarker& m : markers) {
      // World units are two per cell. A walker draws one value for its offset within the cell; a
      // ghost draws two, the offset and then a fire timer in [0, 0.7692308), and sits one unit
      // lower.
      float x = float(column + m.column);
      if (m.number == 7) {
        Vec2 at = {(x + rng.unit()) * 2, float(m.row * 2)};
        walkers.push_back({at, at, 0, 0, false});
      } else if (m.number == 3) {
        float u1 = rng.unit(), u2 = rng.unit();
        ghosts.push_back({{(x + u1) * 2, float(m.row * 2 + 1)}, u2 * 0.7692308f});
      }
    }
    column += sections[n].width;
  }
  ASSERT_GE(column, 99500);
  // The builder prints exactly one line, the number of sections placed.
  EXPECT_EQ(out, "sectionCount: " + std::to_string(placed.size()) + "\n");
  // Equal states mean the builder drew exactly as many values as the replay: one per section, one
  // per walker, two per ghost.
  EXPECT_EQ(generator.state, uint32_t(rng.state)) << "the builder drew a different number of values";

  const TileGrid& g = world.grid;
  ASSERT_EQ(g.width, 100000);
  ASSERT_EQ(g.height, 50);
  // Grid cells are row-major with three layer values per cell.
  auto value = [&](int c, int r, int l) { return g.cells[(size_t(r) * g.width + c) * 3 + l]; };
  int zeros = 0;
  for (auto [start, n] : placed) {
    zeros += n == 0;
    for (int r : {0, 25, 49}) {
      // Checks each section's first column on layer 0, its last column on layer 1 ((width - 1) %
      // 64) and column 3 on layer 2 at the top, middle and bottom rows.
      ASSERT_EQ(value(start, r, 0), n) << "section at column " << start;
      ASSERT_EQ(value(start + sections[n].width - 1, r, 1), (sections[n].width - 1) % 64);
      ASSERT_EQ(value(start + 3, r, 2), (r == 0 || r == 49) ? 1 : -1);
    }
  }
  // Section 0 appears once, at the start, never again from the random picks.
  EXPECT_EQ(zeros, 1);
  EXPECT_EQ(placed[0].second, 0);
  // Columns past the last section are empty (-1) on all three layers.
  for (int c = column; c < 100000; c++)
    for (int r : {0, 30, 49})
      for (int l = 0; l < 3; l++) ASSERT_EQ(value(c, r, l), -1) << "column " << c;

  ASSERT_EQ(world.walkers.len, walkers.size());
  for (size_t i = 0; i < walkers.size(); i++) {
    const Walker& w = world.walkers[uint32_t(i)];
    EXPECT_EQ(w.home.x, walkers[i].home.x) << "walker " << i;
    EXPECT_EQ(w.home.y, walkers[i].home.y) << "walker " << i;
    // Walkers start at home, with no walk or attack time and facing left.
    EXPECT_EQ(w.pos.x, w.home.x);
    EXPECT_EQ(w.pos.y, w.home.y);
    EXPECT_EQ(w.walkTime, 0.0f);
    EXPECT_EQ(w.attackTime, 0.0f);
    EXPECT_FALSE(w.facingRight);
  }
  ASSERT_EQ(world.ghosts.len, ghosts.size());
  for (size_t i = 0; i < ghosts.size(); i++) {
    const Ghost& gh = world.ghosts[uint32_t(i)];
    EXPECT_EQ(gh.pos.x, ghosts[i].pos.x) << "ghost " << i;
    EXPECT_EQ(gh.pos.y, ghosts[i].pos.y) << "ghost " << i;
    EXPECT_EQ(gh.fireTimer, ghosts[i].fireTimer) << "ghost " << i;
    EXPECT_GE(gh.fireTimer, 0.0f);
    EXPECT_LT(gh.fireTimer, 0.7692308f);
  }
  // Section 0's walker and ghost come first, inside their cells.
  EXPECT_GE(world.walkers[0].home.x, 10.0f);
  EXPECT_LT(world.walkers[0].home.x, 12.0f);
  EXPECT_EQ(world.walkers[0].home.y, 20.0f);
  EXPECT_GE(world.ghosts[0].pos.x, 14.0f);
  EXPECT_LT(world.ghosts[0].pos.x, 16.0f);
  EXPECT_EQ(world.ghosts[0].pos.y, 41.0f);

  // Player, camera and origin all start at (80, 60), which is cell column 40, row 30 at two units
  // per cell.
  for (Vec2 p : {world.pos, world.camera, world.origin}) {
    EXPECT_EQ(p.x, 80.0f);
    EXPECT_EQ(p.y, 60.0f);
  }
  EXPECT_EQ(world.vel.x, 0.0f);
  EXPECT_FALSE(world.dead);
  EXPECT_EQ(world.bullets.len, 0u);
  release_world(world);
}

// With section 0 at 301 columns and the rest at 501, 198 further sections reach column 99499,
// still below 99500, so a 200th section is placed and fills columns 99499 to 99999.
TEST(BuildWorld, SectionStartingAt99499IsStillPlaced) {
  // 301 + 198 x 501 = 99499: the last section starts there and ends on the grid's last column.
  TempRoot root;
  std::vector<FixtureSection> sections(10, FixtureSection{501, {}});
  sections[0].width = 301;
  write_sections(root, sections);
  Rng generator = {1};
  TestLevel level(root.path.c_str());
  testing::internal::CaptureStdout();
  World world = level.build(generator);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "sectionCount: 200\n");
  const TileGrid& g = world.grid;
  for (int r = 0; r < 50; r++) {
    // Layer 0 is at least 1 because only sections 1 to 9 can follow section 0; layer 1 holds the
    // section's last column, 500 % 64.
    EXPECT_GE(g.cells[(size_t(r) * g.width + 99999) * 3 + 0], 1) << "row " << r;
    EXPECT_EQ(g.cells[(size_t(r) * g.width + 99999) * 3 + 1], 500 % 64) << "row " << r;
  }
  release_world(world);
}

// ---- broken section sets stop the program ----

struct BrokenCase {
  // One broken section set: `breakIt` edits section 3's document before writing, and `message` is
  // a regex the dying program's error output must match.
  const char* name;
  std::function<void(json&)> breakIt;  // applied to section 3; nullptr removes the file
  const char* message;                 // regex
};

// Each case must stop the program with exit code 3 while the level is being read, naming
// section3.json and the fault.
TEST(BuildWorldDeathTest, BrokenSectionsStopWithTheFileAndTheFault) {
  // Returns a reference so the case lambdas edit the document in place.
  auto layer = [](json& doc, int l) -> json& { return doc["layers"][l]; };
  const BrokenCase cases[] = {
      {"missing file", nullptr, "section3\\.json: cannot be opened"},
      {"not JSON", [](json& d) { d = "garbage"; }, "section3\\.json: not valid JSON"},
      {"key missing", [&](json& d) { layer(d, 2).erase("width"); },
       "section3\\.json: layers\\[2\\]\\.width is missing"},
      {"three layers", [](json& d) { d["layers"].erase(3); },
       "3 tile layers, want 4 \\(sections\\[i\\]\\.mapLayers\\.size\\(\\) == 4\\)"},
      {"five layers", [&](json& d) { d["layers"].push_back(layer(d, 0)); },
       "sections\\[i\\]\\.mapLayers\\.size\\(\\) == 4"},
      {"layer 0 short", [&](json& d) { layer(d, 0)["height"] = 49; },
       "layer 0 is 49 rows high, want 50 \\(sections\\[i\\]\\.mapLayers\\[0\\]\\.height == 50\\)"},
      {"layer 2 short", [&](json& d) { layer(d, 2)["height"] = 48; },
       "sections\\[i\\]\\.mapLayers\\[2\\]\\.height == 50"},
      {"layer 3 tall", [&](json& d) { layer(d, 3)["height"] = 51; },
       "sections\\[i\\]\\.mapLayers\\[3\\]\\.height == 50"},
      {"width differs", [&](json& d) { layer(d, 1)["width"] = 9; },
       "section3\\.json: layer 1 is 9 columns wide, layer 0 is 10"},
      {"data short", [&](json& d) { layer(d, 3)["data"].erase(0); },
       "section3\\.json: layer 3 holds 499 tile numbers, want 10 x 50 = 500"},
      {"width zero",
       [&](json& d) {
         // All four layers are set to zero so they still agree in width and the range check, not
         // the width comparison, fires.
         for (int l = 0; l < 4; l++) layer(d, l)["width"] = 0;
       },
       "layer 0 is 0 columns wide, want 1 to 501"},
      {"width 502",
       [&](json& d) {
         // One column over the widest allowed, 501, with all layers agreeing as above.
         for (int l = 0; l < 4; l++) layer(d, l)["width"] = 502;
       },
       "layer 0 is 502 columns wide"},
      {"tile beyond the sheet", [&](json& d) { layer(d, 2)["data"][13] = 65; },
       "layer 2 row 1 column 3 holds tile number 65, the ground sheet has 1 to 64"},
      {"negative tile", [&](json& d) { layer(d, 0)["data"][0] = -1; }, "layer 0 row 0 column 0 holds tile number -1"},
      {"image climbs out",
       [](json& d) {
         // Points section 3's tileset outside the map's folder; the build must refuse it with the
         // path quoted.
         d["tilesets"] = {{{"image", "../x.png"}}};
       },
       "section3\\.json: tilesets\\[0\\]\\.image \"\\.\\./x\\.png\" is not a file name"},
      {"image absolute",
       [](json& d) {
         d["tilesets"] = {{{"image", "/etc/hostname"}}};
       },
       "tilesets\\[0\\]\\.image \"/etc/hostname\" is not a file name"},
      {"tile sheet that is no picture",
       [](json& d) {
         // Names the map file itself as the sheet, which exists but is no image.
         d["tilesets"] = {{{"image", "section3.json"}}};
       },
       "section3\\.json: tilesets\\[0\\]\\.image \".*/res/section3\\.json\" is not a readable image"},
  };
  // Ten plain sections 10 columns wide with no markers; the tile-number cases rely on the 10, as
  // index 13 is row 1 column 3.
  std::vector<FixtureSection> sections(10, FixtureSection{10, {}});
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh root per case keeps one case's broken file from reaching the next.
    TempRoot root;
    write_sections(root, sections);
    std::string path = root.res("section3.json");
    if (c.breakIt) {
      json doc = section_doc(3, sections[3]);
      c.breakIt(doc);
      // A document replaced by a string is written raw, so "garbage" lands in the file without
      // quotes and is not valid JSON.
      write_text(path, doc.is_string() ? doc.get<std::string>() : doc.dump());
    } else {
      remove(path.c_str());
    }
    // Constructing the TestLevel alone must stop the program, so reading and checking the sections
    // happen before any build.
    EXPECT_EXIT(TestLevel level(root.path.c_str()), testing::ExitedWithCode(3), c.message);
  }
}

// ---- the ground sheet's size sets the highest tile number ----

struct SheetCase {
  // One ground-sheet case: the sheet's pixel size, the tile number placed in layer 1, and the
  // expected fault text.
  const char* name;
  int sheetWidth, sheetHeight;  // 0: no sheet at all
  int tile;                     // written into layer 1
  const char* reason;           // nullptr: accepted
};

// The highest tile number is whole 16-pixel tiles across times down: 128 × 128 gives 8 × 8 = 64,
// 256 × 192 gives 16 × 12 = 192, and 40 × 47 gives 2 × 2 = 4, the partial strips being dropped.
TEST(CheckSection, TheGroundSheetsRealSizeLimitsTheTileNumbers) {
  const SheetCase cases[] = {
      {"the game's 8 x 8 tiles, last one", 128, 128, 64, nullptr},
      {"the game's 8 x 8 tiles, one beyond", 128, 128, 65, "holds tile number 65, the ground sheet has 1 to 64"},
      {"a larger sheet needs no code change", 256, 192, 192, nullptr},
      {"a larger sheet, one beyond", 256, 192, 193, "the ground sheet has 1 to 192"},
      {"partial tiles do not count", 40, 47, 4, nullptr},
      {"partial tiles do not count, one beyond", 40, 47, 5, "the ground sheet has 1 to 4"},
      {"no ground sheet", 0, 0, 1, "the ground sheet"},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempRoot root;
    std::string sheet = root.res(GROUND_SHEET_FILE);
    // The copied game sheet is removed first, so the zero-size case runs with no sheet at all.
    std::filesystem::remove(sheet);
    if (c.sheetWidth > 0) {
      std::vector<uint32_t> pixels(size_t(c.sheetWidth) * c.sheetHeight, 0xFF336699u);
      // A single-colour RGBA picture of the case's size; only its dimensions matter.
      ASSERT_TRUE(stbi_write_png(sheet.c_str(), c.sheetWidth, c.sheetHeight, 4, pixels.data(), c.sheetWidth * 4));
    }
    json doc = section_doc(1, FixtureSection{10, {}});
    // Section_doc writes column numbers up to 10 into layer 1, which the 4-tile sheet would
    // already reject, so every value is reset to 1.
    for (json& number : doc["layers"][1]["data"]) number = 1;  // only the one number under test goes high
    // Index 5 is row 0, column 5 in the 10-wide layer.
    doc["layers"][1]["data"][5] = c.tile;
    std::string path = root.res("section1.json");
    write_text(path, doc.dump());
    Section section = {};
    std::string reason;
    // Loading must succeed whatever the sheet: only check_section compares tile numbers with it.
    ASSERT_TRUE(load_section(section, path.c_str(), reason)) << reason;
    bool ok = check_section(section, path.c_str(), reason);
    release_section(section);
    if (!c.reason) {
      EXPECT_TRUE(ok) << reason;
    } else {
      EXPECT_FALSE(ok);
      // The reason must begin with the map's path and ": ".
      EXPECT_EQ(reason.rfind(path + ": ", 0), 0u) << reason;
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
}

// ---- the level read ahead on a worker (start-up) ----

// The ways a world gets built: on the calling thread, or read ahead on the
// worker, which either races the finish or is done before it. The draws come
// from the generator handed to the finish, whatever the worker did meanwhile.
// A built world with the sections and the grid block it came from.
struct Built {
  // A built world and what it was made from; the destructor releases the world, then the grid
  // block, then the sections, the reverse of building.
  LevelSections sections;
  GridBlock block;
  World world = {};
  ~Built() {
    release_world(world);
    release_grid_block(block);
    release_level_sections(sections);
  }
};

// One way to build a world from a root folder into `out`, drawing from `rng`.
struct BuildPath {
  const char* name;
  void (*build)(const char* root, Rng& rng, Built& out);
};

// The capture-free lambdas convert to plain function pointers; every path must give the same world
// and leave the generator in the same state.
const BuildPath BUILD_PATHS[] = {
    {"plain",
     [](const char* root, Rng& rng, Built& out) {
       read_level_sections_or_stop(out.sections, root);
       out.world = build_world(out.sections, out.block, rng);
     }},
    {"read ahead, finished at once",
     [](const char* root, Rng& rng, Built& out) {
       LevelPrep prep;
       start_level_prep(prep, root);
       out.world = finish_level_prep(prep, rng, out.sections, out.block);
     }},
    {"read ahead, worker done first",
     [](const char* root, Rng& rng, Built& out) {
       LevelPrep prep;
       start_level_prep(prep, root);
       // The worker is joined here, so it has finished reading before the finish starts.
       prep.worker.join();
       out.world = finish_level_prep(prep, rng, out.sections, out.block);
     }},
    {"never started",
     [](const char* root, Rng& rng, Built& out) {
       // No worker is started: only the root is set, and the test expects the finish to produce
       // the same world from this prep alone.
       LevelPrep prep;
       prep.root = root;
       out.world = finish_level_prep(prep, rng, out.sections, out.block);
     }},
};

// Every value of the grid, against the fixture sections laid side by side by
// hand in the order a reference generator chooses them. Widths that are no
// multiple of four put section joints at every offset within a memory word.
TEST(LevelLayout, WholeGridIsTheChosenSectionsSideBySide) {
  TempRoot root;
  std::vector<FixtureSection> sections = varied_sections();
  // A 1-column section with a ghost and a 2-column section with a walker put section joints at odd
  // offsets.
  sections[4] = {1, {{0, 30, 3}}};
  sections[7] = {2, {{1, 12, 7}}};
  write_sections(root, sections);
  const uint32_t seed = 77;

  Reference rng{seed};
  // 100000 columns × 50 rows × 3 layers, all empty until the chosen sections are written in.
  std::vector<int32_t> expected(size_t(100000) * 50 * 3, -1);
  int column = 0;
  size_t count = 0;
  while (column < 99500) {
    uint32_t v = uint32_t(rng.unit() * 16777216.0f);
    int n = column == 0 ? 0 : 1 + int(v % 9);
    for (const FixtureMarker& m : sections[n].markers)
      for (int draws = m.number == 7 ? 1 : m.number == 3 ? 2 : 0; draws > 0; draws--) rng.unit();
    for (int r = 0; r < 50; r++)
      for (int k = 0; k < sections[n].width; k++) {
        // Same layout as the grid: (row × 100000 + column) × 3, then the layer.
        int32_t* cell = &expected[(size_t(r) * 100000 + column + k) * 3];
        cell[0] = n;
        cell[1] = k % 64;
        cell[2] = (r == 0 || r == 49) ? 1 : -1;
      }
    column += sections[n].width;
    count++;
  }

  for (const BuildPath& path : BUILD_PATHS) {
    SCOPED_TRACE(path.name);
    testing::internal::CaptureStdout();
    Rng generator = {seed};
    Built built;
    path.build(root.path.c_str(), generator, built);
    const World& world = built.world;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "sectionCount: " + std::to_string(count) + "\n");
    EXPECT_EQ(generator.state, uint32_t(rng.state));
    ASSERT_EQ(world.grid.width, 100000);
    ASSERT_EQ(world.grid.height, 50);
    // Compares the whole expected array with the grid's cells from the start; the first difference
    // is reported once.
    auto first = std::mismatch(expected.begin(), expected.end(), world.grid.cells);
    if (first.first != expected.end()) {
      size_t i = size_t(first.first - expected.begin());
      // A row holds 100000 × 3 = 300000 values, so index 300005 is row 1, column 1, layer 2.
      ADD_FAILURE() << "row " << i / 300000 << " column " << i % 300000 / 3 << " layer " << i % 3 << ": "
                    << *first.second << ", want " << *first.first;
    }
  }
}

// With a null root every path reads the same sections, and three seeds, one of them the largest
// 32-bit value, must give identical output, draws, grids and enemies.
TEST(LevelLayout, ReadAheadGivesTheSameWorldsAsThePlainBuild) {
  for (uint32_t seed : {1u, 4242u, 0xFFFFFFFFu}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    testing::internal::CaptureStdout();
    Rng plainRng = {seed};
    Built plainBuilt;
    BUILD_PATHS[0].build(nullptr, plainRng, plainBuilt);
    const World& plain = plainBuilt.world;
    std::string plainOut = testing::internal::GetCapturedStdout();
    for (const BuildPath& path : BUILD_PATHS) {
      SCOPED_TRACE(path.name);
      testing::internal::CaptureStdout();
      Rng generator = {seed};
      Built built;
      path.build(nullptr, generator, built);
      const World& world = built.world;
      EXPECT_EQ(testing::internal::GetCapturedStdout(), plainOut);
      EXPECT_EQ(generator.state, plainRng.state);
      // 100000 × 50 cells of three 4-byte values: 60,000,000 bytes compared.
      EXPECT_EQ(memcmp(world.grid.cells, plain.grid.cells, size_t(100000) * 50 * 12), 0);
      ASSERT_EQ(world.walkers.len, plain.walkers.len);
      for (uint32_t i = 0; i < plain.walkers.len; i++) {
        EXPECT_EQ(world.walkers[i].home.x, plain.walkers[i].home.x) << "walker " << i;
        EXPECT_EQ(world.walkers[i].home.y, plain.walkers[i].home.y) << "walker " << i;
      }
      ASSERT_EQ(world.ghosts.len, plain.ghosts.len);
      for (uint32_t i = 0; i < plain.ghosts.len; i++) {
        EXPECT_EQ(world.ghosts[i].pos.x, plain.ghosts[i].pos.x) << "ghost " << i;
        EXPECT_EQ(world.ghosts[i].pos.y, plain.ghosts[i].pos.y) << "ghost " << i;
        EXPECT_EQ(world.ghosts[i].fireTimer, plain.ghosts[i].fireTimer) << "ghost " << i;
      }
    }
  }
}

// After start-up the level's files are never read again: a restart builds
// from the sections already read, into the same block, even with the files
// gone or broken meanwhile, and each level is the one a fresh read would give.
TEST(LevelLayout, LaterLevelsComeFromTheSectionsReadOnce) {
  TempRoot root;
  write_sections(root, varied_sections());
  LevelSections sections;
  read_level_sections_or_stop(sections, root.path.c_str());
  Built fresh;
  Rng freshRng = {99};
  testing::internal::CaptureStdout();
  // The reference level, built from the files while they are still intact.
  BUILD_PATHS[0].build(root.path.c_str(), freshRng, fresh);
  // Once the sections are read, a deleted and a broken file would stop any new read, so the builds
  // below prove nothing reads them again.
  remove(root.res("section3.json").c_str());
  write_text(root.res("section5.json"), "{");
  GridBlock block;
  Rng rng = {7};
  // The first level, with a different seed, only fills the block; its cell pointer is kept and the
  // world released.
  World first = build_world(sections, block, rng);
  int32_t* cells = first.grid.cells;
  release_world(first);
  // Reseeded to the reference's seed, so the second level must match the fresh one value for
  // value.
  rng = {99};
  World again = build_world(sections, block, rng);
  testing::internal::GetCapturedStdout();
  // The same cell address shows the second build reused the block rather than allocating again.
  EXPECT_EQ(again.grid.cells, cells) << "the second level did not reuse the block";
  EXPECT_EQ(rng.state, freshRng.state);
  EXPECT_EQ(memcmp(again.grid.cells, fresh.world.grid.cells, size_t(100000) * 50 * 12), 0);
  EXPECT_EQ(again.walkers.len, fresh.world.walkers.len);
  EXPECT_EQ(again.ghosts.len, fresh.world.ghosts.len);
  release_world(again);
  release_grid_block(block);
  release_level_sections(sections);
}

// The worker runs while the window comes up: what it does must not show
// before the start-up lines that come earlier. (It draws nothing: it is given
// no generator.)
TEST(LevelLayout, WorkerPrintsNothing) {
  TempRoot root;
  write_sections(root, std::vector<FixtureSection>(10, FixtureSection{10, {}}));
  // A missing file, which on the plain path prints a line; the worker must only record it in
  // `unopened`.
  remove(root.res("section4.json").c_str());
  testing::internal::CaptureStdout();
  {
    LevelPrep prep;
    start_level_prep(prep, root.path.c_str());
    prep.worker.join();
    // After the join the worker has made the grid block ready.
    EXPECT_NE(prep.block.cells, nullptr) << "the grid was not made ready";
    EXPECT_TRUE(prep.sections.unopened[4]);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A broken section stops the game only when the level is finished, with the
// plain build's message; an unopened file still says so on standard output.
TEST(LevelLayoutDeathTest, BrokenSectionStopsAtTheFinishWithThePlainMessage) {
  // One broken section: how to break it, the error regex, and a line that must come before it, if
  // any.
  struct Case {
    const char* name;
    void (*breakIt)(const TempRoot& root);
    const char* message;
    const char* before = nullptr;  // a line printed earlier, if any
  };
  // The missing file must also show the "Could not read mapfile" line, printed at the finish, not
  // by the worker.
  const Case cases[] = {
      {"missing file", [](const TempRoot& root) { remove(root.res("section6.json").c_str()); },
       "section6\\.json: cannot be opened", "Could not read mapfile"},
      {"layer short",
       [](const TempRoot& root) {
         json doc = section_doc(2, FixtureSection{10, {}});
         doc["layers"][1]["height"] = 49;
         write_text(root.res("section2.json"), doc.dump());
       },
       "section2\\.json: layer 1 is 49 rows high, want 50"},
      {"sheet is no picture",
       [](const TempRoot& root) {
         json doc = section_doc(8, FixtureSection{10, {}});
         doc["tilesets"] = {{{"image", "section0.json"}}};
         write_text(root.res("section8.json"), doc.dump());
       },
       "section8\\.json: tilesets\\[0\\]\\.image \".*\" is not a readable image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempRoot root;
    write_sections(root, std::vector<FixtureSection>(10, FixtureSection{10, {}}));
    c.breakIt(root);
    // Inside the dying child the worker is joined and "worker done" written to standard error
    // first; standard output is then redirected, unbuffered, into standard error, so the pattern
    // proves both the stop and the missing-file line come only from finish_level_prep.
    EXPECT_EXIT(
        {
          LevelPrep prep;
          start_level_prep(prep, root.path.c_str());
          prep.worker.join();
          fprintf(stderr, "worker done\n");
          // Standard output joins the checked stream, in the order written.
          dup2(2, 1);
          setvbuf(stdout, nullptr, _IONBF, 0);
          Rng generator = {1};
          LevelSections sections;
          GridBlock block;
          finish_level_prep(prep, generator, sections, block);
        },
        testing::ExitedWithCode(3), c.before ? lines_in_order({"worker done", c.before, c.message}) : lines_in_order({"worker done", c.message}));
  }
}

// ---- the shipped sections ----

struct Shipped {
  // Loads and checks section0.json to section9.json from the working folder's res/, stopping at
  // the first failure with its reason.
  Section sections[10] = {};
  bool loaded = true;
  std::string reason;
  Shipped() {
    for (int n = 0; n < 10 && loaded; n++) {
      char* path = section_path(n);
      // The check runs only on a loaded section; `loaded` going false ends the loop with the
      // reason kept.
      loaded = load_section(sections[n], path, reason) && check_section(sections[n], path, reason);
      free(path);
    }
  }
  ~Shipped() {
    for (Section& s : sections) release_section(s);
  }
  // Row-major lookup of one layer value in a shipped section.
  int at(int n, int layer, int c, int r) const {
    const MapLayer& m = sections[n].mapLayers[layer];
    return m.data.data[r * m.width + c];
  }
};

TEST(ShippedSections, LoadAndFollowTheLevelRules) {
  Shipped shipped;
  ASSERT_TRUE(shipped.loaded) << shipped.reason;
  // The open rows of a left edge, taken from section 1: every right edge must match them.
  std::vector<bool> joint;
  // A value of 0 in layer 2 is an open cell; section 1's left column sets the pattern every joint
  // must follow.
  for (int r = 0; r < 50; r++) joint.push_back(shipped.at(1, 2, 0, r) == 0);
  // Rows 8 to 43 must be open at every joint.
  for (int r = 8; r <= 43; r++) EXPECT_TRUE(joint[r]) << "row " << r << " of the joint is closed";
  for (int n = 0; n < 10; n++) {
    SCOPED_TRACE("section " + std::to_string(n));
    const Section& s = shipped.sections[n];
    int width = s.mapLayers[0].width;
    // Section 0 may be as narrow as 48 columns, the others at least 60, and all at most 200.
    EXPECT_GE(width, n == 0 ? 48 : 60);
    EXPECT_LE(width, 200);
    EXPECT_EQ(s.tilesets.len, 1u);
    for (int c = 0; c < width; c++) {
      EXPECT_NE(shipped.at(n, 2, c, 0), 0) << "column " << c << " open at the top";
      EXPECT_NE(shipped.at(n, 2, c, 49), 0) << "column " << c << " open at the bottom";
    }
    for (int r = 0; r < 50; r++) {
      if (n != 0) {
        // Section 0 only ever starts the level, so its left edge is never a joint.
        EXPECT_EQ(shipped.at(n, 2, 0, r) == 0, joint[r]) << "left edge, row " << r;
      }
      // Every right edge matches the joint, so any section can follow any other.
      EXPECT_EQ(shipped.at(n, 2, width - 1, r) == 0, joint[r]) << "right edge, row " << r;
    }
    int walkers = 0, ghosts = 0;
    for (int r = 0; r < 50; r++)
      for (int c = 0; c < width; c++) {
        int m = shipped.at(n, 3, c, r);
        if (m == 7) {
          walkers++;
          EXPECT_EQ(shipped.at(n, 2, c, r), 0) << "walker in rock at " << c << ", " << r;
          EXPECT_NE(shipped.at(n, 2, c, r + 1), 0) << "walker without a floor at " << c << ", " << r;
          // A walker needs rock below it and 12 open cells above it, or fewer where the top of the
          // section comes first.
          for (int up = 1; up < 13 && r - up >= 0; up++)
            EXPECT_EQ(shipped.at(n, 2, c, r - up), 0) << "walker at " << c << ", " << r << " lacks headroom";
        } else if (m == 3) {
          ghosts++;
          EXPECT_EQ(shipped.at(n, 2, c, r), 0) << "ghost in rock at " << c << ", " << r;
        }
      }
    EXPECT_GE(walkers, 1);
    EXPECT_GE(ghosts, 2);
  }
  // Section 0's cells for columns 36 to 44 and rows 25 to 35 must be open around the start at cell
  // (40, 30).
  for (int r = 25; r <= 35; r++)
    for (int c = 36; c <= 44; c++) EXPECT_EQ(shipped.at(0, 2, c, r), 0) << "start area cell " << c << ", " << r;
}

TEST(ShippedSections, BuildAPlayableWorld) {
  Rng generator = {4242};
  TestLevel level;
  testing::internal::CaptureStdout();
  // Builds from the shipped sections, with no root given.
  World world = level.build(generator);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("sectionCount: ", 0), 0u) << out;
  // Skips the 14 characters of "sectionCount: " to read the number.
  int count = atoi(out.c_str() + 14);
  // Sections are 60 to 200 columns wide, so covering 99500 columns needs more than 497 and fewer
  // than 1660 of them.
  EXPECT_GT(count, 99500 / 200);
  EXPECT_LT(count, 99500 / 60 + 2);
  // The player starts in open air and can fall a little before anything is near.
  EXPECT_FALSE(box_hits_ground(world.grid, world.pos.x - 0.4f, world.pos.y - 0.9f, 0.8f, 1.8f));
  // A larger box, 18 by 22 from (72, 50), must also be clear: room to fall before reaching
  // anything.
  EXPECT_FALSE(box_hits_ground(world.grid, 72, 50, 18, 22));
  // Every shipped section holds at least two ghosts and one walker.
  EXPECT_GT(world.ghosts.len, uint32_t(count));
  EXPECT_GT(world.walkers.len, uint32_t(count));
  // The level is closed above and below along its whole length.
  int end = 0;
  for (int c = 0; c < world.grid.width; c++) {
    const int32_t* top = world.grid.cells + size_t(c) * 3;
    const int32_t* bottom = world.grid.cells + (size_t(49) * world.grid.width + c) * 3;
    // A negative layer-2 value in the top row marks the first column past the placed sections,
    // since every section closes its top row.
    if (top[2] < 0) break;
    ASSERT_GE(bottom[2], 0) << "column " << c;
    end = c + 1;
  }
  // Placing continues until a section reaches column 99500, so the closed span must reach at least
  // that far.
  EXPECT_GE(end, 99500);
  release_world(world);
}

}  // namespace
