// The player on a board: a name (1 to 16 printable ASCII characters, asked once
// at the first run to be sent) and a random key (32 hex digits, made once from
// the system's secure random source) that holds the name. Both live in the
// player's folder, each in a file of its own, written atomically:
// "player-name.txt" and "player-key.txt".
//
//   PlayerIdentity player = load_player_identity(folder);
//   if (player.key.empty()) make_player_key(player, folder, error);
//   if (player.name.empty()) ... ask, then save_player_name(player, folder, name, error)
#pragma once

#include <string>

#include "replay/board_rules.h"  // valid_player_name, PLAYER_NAME_MAX

struct PlayerIdentity {
  std::string name;  // "" until the player gave one
  std::string key;   // 32 lowercase hex digits; "" until made
};

// Reads both files; one missing or not valid reads as "".
PlayerIdentity load_player_identity(const std::string& folder);

// Makes and keeps a new key; false with the reason when the random source or the write failed.
bool make_player_key(PlayerIdentity& player, const std::string& folder, std::string& error);

// Keeps a valid name; false with the reason otherwise.
bool save_player_name(PlayerIdentity& player, const std::string& folder, const std::string& name, std::string& error);
