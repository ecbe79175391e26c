/*
 * Fills the buffer through getrandom, looping until every byte is filled; an interrupted call
 * retries, and any other failure returns false.
 */
#include <sys/random.h>

#include <cerrno>

#include "board_client/secure_random.h"

bool secure_random_bytes(uint8_t* bytes, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    ssize_t got = getrandom(bytes + filled, size - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    filled += size_t(got);
  }
  return true;
}
