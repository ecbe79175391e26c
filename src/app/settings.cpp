#include "app/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform.h"
#include "trace.h"

bool Settings::load(const PlayerFolder& folder, std::string& reason) {
  TraceScope scope("void Settings::load()");
  *this = Settings{};
  std::string file = player_file_path(folder, SETTINGS_FILE);
  const char* path = file.c_str();
  if (!file_exists(path)) return true;
  // The file exists, so not being able to read it is worth a line.
  char* text = try_read_entire_file(path);
  if (!text) {
    reason = "could not read " + file + ", using the default settings";
    return false;
  }
  // strtok_r keeps its position in our own variables, so lines and the tokens
  // within a line can be split with two nested cursors.
  char* lineCursor = nullptr;
  for (char* line = strtok_r(text, "\r\n", &lineCursor); line; line = strtok_r(nullptr, "\r\n", &lineCursor)) {
    char* tokenCursor = nullptr;
    const char* key = strtok_r(line, " \t", &tokenCursor);
    if (!key) continue;  // a line of only blanks
    float* field = nullptr;
    if (strcmp(key, "sfx") == 0)
      field = &sfx;
    else if (strcmp(key, "music") == 0)
      field = &music;
    else if (strcmp(key, "record") == 0)
      field = &record;
    if (!field) continue;
    const char* value = strtok_r(nullptr, " \t", &tokenCursor);
    if (!value) continue;  // a key with nothing after it keeps what it had
    *field = float(atof(value));
  }
  free(text);
  return true;
}

static void append_line(std::string& out, const char* key, float value) {
  // The longest "%f" of a float is 47 characters (-FLT_MAX with six decimals).
  char line[64];
  int length = snprintf(line, sizeof line, "%s %f\n", key, double(value));
  out.append(line, size_t(length));
}

bool Settings::save(const PlayerFolder& folder, std::string& reason) {
  TraceScope scope("bool Settings::save()");
  std::string text;
  append_line(text, "sfx", sfx);
  append_line(text, "music", music);
  append_line(text, "record", record);
  std::string file = player_file_path(folder, SETTINGS_FILE);
  const char* path = file.c_str();
  // Written beside the old file and renamed over it, so a crash or a full disk
  // halfway through never leaves the record truncated or empty. A folder that
  // takes no new files but holds a writable record (the game's read-only
  // folder, or a shared folder the player may only write that file in) still
  // gets the record, rewritten in place.
  std::string target = save_target(path);
  bool inPlace = rewritten_in_place(folder, SETTINGS_FILE) || !folder_takes_new_files(target.c_str());
  bool saved = !target.empty() && (inPlace ? write_file_in_place(target.c_str(), text.data(), text.size())
                                           : write_file_atomically(target.c_str(), text.data(), text.size()));
  if (!saved) reason = "could not save " + file;
  return saved;
}
