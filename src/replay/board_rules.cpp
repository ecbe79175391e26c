/*
 * Checks player names and run ids against fixed length limits and allowed character sets, each
 * rule in one pass with an early return at the first break.
 */
#include "replay/board_rules.h"

// Checks run in order (length, characters, edge spaces) and the first one broken sets the reason.
// Whether plain char is signed or unsigned, any byte of 0x80 or above fails the range test, as
// either a negative value or one above 0x7e.
bool valid_player_name(const std::string& name, std::string& reason) {
  if (name.empty() || name.size() > PLAYER_NAME_MAX) {
    reason = "a name has 1 to 16 characters";
    return false;
  }
  for (char c : name)
    if (c < 0x20 || c > 0x7e) {
      reason = "a name holds only the characters the game draws (printable ASCII)";
      return false;
    }
  // Reached only with a non-empty name, so front and back are valid; a name of one space fails
  // here.
  if (name.front() == ' ' || name.back() == ' ') {
    reason = "a name neither starts nor ends with a space";
    return false;
  }
  return true;
}

// For callers that need only the verdict; the reason is dropped.
bool valid_player_name(const std::string& name) {
  std::string reason;
  return valid_player_name(name, reason);
}

// Compares character ranges directly rather than calling isalnum, so the locale cannot widen the
// accepted set.
bool valid_run_id(const std::string& id) {
  if (id.empty() || id.size() > RUN_ID_MAX) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
      return false;
  return true;
}
