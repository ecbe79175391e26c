/*
 * Probes the working directory once and turns what it finds into a PlayerFolder, which then maps
 * each player file name to its path; probe_game_folder's result feeds choose_player_folder.
 */
#include "player_files.h"

#include "platform.h"

GameFolderFacts probe_game_folder(const char* keptFile) {
  GameFolderFacts facts = {};
  facts.writable = folder_takes_new_files(keptFile);
  facts.keptFileWritable = file_exists(keptFile) && file_writable(keptFile);
  facts.keptFile = keptFile;
  return facts;
}

PlayerFolder choose_player_folder(const GameFolderFacts& facts, std::string (*userFolder)()) {
  if (facts.writable) return PlayerFolder{"", ""};
  return PlayerFolder{userFolder(), facts.keptFileWritable ? facts.keptFile : ""};
}

bool rewritten_in_place(const PlayerFolder& folder, const char* name) {
  // The emptiness test keeps an empty name from matching when no file is kept.
  return !folder.keptInGameFolder.empty() && folder.keptInGameFolder == name;
}

std::string player_file_path(const PlayerFolder& folder, const char* name) {
  // With "settings.txt" kept, that name stays bare while "out.gif" becomes folder + "out.gif".
  if (rewritten_in_place(folder, name)) return name;
  return folder.folder + name;
}

std::string describe_player_folder(const PlayerFolder& folder) {
  std::string text = folder.folder.empty() ? current_directory() : folder.folder;
  if (!folder.keptInGameFolder.empty()) text += " (" + folder.keptInGameFolder + " in " + current_directory() + ")";
  return text;
}
