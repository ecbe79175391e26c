/*
 * Fills the buffer from the system-preferred generator; a zero status means success.
 */
#include <windows.h>
#include <bcrypt.h>

#include "board_client/secure_random.h"

bool secure_random_bytes(uint8_t* bytes, size_t size) {
  return BCryptGenRandom(nullptr, bytes, ULONG(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}
