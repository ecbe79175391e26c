/*
 * Picks the board address and checks it: choose_board_address takes the first source present, and
 * normalize_board_address accepts or refuses it, with the error naming that source.
 */
#include "board_client/board_address.h"

#include <cstdint>

// Returns the text before the first CR or LF, with spaces and tabs trimmed from both ends; "" when
// that line is blank.
static std::string first_line(const std::string& text) {
  size_t end = text.find_first_of("\r\n");
  std::string line = text.substr(0, end);
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = line.find_last_not_of(" \t");
  return line.substr(first, last - first + 1);
}

std::string normalize_board_address(const std::string& text) {
  std::string address = text;
  // The prefix's length, or 0; rfind at position 0 matches only at the start.
  size_t scheme = address.rfind("http://", 0) == 0 ? 7 : address.rfind("https://", 0) == 0 ? 8 : 0;
  if (scheme == 0) return "";
  for (char c : address)
    if (uint8_t(c) <= ' ' || uint8_t(c) >= 127) return "";
  while (address.size() > scheme && address.back() == '/') address.pop_back();
  size_t hostEnd = address.find('/', scheme);
  if (hostEnd == scheme || address.size() == scheme) return "";
  return address;
}

std::string choose_board_address(const char* option, const char* variable, const std::string& boardTxt,
                                 std::string& error) {
  error.clear();
  std::string given, source;
  // A non-null but empty option is still taken and fails as no address, while an empty variable
  // falls through to board.txt.
  if (option) {
    given = option;
    source = "--board";
  } else if (variable && *variable) {
    given = variable;
    source = "OSTREL_BOARD";
  } else {
    given = first_line(boardTxt);
    source = "board.txt";
    // An empty or blank board.txt means no board, not an error.
    if (given.empty()) return "";
  }
  std::string address = normalize_board_address(given);
  if (address.empty()) error = source + " is not a board address (http://HOST[:PORT] or https://...): " + given;
  return address;
}
