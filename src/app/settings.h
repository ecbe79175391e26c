// Settings: the game's only persistent state, two volumes and the best
// distance, kept in "settings.txt" in the working directory.
//
//   settings.load();            // once at start-up: defaults, then whatever the file holds
//   settings.record = best;     // at the end of a run
//   settings.save();            // rewrites the whole file; false when it could not
//
// File format, as written: "sfx %f\n", "music %f\n", "record %f\n". On reading,
// lines split on runs of '\r' and '\n', tokens on runs of ' ' and '\t'; the
// first token is the key (exact case), the second its value (atof; no number
// reads as 0). Unknown keys, blank lines and keys without a value are ignored;
// a key given twice keeps its last value.
#pragma once

struct Settings {
  float sfx = 1.0f;     // effect volume, 0..1; carried through the file, applied nowhere
  float music = 0.5f;   // music volume, 0..1; carried through the file, applied nowhere
  float record = 0.0f;  // best distance reached, meters

  // Resets to the defaults, then reads "settings.txt" if it is there. A file
  // that exists but cannot be read logs one line and leaves the defaults.
  void load();

  // Replaces "settings.txt" with the three values; when it is a symbolic link,
  // the file it names is replaced and the link kept. The old file stays whole
  // if the write fails; then one line is logged and the result is false. In a
  // folder that takes no new files the file is rewritten in place instead.
  bool save();
};

extern Settings settings;
