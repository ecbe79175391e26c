// The rules the game and its board both check, written once: a player's name
// (the game asks for one the board takes; the board refuses any other) and a
// run id (what the board makes and what a link may name). Here because both
// the board and the board's client stand on the replay library. The page
// checks a run link before the game has loaded: web/page.js repeats the id
// rule in JavaScript (RUN_ID), and tests/replay/board_rules_test.cpp holds the
// two to one table. (A name the page asks for goes to the game's check.) Pure functions; any thread.
//
//   std::string why;
//   if (!valid_player_name(name, why)) puts(why.c_str());
#pragma once

#include <cstddef>
#include <string>

const size_t PLAYER_NAME_MAX = 16;
const size_t RUN_ID_MAX = 64;

// 1 to 16 characters the game's font draws (printable ASCII, 0x20 to 0x7e),
// no space at either end. False with the reason otherwise.
bool valid_player_name(const std::string& name, std::string& reason);
bool valid_player_name(const std::string& name);

// 1 to 64 ASCII letters, digits, '-' or '_'. The board makes 24 lower-case hex
// digits; the wider set keeps every id a link may carry safe in a path.
bool valid_run_id(const std::string& id);
