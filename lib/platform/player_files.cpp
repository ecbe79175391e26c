#include "player_files.h"

#include <cstring>

#include "platform.h"

static const char* const SETTINGS_NAME = "settings.txt";

PlayerFolder playerFolder;

GameFolderFacts probe_game_folder() {
  GameFolderFacts facts = {};
  facts.writable = folder_takes_new_files(SETTINGS_NAME);
  facts.settingsWritable = file_exists(SETTINGS_NAME) && file_writable(SETTINGS_NAME);
  return facts;
}

PlayerFolder choose_player_folder(const GameFolderFacts& facts, std::string (*userFolder)()) {
  if (facts.writable) return PlayerFolder{"", false};
  return PlayerFolder{userFolder(), facts.settingsWritable};
}

std::string player_file_path(const char* name) {
  if (playerFolder.settingsInGameFolder && strcmp(name, SETTINGS_NAME) == 0) return name;
  return playerFolder.folder + name;
}

std::string describe_player_folder() {
  std::string text = playerFolder.folder.empty() ? current_directory() : playerFolder.folder;
  if (playerFolder.settingsInGameFolder) text += " (settings.txt in " + current_directory() + ")";
  return text;
}

bool settings_saved_in_place() { return playerFolder.settingsInGameFolder; }
