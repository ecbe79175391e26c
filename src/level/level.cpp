// Section map reader and world builder.
#include "level/level.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "check.h"
#include "game/ghost_fire.h"
#include "platform.h"
#include "threads.h"
#include "trace.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using nlohmann::json;

char* section_path(int32_t n) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "res/section%d.json", n);
  return strdup(buffer);
}

namespace {

// printf into a std::string.
std::string format(const char* fmt, ...) PRINTF_LIKE(1, 2);
std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  char buffer[512];
  vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

// The folder of a file, with its trailing slash ("res/" for "res/section3.json").
std::string folder_of(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? std::string(path, slash + 1) : std::string();
}

bool read_int32(const json& value, int32_t& out) {
  if (!value.is_number_integer()) return false;
  if (value.is_number_unsigned()) {
    uint64_t u = value.get<uint64_t>();
    if (u > uint64_t(INT32_MAX)) return false;
    out = int32_t(u);
    return true;
  }
  int64_t i = value.get<int64_t>();
  if (i < INT32_MIN || i > INT32_MAX) return false;
  out = int32_t(i);
  return true;
}

// The integers of one tile layer's "data" list, read while parsing.
struct DataCapture {
  std::vector<int32_t> numbers;
  long long badIndex = -1;  // first element that is not a 32-bit integer, or -1
};

// Builds the document like nlohmann's own DOM parser, except that each
// layers[i].data list goes straight into an int32 vector and the document
// holds an empty list in its place: the tile numbers are nearly all of a
// section, and a document node per number makes the read five times slower.
struct SectionParser {
  nlohmann::detail::json_sax_dom_parser<json> dom;
  std::vector<std::pair<size_t, DataCapture>> captures;  // (index in "layers", numbers)
  std::vector<bool> isArray;                             // the open containers, outermost first
  std::vector<std::string> keys;                         // last key of each open object
  std::vector<size_t> elements;                          // elements begun in each open array
  int captureDepth = 0;                                  // > 0 while inside a data list
  DataCapture capture;

  explicit SectionParser(json& root) : dom(root, true) {}

  // Called at the start of every value, scalar or container.
  void begin_value() {
    if (!isArray.empty() && isArray.back()) elements.back()++;
  }
  bool at_layer_data() const {
    return isArray.size() == 3 && !isArray[0] && keys[0] == "layers" && isArray[1] && !isArray[2] && keys[2] == "data";
  }
  size_t open(bool array) {
    isArray.push_back(array);
    keys.emplace_back();
    elements.push_back(0);
    return 0;
  }
  void close() {
    isArray.pop_back();
    keys.pop_back();
    elements.pop_back();
  }
  // A value inside a captured list: only integers at its top level count.
  bool captured_other() {
    if (captureDepth == 1 && capture.badIndex < 0) capture.badIndex = (long long)capture.numbers.size();
    if (captureDepth == 1) capture.numbers.push_back(0);
    return true;
  }
  bool captured_integer(bool fits, int32_t value) {
    if (captureDepth > 1) return true;
    if (!fits && capture.badIndex < 0) capture.badIndex = (long long)capture.numbers.size();
    capture.numbers.push_back(value);
    return true;
  }

  bool null() { return captureDepth ? captured_other() : (begin_value(), dom.null()); }
  bool boolean(bool v) { return captureDepth ? captured_other() : (begin_value(), dom.boolean(v)); }
  bool number_integer(json::number_integer_t v) {
    if (captureDepth) return captured_integer(v >= INT32_MIN && v <= INT32_MAX, int32_t(v));
    begin_value();
    return dom.number_integer(v);
  }
  bool number_unsigned(json::number_unsigned_t v) {
    if (captureDepth) return captured_integer(v <= uint64_t(INT32_MAX), int32_t(v));
    begin_value();
    return dom.number_unsigned(v);
  }
  bool number_float(json::number_float_t v, const std::string& text) {
    return captureDepth ? captured_other() : (begin_value(), dom.number_float(v, text));
  }
  bool string(std::string& v) { return captureDepth ? captured_other() : (begin_value(), dom.string(v)); }
  bool binary(json::binary_t& v) { return captureDepth ? captured_other() : (begin_value(), dom.binary(v)); }
  bool start_object(size_t n) {
    if (captureDepth) {
      captured_other();
      captureDepth++;
      return true;
    }
    begin_value();
    open(false);
    return dom.start_object(n);
  }
  bool key(std::string& k) {
    if (captureDepth) return true;
    keys.back() = k;
    return dom.key(k);
  }
  bool end_object() {
    if (captureDepth) {
      captureDepth--;
      return true;
    }
    close();
    return dom.end_object();
  }
  bool start_array(size_t n) {
    if (captureDepth) {
      captured_other();
      captureDepth++;
      return true;
    }
    begin_value();
    if (at_layer_data()) {
      captureDepth = 1;
      capture = DataCapture();
      return dom.start_array(0);
    }
    open(true);
    return dom.start_array(n);
  }
  bool end_array() {
    if (captureDepth > 1) {
      captureDepth--;
      return true;
    }
    if (captureDepth == 1) {
      captureDepth = 0;
      captures.emplace_back(elements[1] - 1, std::move(capture));
      return dom.end_array();
    }
    close();
    return dom.end_array();
  }
  bool parse_error(size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    return dom.parse_error(position, token, e);
  }

  // The numbers of layers[index].data; the last list wins, as in the document.
  const DataCapture* find(size_t index) const {
    for (size_t i = captures.size(); i-- > 0;)
      if (captures[i].first == index) return &captures[i].second;
    return nullptr;
  }
};

// Walks one file's document, remembering the first fault as the reason.
struct Reader {
  const char* path;
  std::string& reason;
  const SectionParser& parser;

  bool fail(const std::string& what) {
    reason = format("%s: %s", path, what.c_str());
    return false;
  }

  // A required integer key of an object, as int32.
  bool get_int(const json& object, const char* key, const std::string& where, int32_t& out) {
    auto it = object.find(key);
    if (it == object.end()) return fail(where + "." + key + " is missing");
    if (!read_int32(*it, out)) return fail(where + "." + key + " is not a 32-bit integer");
    return true;
  }

  bool get_float(const json& object, const char* key, const std::string& where, float& out) {
    auto it = object.find(key);
    if (it == object.end()) return fail(where + "." + key + " is missing");
    if (!it->is_number()) return fail(where + "." + key + " is not a number");
    out = it->get<float>();
    return true;
  }

  bool read_tile_layer(const json& layer, size_t index, const std::string& where, Section& section) {
    if (!layer["data"].is_array()) return fail(where + ".data is not an array");
    const DataCapture* numbers = parser.find(index);
    CHECK(numbers != nullptr);  // every layers[i].data list is captured while parsing
    if (numbers->badIndex >= 0)
      return fail(format("%s.data[%lld] is not a 32-bit integer", where.c_str(), numbers->badIndex));
    MapLayer mapLayer = {};
    list_reserve(mapLayer.data, uint32_t(numbers->numbers.size()));
    if (!numbers->numbers.empty())
      memcpy(mapLayer.data.data, numbers->numbers.data(), sizeof(int32_t) * numbers->numbers.size());
    mapLayer.data.len = uint32_t(numbers->numbers.size());
    // The layer joins the section before its other keys are read, so a fault
    // below leaves nothing unowned.
    MapLayer& added = list_add(section.mapLayers, mapLayer);
    if (!get_int(layer, "height", where, added.height) || !get_int(layer, "width", where, added.width) ||
        !get_int(layer, "x", where, added.x) || !get_int(layer, "y", where, added.y))
      return false;
    auto properties = layer.find("properties");
    if (properties == layer.end()) return true;
    if (!properties->is_array()) return fail(where + ".properties is not an array");
    for (size_t i = 0; i < properties->size(); i++) {
      const json& property = (*properties)[i];
      std::string at = format("%s.properties[%zu]", where.c_str(), i);
      if (!property.is_object()) return fail(at + " is not an object");
      auto name = property.find("name");
      if (name == property.end()) return fail(at + ".name is missing");
      if (!name->is_string()) return fail(at + ".name is not a string");
      if (name->get_ref<const std::string&>() != "impassable") continue;
      auto value = property.find("value");
      if (value == property.end()) return fail(at + ".value is missing");
      if (!value->is_boolean()) return fail(at + ".value is not a boolean");
      added.impassable = value->get<bool>();
    }
    return true;
  }

  bool read_object_layer(const json& layer, const std::string& where, Section& section) {
    const json& objects = layer["objects"];
    if (!objects.is_array()) return fail(where + ".objects is not an array");
    for (size_t i = 0; i < objects.size(); i++) {
      const json& object = objects[i];
      std::string at = format("%s.objects[%zu]", where.c_str(), i);
      if (!object.is_object()) return fail(at + " is not an object");
      Vec2 point;
      if (!get_float(object, "x", at, point.x) || !get_float(object, "y", at, point.y)) return false;
      list_add(section.objectPoints, point);
    }
    return true;
  }

  std::string folder() const { return folder_of(path); }

  bool read_tileset(const json& tileset, const std::string& where, Section& section) {
    if (!tileset.is_object()) return fail(where + " is not an object");
    auto image = tileset.find("image");
    if (image == tileset.end()) return fail(where + ".image is missing");
    if (!image->is_string()) return fail(where + ".image is not a string");
    const std::string& name = image->get_ref<const std::string&>();
    // A map names its sheet relative to its own folder; it may not reach
    // anywhere else on the machine.
    bool outside = name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos;
    for (size_t start = 0; start <= name.size() && !outside;) {
      size_t end = name.find_first_of("/\\", start);
      if (end == std::string::npos) end = name.size();
      if (name.compare(start, end - start, "..") == 0) outside = true;
      start = end + 1;
    }
    if (outside)
      return fail(format("%s.image \"%s\" is not a file name inside the map's folder", where.c_str(), name.c_str()));
    std::string imagePath = folder() + name;
    if (!file_exists(imagePath.c_str()))
      return fail(format("%s.image \"%s\" cannot be opened", where.c_str(), imagePath.c_str()));
    // A broken sheet is a fault of this section like any other, not a reason
    // to stop inside the reader.
    Image sheet = {};
    if (!try_load_image(imagePath.c_str(), sheet))
      return fail(format("%s.image \"%s\" is not a readable image", where.c_str(), imagePath.c_str()));
    list_add(section.tilesets, make_tileset(sheet, 16, 16));
    return true;
  }

  bool read(const json& root, Section& section) {
    if (!root.is_object()) return fail("the root is not an object");
    auto layers = root.find("layers");
    if (layers != root.end()) {
      if (!layers->is_array()) return fail("layers is not an array");
      for (size_t i = 0; i < layers->size(); i++) {
        const json& layer = (*layers)[i];
        if (!layer.is_object()) continue;
        std::string where = format("layers[%zu]", i);
        if (layer.contains("data")) {
          if (!read_tile_layer(layer, i, where, section)) return false;
        } else if (layer.contains("objects")) {
          if (!read_object_layer(layer, where, section)) return false;
        }
      }
    }
    auto tilesets = root.find("tilesets");
    if (tilesets != root.end()) {
      if (!tilesets->is_array()) return fail("tilesets is not an array");
      for (size_t i = 0; i < tilesets->size(); i++)
        if (!read_tileset((*tilesets)[i], format("tilesets[%zu]", i), section)) return false;
    }
    return true;
  }
};

// load_section without its one line of output: a level read ahead on a worker
// must not print before the start-up lines that come earlier in the log.
bool read_section(Section& section, const char* path, std::string& reason, bool& unopened) {
  int32_t length = 0;
  char* text = try_read_entire_file(path, &length);
  unopened = !text;
  if (!text) {
    reason = format("%s: cannot be opened", path);
    return false;
  }
  // Only the first JSON value counts: the parser stops after it (strict = false).
  json root;
  SectionParser parser(root);
  bool parsed = false;
  try {
    parsed = json::sax_parse(text, text + length, &parser, json::input_format_t::json, false, false);
  } catch (const json::exception& e) {
    reason = format("%s: not valid JSON (%s)", path, e.what());
  }
  free(text);
  if (!parsed) {
    if (reason.empty()) reason = format("%s: not valid JSON", path);
    return false;
  }
  Reader reader{path, reason, parser};
  return reader.read(root, section);
}

}  // namespace

bool load_section(Section& section, const char* path, std::string& reason) {
  bool unopened = false;
  bool ok = read_section(section, path, reason, unopened);
  if (unopened) printf("Could not read mapfile\n");
  return ok;
}

bool check_section(const Section& section, const char* path, std::string& reason) {
  if (section.mapLayers.len != 4) {
    reason = format("%s: %u tile layers, want 4 (sections[i].mapLayers.size() == 4)", path, section.mapLayers.len);
    return false;
  }
  for (uint32_t l = 0; l < 4; l++) {
    if (section.mapLayers[l].height != SECTION_HEIGHT) {
      reason = format("%s: layer %u is %d rows high, want 50 (sections[i].mapLayers[%u].height == 50)", path, l,
                      section.mapLayers[l].height, l);
      return false;
    }
  }
  int32_t width = section.mapLayers[0].width;
  if (width < 1 || width > SECTION_MAX_WIDTH) {
    reason = format("%s: layer 0 is %d columns wide, want 1 to %d", path, width, SECTION_MAX_WIDTH);
    return false;
  }
  // Layers 0-2 are drawn with the ground sheet beside the map file, so they
  // may use as many tiles as that sheet really holds.
  std::string sheetPath = folder_of(path) + GROUND_SHEET_FILE;
  int32_t sheetWidth = 0, sheetHeight = 0;
  if (!read_image_size(sheetPath.c_str(), sheetWidth, sheetHeight)) {
    reason = format("%s: the ground sheet %s is not a readable image", path, sheetPath.c_str());
    return false;
  }
  const int32_t groundTiles = (sheetWidth / 16) * (sheetHeight / 16);
  for (uint32_t l = 0; l < 4; l++) {
    const MapLayer& layer = section.mapLayers[l];
    if (layer.width != width) {
      reason = format("%s: layer %u is %d columns wide, layer 0 is %d", path, l, layer.width, width);
      return false;
    }
    if (int64_t(layer.data.len) < int64_t(width) * SECTION_HEIGHT) {
      reason = format("%s: layer %u holds %u tile numbers, want %d x 50 = %d", path, l, layer.data.len, width,
                      width * SECTION_HEIGHT);
      return false;
    }
    if (l == 3) continue;  // markers are compared, never drawn
    for (int32_t i = 0; i < width * SECTION_HEIGHT; i++) {
      int32_t number = layer.data.data[i];
      if (number < 0 || number > groundTiles) {
        reason = format("%s: layer %u row %d column %d holds tile number %d, the ground sheet has 1 to %d", path, l,
                        i / width, i % width, number, groundTiles);
        return false;
      }
    }
  }
  return true;
}

void release_section(Section& section) {
  for (MapLayer& layer : section.mapLayers) list_free(layer.data);
  list_free(section.mapLayers);
  for (Tileset& tileset : section.tilesets) free(tileset.image.pixels);
  list_free(section.tilesets);
  list_free(section.objectPoints);
}

namespace {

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

const size_t GRID_VALUES = size_t(LEVEL_WIDTH) * SECTION_HEIGHT * 3;

// The grid block, asked for in huge pages where the system offers them: most
// of a first build is spent faulting in these 60 MB. Null when there is no memory.
int32_t* try_allocate_cells() {
  const size_t bytes = sizeof(int32_t) * GRID_VALUES;
  void* block = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const size_t hugePage = 2u << 20;
  if (posix_memalign(&block, hugePage, (bytes + hugePage - 1) / hugePage * hugePage) == 0) {
    madvise(block, bytes, MADV_HUGEPAGE);
  } else {
    block = nullptr;
  }
#endif
  if (!block) block = malloc(bytes);
  return static_cast<int32_t*>(block);
}

// Writes one grid row front to back. The grid is far larger than any cache
// and is not read again while the level is laid out, so the values go
// straight to memory in whole aligned 16-byte stores: that saves reading each
// line in before it is overwritten, and makes the layout several times faster.
// Values that do not fill a store wait in `pending` for the next piece.
struct RowWriter {
  int32_t* out;  // next store goes here; 16-byte aligned when streaming
  int32_t pending[4];
  int32_t pendingCount;

  explicit RowWriter(int32_t* row) : out(row), pending(), pendingCount(0) {}

  void put_one(int32_t value) {
#if defined(__SSE2__)
    if ((uintptr_t(out) & 15) == 0) {
      pending[pendingCount++] = value;
      if (pendingCount == 4) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<__m128i*>(pending)));
        out += 4;
        pendingCount = 0;
      }
      return;
    }
#endif
    *out++ = value;
  }

  void put(const int32_t* values, size_t count) {
#if defined(__SSE2__)
    for (; count > 0 && pendingCount > 0; count--) put_one(*values++);
    if ((uintptr_t(out) & 15) == 0)
      for (; count >= 4; count -= 4, values += 4, out += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(values)));
#endif
    for (; count > 0; count--) put_one(*values++);
  }

  void fill(int32_t value, size_t count) {
#if defined(__SSE2__)
    for (; count > 0 && pendingCount > 0; count--) put_one(value);
    const __m128i four = _mm_set1_epi32(value);
    if ((uintptr_t(out) & 15) == 0)
      for (; count >= 4; count -= 4, out += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(out), four);
#endif
    for (; count > 0; count--) put_one(value);
  }

  // Writes what still waits; then orders the streamed stores before anything
  // that follows, other threads included.
  void finish() {
    for (int32_t i = 0; i < pendingCount; i++) *out++ = pending[i];
    pendingCount = 0;
#if defined(__SSE2__)
    _mm_sfence();
#endif
  }
};

}  // namespace

void read_level_section(LevelSections& sections, const char* root, int32_t n) {
  char* relative = section_path(n);
  std::string path = root ? std::string(root) + "/" + relative : std::string(relative);
  free(relative);
  Section section = {};
  if (read_section(section, path.c_str(), sections.reasons[n], sections.unopened[n]) &&
      check_section(section, path.c_str(), sections.reasons[n]))
    sections.stamps[n] = make_stamp(section);
  release_section(section);
}

void read_level_sections(LevelSections& sections, const char* root, bool sideBySide) {
  if (!sideBySide || !THREADS_AVAILABLE) {
    for (int32_t n = 0; n < SECTION_COUNT; n++) read_level_section(sections, root, n);
    return;
  }
  // Parsing is most of this: the two halves of the files are read side by side.
  std::thread helper([&] {
    for (int32_t n = 1; n < SECTION_COUNT; n += 2) read_level_section(sections, root, n);
  });
  for (int32_t n = 0; n < SECTION_COUNT; n += 2) read_level_section(sections, root, n);
  helper.join();
}

bool level_sections_usable(const LevelSections& sections, std::string& reason) {
  for (int32_t n = 0; n < SECTION_COUNT; n++) {
    if (!sections.stamps[n].cells) {
      reason = sections.reasons[n];
      return false;
    }
  }
  return true;
}

void stop_on_broken_sections(const LevelSections& sections) {
  for (int32_t n = 0; n < SECTION_COUNT; n++)
    if (sections.unopened[n]) printf("Could not read mapfile\n");
  for (int32_t n = 0; n < SECTION_COUNT; n++) CHECK_MSG(sections.stamps[n].cells, "%s", sections.reasons[n].c_str());
}

void read_level_sections_or_stop(LevelSections& sections, const char* root) {
  TraceScope scope("read_level_sections");
  read_level_sections(sections, root, true);
  stop_on_broken_sections(sections);
}

void release_level_sections(LevelSections& sections) {
  for (Stamp& stamp : sections.stamps) {
    free(stamp.cells);
    list_free(stamp.markers);
  }
  sections = LevelSections();
}

void prepare_grid_block(GridBlock& block, const std::atomic<bool>* stop) {
  if (!block.cells) block.cells = try_allocate_cells();
  if (!block.cells) return;
  // Writing every page now is what makes the later build cheap; the value is
  // overwritten by the layout. One huge page at a time, so that a thread
  // waiting for this one never waits for more than one page.
  const size_t bytes = sizeof(int32_t) * GRID_VALUES;
  const size_t chunk = 2u << 20;
  char* cells = reinterpret_cast<char*>(block.cells);
  for (size_t done = 0; done < bytes && !(stop && *stop); done += chunk)
    memset(cells + done, 0xFF, std::min(chunk, bytes - done));
}

void release_grid_block(GridBlock& block) {
  free(block.cells);
  block.cells = nullptr;
}

World build_world(const LevelSections& sections, GridBlock& block, Rng& rng, List<PlacedSection>* placedSections) {
  TraceScope scope("build_world");
  std::string reason;
  CHECK_MSG(level_sections_usable(sections, reason), "laying out a level from broken sections: %s", reason.c_str());
  if (!block.cells) block.cells = try_allocate_cells();
  CHECK_MSG(block.cells != nullptr, "cannot allocate the level grid (%zu bytes)", sizeof(int32_t) * GRID_VALUES);

  World world = {};
  TileGrid& grid = world.grid;
  grid.width = LEVEL_WIDTH;
  grid.height = SECTION_HEIGHT;
  grid.cells = block.cells;

  // The random draws first, in the order the level is scanned: section by
  // section, and within one its markers row by row, left to right.
  List<int32_t> placed = {};  // stamp index of each section, left to right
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
  printf("sectionCount: %d\n", count);

  world.pos = world.camera = world.origin = Vec2{80, 60};
  return world;
}
