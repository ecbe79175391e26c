// The board the game sends its runs to: "--board URL", else the OSTREL_BOARD
// variable, else the first line of "board.txt" in the player's folder. With
// none, nothing is sent and the game is as it was. Only "http://" and
// "https://" addresses with a host are taken; a trailing '/' is dropped.
//
//   std::string error;
//   std::string board = choose_board_address(line.board, getenv("OSTREL_BOARD"), boardTxt, error);
//   if (!error.empty()) puts(error.c_str());  // a bad address: nothing is sent
#pragma once

#include <string>

// `option` and `variable` may be null; `boardTxt` is the file's contents ("" when there is none).
std::string choose_board_address(const char* option, const char* variable, const std::string& boardTxt,
                                 std::string& error);

// An address as the board takes it: "http://" or "https://", a host, no
// spaces or control characters; without a trailing '/'. "" when it is not one.
std::string normalize_board_address(const std::string& text);
