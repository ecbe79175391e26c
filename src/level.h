// Level: reads the section maps (Tiled JSON, "res/section0.json" ... "res/section9.json")
// and stitches a World's 100000 x 50 grid from them at random, with its ghosts and walkers.
//
//   World world = build_world();  // reads all ten files; a broken one stops the game (status 3)
//   ...
//   release_world(world);
//
// The reader never stops the program: load_section and check_section return false
// and say what is wrong in `reason` ("res/section3.json: layer 2 is 48 rows high,
// want 50 ..."); build_world turns that into a fatal stop before anything is played.
#pragma once

#include <cstdint>
#include <string>

#include "list.h"
#include "pixel.h"
#include "vec2.h"
#include "world.h"

const int32_t SECTION_COUNT = 10;
const int32_t SECTION_HEIGHT = 50;      // rows of every tile layer
const int32_t SECTION_MAX_WIDTH = 501;  // the last section starts before column 99500 and must fit
const int32_t LEVEL_WIDTH = 100000;     // columns of the grid
const int32_t LEVEL_END = 99500;        // no section starts at or after this column
const int32_t GROUND_TILE_COUNT = 64;   // tiles of res/groundilesheet.png (8 x 8 of 16 x 16 pixels)
const int32_t MARKER_WALKER = 7;        // file tile numbers of the marker layer (layer 3)
const int32_t MARKER_GHOST = 3;

// One tile layer. Tile numbers keep the file's meaning: 0 empty, n >= 1 tile n - 1 of the sheet.
struct MapLayer {
  List<int32_t> data;  // row by row from the top-left, as stored in the file
  int32_t height;      // rows
  int32_t width;       // columns: the row stride of data
  int32_t x;           // stored, given no meaning
  int32_t y;
  bool impassable;  // layer property "impassable"; false when absent
};

// One section file, owned by its builder; release_section frees all of it.
struct Section {
  List<MapLayer> mapLayers;  // tile layers in file order (object layers not counted)
  List<Tileset> tilesets;    // one per "tilesets" entry, 16 x 16 tiles
  List<Vec2> objectPoints;   // every object of every object layer, in file order
};

// "res/section%d.json" in a malloc'd string the caller frees.
char* section_path(int32_t n);

// Reads the file at `path` into `section` (passed empty). Tileset images are
// looked up beside the map file ("res/" for the game's sections) and must stay
// inside that folder. On failure returns false with the reason, naming the
// file; whatever was read stays in `section` for release_section.
bool load_section(Section& section, const char* path, std::string& reason);

// The shape the builder relies on: four tile layers, each 50 rows high and as
// wide as layer 0 (1 to 501 columns), holding at least width x 50 numbers;
// layers 0-2 only use tiles of the ground sheet.
bool check_section(const Section& section, const char* path, std::string& reason);

// Frees the layers, points, tilesets and their images; leaves the section empty.
void release_section(Section& section);

// A new World for one run from the files section_path(0..9): section 0 at
// column 0, then random sections 1-9 until column 99500 is reached. Prints
// "sectionCount: %d\n". A file that cannot be read or breaks the checks above
// is fatal, with a message naming the file and the fault.
World build_world();

// Where one section of a level went: its first column and its file number.
struct PlacedSection {
  int32_t column;
  int32_t type;  // n of "res/section%d.json"
};

// The same with the section files under `root` (root/res/section%d.json), for
// tests and tools. When `placed` is given, the sections are appended to it in
// level order.
World build_world_from(const char* root, List<PlacedSection>* placed = nullptr);
