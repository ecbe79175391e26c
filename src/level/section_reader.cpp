// The section reader: a file's text parsed (section_parser.h), then its
// document walked into a Section, the first fault named as the reason.
#include "level/section_reader.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "check.h"
#include "level/section_parser.h"
#include "platform.h"

using nlohmann::json;

// Returns a heap copy made by strdup that the caller must free; for n = 3 it gives
// "res/section3.json". The 32-byte buffer holds the 16 fixed characters, the longest int32
// ("-2147483648", 11 characters) and the terminator.
char* section_path(int32_t n) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "res/section%d.json", n);
  return strdup(buffer);
}

// Output longer than 511 characters is cut short by vsnprintf, which still ends the buffer with a
// zero.
std::string format_text(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  char buffer[512];
  vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

// Only '/' counts as a separator; a path with none gives an empty folder, so names joined to it
// stay relative to the working directory.
std::string folder_of(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? std::string(path, slash + 1) : std::string();
}

namespace {

// is_number_integer holds for both signed and unsigned JSON integers and not for floats, so 3.0 is
// refused. Unsigned values are bounded before any signed conversion: 4294967295 exceeds INT32_MAX
// and returns false, and -5 takes the signed path and returns true.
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

// Walks one file's document, remembering the first fault as the reason.
struct Reader {
  // The prefix of every reason this reader writes.
  const char* path;
  // The caller's string, overwritten by fail.
  std::string& reason;
  // Holds the layers[i].data numbers, which the document itself stores only as empty lists.
  const SectionParser& parser;

  // Overwrites the reason, but every caller returns at once on false, so the first fault found is
  // the one reported.
  bool fail(const std::string& what) {
    reason = format_text("%s: %s", path, what.c_str());
    return false;
  }

  // A required integer key of an object, as int32.
  bool get_int(const json& object, const char* key, const std::string& where, int32_t& out) {
    auto it = object.find(key);
    if (it == object.end()) return fail(where + "." + key + " is missing");
    if (!read_int32(*it, out)) return fail(where + "." + key + " is not a 32-bit integer");
    return true;
  }

  // Accepts integer and float JSON numbers alike, converting either to float.
  bool get_float(const json& object, const char* key, const std::string& where, float& out) {
    auto it = object.find(key);
    if (it == object.end()) return fail(where + "." + key + " is missing");
    if (!it->is_number()) return fail(where + "." + key + " is not a number");
    out = it->get<float>();
    return true;
  }

  // Called only for a layer that has "data", so the lookup below finds the key. index is the
  // layer's position in "layers", the same number the parser stored the captured list under.
  bool read_tile_layer(const json& layer, size_t index, const std::string& where, Section& section) {
    if (!layer["data"].is_array()) return fail(where + ".data is not an array");
    const DataCapture* numbers = parser.find(index);
    CHECK(numbers != nullptr);  // every layers[i].data list is captured while parsing
    // badIndex marks the first element that is not an int32, and a nested list or object counts as
    // one bad element. For data [1, 2.5, 3] the reason reads "layers[0].data[1] is not a 32-bit
    // integer".
    if (numbers->badIndex >= 0)
      return fail(format_text("%s.data[%lld] is not a 32-bit integer", where.c_str(), numbers->badIndex));
    MapLayer mapLayer = {};
    // Room is reserved before the copy, and len is set only after the numbers are in place.
    list_reserve(mapLayer.data, uint32_t(numbers->numbers.size()));
    if (!numbers->numbers.empty())
      memcpy(mapLayer.data.data, numbers->numbers.data(), sizeof(int32_t) * numbers->numbers.size());
    mapLayer.data.len = uint32_t(numbers->numbers.size());
    // The layer joins the section before its other keys are read, so a fault
    // below leaves nothing unowned.
    MapLayer& added = list_add(section.mapLayers, mapLayer);
    // The four keys are read straight into the added layer, in this order, and the first one
    // missing or out of range ends the read.
    if (!get_int(layer, "height", where, added.height) || !get_int(layer, "width", where, added.width) ||
        !get_int(layer, "x", where, added.x) || !get_int(layer, "y", where, added.y))
      return false;
    // Without properties the layer keeps the zeroed impassable value it got from the empty
    // initializer.
    auto properties = layer.find("properties");
    if (properties == layer.end()) return true;
    if (!properties->is_array()) return fail(where + ".properties is not an array");
    for (size_t i = 0; i < properties->size(); i++) {
      const json& property = (*properties)[i];
      std::string at = format_text("%s.properties[%zu]", where.c_str(), i);
      if (!property.is_object()) return fail(at + " is not an object");
      auto name = property.find("name");
      if (name == property.end()) return fail(at + ".name is missing");
      if (!name->is_string()) return fail(at + ".name is not a string");
      // Properties with other names get no check of their value; when "impassable" appears more
      // than once, the last one sets the flag.
      if (name->get_ref<const std::string&>() != "impassable") continue;
      auto value = property.find("value");
      if (value == property.end()) return fail(at + ".value is missing");
      if (!value->is_boolean()) return fail(at + ".value is not a boolean");
      added.impassable = value->get<bool>();
    }
    return true;
  }

  // Points from every object layer go into the one section list in file order; those added before
  // a faulty object remain in the section.
  bool read_object_layer(const json& layer, const std::string& where, Section& section) {
    const json& objects = layer["objects"];
    if (!objects.is_array()) return fail(where + ".objects is not an array");
    for (size_t i = 0; i < objects.size(); i++) {
      const json& object = objects[i];
      std::string at = format_text("%s.objects[%zu]", where.c_str(), i);
      if (!object.is_object()) return fail(at + " is not an object");
      Vec2 point;
      if (!get_float(object, "x", at, point.x) || !get_float(object, "y", at, point.y)) return false;
      list_add(section.objectPoints, point);
    }
    return true;
  }

  std::string folder() const { return folder_of(path); }

  // The sheet name is checked as text first, then resolved against the section file's folder,
  // checked for existence, loaded, and added as a tileset.
  bool read_tileset(const json& tileset, const std::string& where, Section& section) {
    if (!tileset.is_object()) return fail(where + " is not an object");
    auto image = tileset.find("image");
    if (image == tileset.end()) return fail(where + ".image is missing");
    if (!image->is_string()) return fail(where + ".image is not a string");
    const std::string& name = image->get_ref<const std::string&>();
    // A map names its sheet relative to its own folder; it may not reach
    // anywhere else on the machine.
    bool outside = name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos;
    // Splits on either slash and flags any segment that is exactly "..": "tiles/../x.png" is
    // refused, "a..b.png" is not. A trailing slash yields an empty last segment at start == size,
    // which never matches.
    for (size_t start = 0; start <= name.size() && !outside;) {
      size_t end = name.find_first_of("/\\", start);
      if (end == std::string::npos) end = name.size();
      if (name.compare(start, end - start, "..") == 0) outside = true;
      start = end + 1;
    }
    if (outside)
      return fail(
          format_text("%s.image \"%s\" is not a file name inside the map's folder", where.c_str(), name.c_str()));
    // For path "res/section3.json" and image "sheet.png" this gives "res/sheet.png".
    std::string imagePath = folder() + name;
    if (!file_exists(imagePath.c_str()))
      return fail(format_text("%s.image \"%s\" cannot be opened", where.c_str(), imagePath.c_str()));
    // A broken sheet is a fault of this section like any other, not a reason
    // to stop inside the reader.
    Image sheet = {};
    if (!try_load_image(imagePath.c_str(), sheet))
      return fail(format_text("%s.image \"%s\" is not a readable image", where.c_str(), imagePath.c_str()));
    // The sheet's pixels are later freed through tileset.image.pixels in release_section.
    list_add(section.tilesets, make_tileset(sheet, 16, 16));
    return true;
  }

  // Both "layers" and "tilesets" are optional. Layer entries that are not objects, or that have
  // neither "data" nor "objects", are skipped without a fault, and a layer with both is read only
  // as a tile layer.
  bool read(const json& root, Section& section) {
    if (!root.is_object()) return fail("the root is not an object");
    auto layers = root.find("layers");
    if (layers != root.end()) {
      if (!layers->is_array()) return fail("layers is not an array");
      for (size_t i = 0; i < layers->size(); i++) {
        const json& layer = (*layers)[i];
        if (!layer.is_object()) continue;
        std::string where = format_text("layers[%zu]", i);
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
        if (!read_tileset((*tilesets)[i], format_text("tilesets[%zu]", i), section)) return false;
    }
    return true;
  }
};

}  // namespace

// unopened is true only when the file could not be read at all; every other failure leaves it
// false and still fills reason.
bool read_section(Section& section, const char* path, std::string& reason, bool& unopened) {
  int32_t length = 0;
  char* text = try_read_entire_file(path, &length);
  unopened = !text;
  if (!text) {
    reason = format_text("%s: cannot be opened", path);
    return false;
  }
  // Only the first JSON value counts: the parser stops after it (strict = false).
  json root;
  SectionParser parser(root);
  bool parsed = false;
  // The DOM builder was made with exceptions on, so a syntax error arrives as a json exception and
  // its message goes into the reason.
  try {
    parsed = json::sax_parse(text, text + length, &parser, json::input_format_t::json, false, false);
  } catch (const json::exception& e) {
    reason = format_text("%s: not valid JSON (%s)", path, e.what());
  }
  // Freed on both paths, since the document and the parser's captures now hold everything the walk
  // needs.
  free(text);
  if (!parsed) {
    // Covers a parse that returns false without throwing, so a failed parse always leaves a
    // reason.
    if (reason.empty()) reason = format_text("%s: not valid JSON", path);
    return false;
  }
  // The parser goes along because the tile numbers live in its captures, not in root.
  Reader reader{path, reason, parser};
  return reader.read(root, section);
}

// Prints only when the file could not be opened; every other fault is left in reason for the
// caller.
bool load_section(Section& section, const char* path, std::string& reason) {
  bool unopened = false;
  bool ok = read_section(section, path, reason, unopened);
  if (unopened) printf("Could not read mapfile\n");
  return ok;
}
// Each layer's numbers are freed before the layer list that holds them. A section left partly
// filled by a failed read is released the same way.
void release_section(Section& section) {
  for (MapLayer& layer : section.mapLayers) list_free(layer.data);
  list_free(section.mapLayers);
  for (Tileset& tileset : section.tilesets) free(tileset.image.pixels);
  list_free(section.tilesets);
  list_free(section.objectPoints);
}
