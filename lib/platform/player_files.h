// Player files: the one folder that receives the files the game writes for the
// player ("settings.txt", "out.gif", "trace.json", and any later one). It is
// chosen once at start-up, before the settings are read; the data under "res/"
// is always read from the executable's folder, the working directory.
//
//   playerFolder = choose_player_folder(probe_game_folder(), user_data_folder);
//   FILE* f = fopen(player_file_path("out.gif").c_str(), "wb");
//
// The rule: the executable's folder when the game may create files there (a
// portable copy, the build folder), otherwise the player's own data folder.
// One exception keeps an old habit working: a writable "settings.txt" already
// sitting in a read-only executable folder stays the one read and saved, and is
// then rewritten in place, since no temporary file can be made beside it.
#pragma once

#include <string>

// What start-up finds out about the executable's folder.
struct GameFolderFacts {
  bool writable;          // new files can be created there
  bool settingsWritable;  // a "settings.txt" is there and may be rewritten
};

struct PlayerFolder {
  std::string folder;                 // "" for the working directory, otherwise ends in '/'
  bool settingsInGameFolder = false;  // "settings.txt" stays in the working directory, rewritten in place
};

// Looks at the working directory (start-up has made it the executable's folder).
GameFolderFacts probe_game_folder();

// Applies the rule. `userFolder` is asked only when the executable's folder
// will not do; it returns the player's data folder ending in '/', created if
// needed, or "" when there is none (the working directory is kept then, and
// saves fail as they did before).
PlayerFolder choose_player_folder(const GameFolderFacts& facts, std::string (*userFolder)());

// The folder start-up chose; the working directory until then.
extern PlayerFolder playerFolder;

// Where the player's file `name` is read and written.
std::string player_file_path(const char* name);

// The chosen folder as an absolute path for the start-up log, with the
// "settings.txt" exception when it applies.
std::string describe_player_folder();

// True when "settings.txt" must be rewritten in place rather than replaced.
bool settings_saved_in_place();
