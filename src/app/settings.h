// Settings: the game's only persistent state, two volumes and the best
// distance, kept in "settings.txt" in the player's folder (player_files.h: the
// game's folder when it takes files, else the player's data folder). The App
// owns both values and passes the folder in.
//
//   std::string reason;
//   if (!app.settings.load(app.playerFolder, reason)) puts(reason.c_str());  // once at start-up; the game goes on
//   app.settings.record = best;                                             // at the end of a run
//   if (!app.settings.save(app.playerFolder, reason)) puts(reason.c_str());  // rewrites the whole file
//
// Neither prints: the caller logs the reason, and the game goes on either way
// (the record is only a nicety).
//
// File format, as written: "sfx %f\n", "music %f\n", "record %f\n". On reading,
// lines split on runs of '\r' and '\n', tokens on runs of ' ' and '\t'; the
// first token is the key (exact case), the second its value (atof; no number
// reads as 0). Unknown keys, blank lines and keys without a value are ignored;
// a key given twice keeps its last value.
#pragma once

#include <string>

#include "player_files.h"

// The file's name in the player's folder; also the one file an old habit may
// keep in a read-only game folder.
constexpr const char* SETTINGS_FILE = "settings.txt";

struct Settings {
  float sfx = 1.0f;     // effect volume, 0..1; carried through the file, applied nowhere
  float music = 0.5f;   // music volume, 0..1; carried through the file, applied nowhere
  float record = 0.0f;  // best distance reached, meters

  // Resets to the defaults, then reads "settings.txt" if it is there. A file
  // that exists but cannot be read leaves the defaults and gives false with
  // "could not read settings.txt, using the default settings".
  bool load(const PlayerFolder& folder, std::string& reason);

  // Replaces "settings.txt" with the three values; when it is a symbolic link,
  // on Linux the file it names is replaced and the link kept (Windows follows
  // no link: the link itself is replaced by the file). The old file stays whole
  // if the write fails; then the result is false with "could not save
  // settings.txt". In a folder that takes no new files the file is rewritten in
  // place instead.
  bool save(const PlayerFolder& folder, std::string& reason);
};
