// Player files: the one folder that receives the files a game writes for its
// player. It is chosen once at start-up and then held by the caller as a value;
// data shipped with the game is always read from the executable's folder, the
// working directory.
//
//   PlayerFolder folder = choose_player_folder(probe_game_folder("settings.txt"), user_data_folder);
//   FILE* f = fopen(player_file_path(folder, "out.gif").c_str(), "wb");
//
// The rule: the executable's folder when the game may create files there (a
// portable copy, the build folder), otherwise the player's own data folder.
// One exception keeps an old habit working: a writable file of the name the
// caller gives (the game's settings) already sitting in a read-only executable
// folder stays the one read and saved, and is then rewritten in place, since
// no temporary file can be made beside it.
#pragma once

#include <string>

// What start-up finds out about the executable's folder.
struct GameFolderFacts {
  bool writable;           // new files can be created there
  bool keptFileWritable;   // the kept file is there and may be rewritten
  std::string keptFile;    // the name of the one file that may stay in the executable's folder
};

struct PlayerFolder {
  std::string folder;             // "" for the working directory, otherwise ends in '/'
  std::string keptInGameFolder;   // the one file that stays in the working directory, rewritten in place; "" for none
};

// Looks at the working directory (start-up has made it the executable's
// folder). `keptFile`: the name of the file the exception above applies to.
GameFolderFacts probe_game_folder(const char* keptFile);

// Applies the rule. `userFolder` is asked only when the executable's folder
// will not do; it returns the player's data folder ending in '/', created if
// needed, or "" when there is none (the working directory is kept then, and
// saves fail as they did before).
PlayerFolder choose_player_folder(const GameFolderFacts& facts, std::string (*userFolder)());

// Where the player's file `name` is read and written.
std::string player_file_path(const PlayerFolder& folder, const char* name);

// The chosen folder as an absolute path for the start-up log, with the kept
// file's exception when it applies: "<folder> (<name> in <working directory>)".
std::string describe_player_folder(const PlayerFolder& folder);

// True when the player's file `name` must be rewritten in place rather than
// replaced: it is the file kept in a read-only executable folder.
bool rewritten_in_place(const PlayerFolder& folder, const char* name);
