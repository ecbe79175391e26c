/*
 * Loads, creates and saves the player's board name and key, each kept as one line in its own file
 * in the player's folder. Loading turns a missing, unreadable or malformed value into "". A new
 * key comes from 16 bytes of the system's random source as 32 lowercase hex digits. Each value is
 * written to its file before it is set on `player`.
 */
#include "board_client/player_identity.h"

#include <cstdlib>

#include "board_client/secure_random.h"
#include "platform.h"
#include "replay/replay_save.h"

static const char NAME_FILE[] = "player-name.txt";
static const char KEY_FILE[] = "player-key.txt";

static bool valid_key(const std::string& key) {
  // Exactly the form make_player_key writes.
  if (key.size() != 32) return false;
  for (char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

static std::string first_line_of_file(const std::string& path) {
  int32_t length = 0;
  char* bytes = try_read_entire_file(path.c_str(), &length);
  if (!bytes) return "";
  std::string text(bytes, size_t(length));
  free(bytes);
  // Only the first line counts, so the newline keep_line adds is dropped.
  return text.substr(0, text.find_first_of("\r\n"));
}

PlayerIdentity load_player_identity(const std::string& folder) {
  PlayerIdentity player;
  player.name = first_line_of_file(path_in_folder(folder.c_str(), NAME_FILE));
  if (!valid_player_name(player.name)) player.name.clear();
  player.key = first_line_of_file(path_in_folder(folder.c_str(), KEY_FILE));
  if (!valid_key(player.key)) player.key.clear();
  return player;
}

static bool keep_line(const std::string& folder, const char* name, const std::string& line, std::string& error) {
  std::string path = path_in_folder(folder.c_str(), name);
  std::string text = line + "\n";
  if (write_file_atomically(path.c_str(), text.data(), text.size())) return true;
  error = std::string("could not save ") + path;
  return false;
}

bool make_player_key(PlayerIdentity& player, const std::string& folder, std::string& error) {
  uint8_t bytes[16];
  if (!secure_random_bytes(bytes, sizeof bytes)) {
    error = "the system's random source failed: no player key";
    return false;
  }
  static const char HEX[] = "0123456789abcdef";
  std::string key;
  // Each byte becomes two hex digits, high nibble first: 0xa7 gives "a7".
  for (uint8_t b : bytes) {
    key += HEX[b >> 4];
    key += HEX[b & 15];
  }
  // The file is written before `player` changes, so a failed save leaves the old key in place.
  if (!keep_line(folder, KEY_FILE, key, error)) return false;
  player.key = key;
  return true;
}

bool save_player_name(PlayerIdentity& player, const std::string& folder, const std::string& name, std::string& error) {
  if (!valid_player_name(name)) {
    error = "a name is 1 to 16 letters, digits or signs";
    return false;
  }
  if (!keep_line(folder, NAME_FILE, name, error)) return false;
  player.name = name;
  return true;
}
