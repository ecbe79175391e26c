/*
 * Builds the text of two refusals: what a body that did not read as a replay starts with, shown
 * beside REPLAY_MAGIC, and the rate limit's 429 message.
 */
#include "board/refusals.h"

#include <cstdio>

#include "replay/replay.h"

std::string not_a_replay_reason(const std::string& body) {
  if (body.empty()) return "the body is empty";
  const size_t shown = std::min<size_t>(body.size(), 16);
  bool printable = true;
  // Only the first 16 bytes are tested. Any byte below 0x20, or at 0x7f and above, switches to
  // hex, which shows at most 8 bytes, as in "bytes 00 01 02".
  for (size_t i = 0; i < shown; i++) printable = printable && body[i] >= 0x20 && body[i] < 0x7f;
  std::string start;
  if (printable) {
    start = "\"" + body.substr(0, shown) + (body.size() > shown ? "...\"" : "\"");
  } else {
    for (size_t i = 0; i < std::min<size_t>(shown, 8); i++) {
      char hex[4];
      snprintf(hex, sizeof hex, "%02x", unsigned(static_cast<unsigned char>(body[i])));
      start += (i ? " " : "") + std::string(hex);
    }
    start = "bytes " + start;
  }
  return "a replay starts with \"" + std::string(REPLAY_MAGIC, sizeof REPLAY_MAGIC) + "\"; this body (" +
         std::to_string(body.size()) + " bytes) starts with " + start;
}

std::string rate_limit_message(const char* who, int perMinute, int retryAfterSeconds) {
  return std::string("too many submissions from this ") + who + " (" + std::to_string(perMinute) +
         " a minute); try again in " + std::to_string(retryAfterSeconds) +
         (retryAfterSeconds == 1 ? " second" : " seconds");
}
