// Fuzzes the settings reader: any bytes as "settings.txt". The values read must
// match a plain reference split of the same text, and what the game writes back
// must read back to the same values and be written again byte for byte.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "app/settings.h"

namespace {

void write_bytes(const char* path, const void* bytes, size_t size) {
  FILE* f = fopen(path, "wb");
  FUZZ_EXPECT(f != nullptr, "cannot write %s", path);
  FUZZ_EXPECT(fwrite(bytes, 1, size, f) == size, "short write");
  fclose(f);
}

std::string read_bytes(const char* path) {
  FILE* f = fopen(path, "rb");
  FUZZ_EXPECT(f != nullptr, "%s is missing after a save", path);
  std::string text;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  fclose(f);
  return text;
}

// The format as documented in settings.h, split by hand: lines on '\r'/'\n',
// tokens on ' '/'\t', the text ending at its first zero byte like a C string.
Settings reference_parse(const uint8_t* data, size_t size) {
  Settings s;
  std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    std::string tokens[2];
    size_t t = 0, i = 0;
    while (t < 2) {
      i = line.find_first_not_of(" \t", i);
      if (i == std::string::npos) break;
      size_t stop = line.find_first_of(" \t", i);
      if (stop == std::string::npos) stop = line.size();
      tokens[t++] = line.substr(i, stop - i);
      i = stop;
    }
    if (t < 2) continue;
    float value = float(atof(tokens[1].c_str()));
    if (tokens[0] == "sfx")
      s.sfx = value;
    else if (tokens[0] == "music")
      s.music = value;
    else if (tokens[0] == "record")
      s.record = value;
  }
  return s;
}

// Equal, counting any two NaNs of the same sign as equal ("%f" drops NaN payloads).
bool same(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return memcmp(&a, &b, sizeof a) == 0;
}

bool same(const Settings& a, const Settings& b) {
  return same(a.sfx, b.sfx) && same(a.music, b.music) && same(a.record, b.record);
}

std::string as_written(const Settings& s) {
  char text[256];
  snprintf(text, sizeof text, "sfx %f\nmusic %f\nrecord %f\n", double(s.sfx), double(s.music), double(s.record));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool inFolder = chdir(fuzz_scratch_folder("settings")) == 0;
  FUZZ_EXPECT(inFolder, "cannot enter the scratch folder");
  std::string reason;
  const PlayerFolder folder = {};  // the working directory
  Settings settings;

  write_bytes("settings.txt", data, size);
  settings.load(folder, reason);
  Settings expected = reference_parse(data, size);
  FUZZ_EXPECT(same(settings, expected), "read sfx %g music %g record %g, want %g %g %g", settings.sfx, settings.music,
              settings.record, expected.sfx, expected.music, expected.record);

  FUZZ_EXPECT(settings.save(folder, reason), "save failed");
  std::string first = read_bytes("settings.txt");
  FUZZ_EXPECT(first == as_written(expected), "wrote \"%s\"", first.c_str());

  settings.load(folder, reason);
  std::string again = as_written(settings);
  FUZZ_EXPECT(again == first, "\"%s\" reads back as \"%s\"", first.c_str(), again.c_str());
  FUZZ_EXPECT(settings.save(folder, reason), "second save failed");
  FUZZ_EXPECT(read_bytes("settings.txt") == first, "second save differs");
  return 0;
}
