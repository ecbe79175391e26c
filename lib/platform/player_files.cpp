#include "player_files.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "platform.h"

static const char* const SETTINGS_NAME = "settings.txt";

PlayerFolder playerFolder;

GameFolderFacts probe_game_folder() {
  GameFolderFacts facts = {};
  // Creating a file needs write and search permission on the folder; access()
  // also says no on a read-only mount, which a permission check would miss.
  facts.writable = access(".", W_OK | X_OK) == 0;
  facts.settingsWritable = file_exists(SETTINGS_NAME) && access(SETTINGS_NAME, W_OK) == 0;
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

static std::string working_directory() {
  char path[PATH_MAX];
  if (!getcwd(path, sizeof path)) return "./";
  std::string folder = path;
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string describe_player_folder() {
  std::string text = playerFolder.folder.empty() ? working_directory() : playerFolder.folder;
  if (playerFolder.settingsInGameFolder) text += " (settings.txt in " + working_directory() + ")";
  return text;
}

bool settings_saved_in_place() { return playerFolder.settingsInGameFolder; }
