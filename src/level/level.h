// Level: reads the section maps (Tiled JSON, "res/section0.json" ... "res/section9.json")
// and stitches a World's 100000 x 50 grid from them at random, with its ghosts and walkers.
//
//   LevelSections sections;
//   read_level_sections_or_stop(sections, nullptr);  // once; a broken file stops the game (status 3)
//   GridBlock block;
//   World world = build_world(sections, block, rng);  // every run, from the same value
//   ...
//   release_world(world);
//   release_grid_block(block);
//   release_level_sections(sections);
//
// The reader never stops the program: load_section and check_section return false
// and say what is wrong in `reason` ("res/section3.json: layer 2 is 48 rows high,
// want 50 ..."); only start-up turns that into a fatal stop, before anything is played.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "list.h"
#include "pixel.h"
#include "vec2.h"
#include "game/rng.h"
#include "game/world.h"

const int32_t SECTION_COUNT = 10;
const int32_t SECTION_HEIGHT = 50;      // rows of every tile layer
const int32_t SECTION_MAX_WIDTH = 501;  // the last section starts before column 99500 and must fit
const int32_t LEVEL_WIDTH = 100000;     // columns of the grid
const int32_t LEVEL_END = 99500;        // no section starts at or after this column
const char* const GROUND_SHEET_FILE = "groundilesheet.png";  // beside the section files; 16 x 16 tiles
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
// layers 0-2 only use tiles of the ground sheet (GROUND_SHEET_FILE beside the
// map file, as many tiles as its real size holds).
bool check_section(const Section& section, const char* path, std::string& reason);

// Frees the layers, points, tilesets and their images; leaves the section empty.
void release_section(Section& section);

// A section made ready for laying out: its three stored layers as grid cells
// (row by row, three values per cell, file number - 1) and its markers in scan order.
struct Marker {
  int32_t column;  // within the section
  int32_t row;
  int32_t kind;  // MARKER_WALKER or MARKER_GHOST
};
struct Stamp {
  int32_t width;   // columns
  int32_t* cells;  // SECTION_HEIGHT * width * 3 values, malloc'd
  List<Marker> markers;
};

// The ten sections as the builder uses them, read and checked once per
// process: every level after that is laid out from this value, and no file is
// read again. Reading prints nothing and draws nothing, so it may run ahead on
// any thread (see level_prep.h).
struct LevelSections {
  Stamp stamps[SECTION_COUNT] = {};    // null cells where the section is broken
  std::string reasons[SECTION_COUNT];  // why, naming the file
  bool unopened[SECTION_COUNT] = {};   // the file could not be opened at all
};

// Reads and checks the ten files section_path(0..9), under `root` when it is
// not null; `sideBySide` reads two at a time on a second thread. Broken
// sections are only noted in the value.
void read_level_sections(LevelSections& sections, const char* root, bool sideBySide);
void read_level_section(LevelSections& sections, const char* root, int32_t n);  // file n alone

// True when all ten sections are usable; else false with the first broken one's reason.
bool level_sections_usable(const LevelSections& sections, std::string& reason);

// The start-up check: prints "Could not read mapfile" for each file that
// could not be opened, then stops the game (status 3) on the first broken
// section with the reason. Returns only when all ten are usable.
void stop_on_broken_sections(const LevelSections& sections);

// read_level_sections side by side, then stop_on_broken_sections: for the
// windowless modes and tools, where reading is their start-up.
void read_level_sections_or_stop(LevelSections& sections, const char* root);

// Frees the stamps and leaves the value empty.
void release_level_sections(LevelSections& sections);

// The 60 MB block a level's grid is written into. Whoever builds levels owns
// one (the game, each verifier thread) and builds every level into it: a World
// only borrows it, so the block outlives the worlds built into it and holds one
// level at a time. Reusing it saves faulting 60 MB in for every level.
struct GridBlock {
  int32_t* cells = nullptr;
};

// Allocates the block when there is none and writes every page of it once, so
// that the first build does not wait for the system to fault the memory in.
// Gives up between two pages once `stop` is set: the layout faults the rest in.
void prepare_grid_block(GridBlock& block, const std::atomic<bool>* stop = nullptr);

// Frees the block; a world built into it must not be used after.
void release_grid_block(GridBlock& block);

// Where one section of a level went: its first column and its file number.
struct PlacedSection {
  int32_t column;
  int32_t type;  // n of "res/section%d.json"
};

// A new World for one run, laid out from usable sections (see
// level_sections_usable) into `block`: section 0 at column 0, then sections
// 1-9 drawn from `rng` until column 99500 is reached; each ghost and walker
// draws its place (and a ghost its first timer) after. Prints
// "sectionCount: %d\n" (the game's log line; `announce` false for a server
// that builds a level per verification). Reads no file and never stops the
// game. When `placed` is given, the sections are appended to it in level order.
World build_world(const LevelSections& sections, GridBlock& block, Rng& rng,
                    List<PlacedSection>* placed = nullptr, bool announce = true);
