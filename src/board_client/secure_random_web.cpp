/*
 * Fills the buffer through the browser's crypto.getRandomValues, called from JavaScript on the
 * wasm heap in slices of at most 65536 bytes.
 */
#include <emscripten.h>

#include "board_client/secure_random.h"

// crypto.getRandomValues takes at most 65536 bytes at a time.
EM_JS(int, fill_from_crypto, (uint8_t * bytes, int size), {
  try {
    for (let at = 0; at < size; at += 65536)
      crypto.getRandomValues(HEAPU8.subarray(bytes + at, bytes + Math.min(size, at + 65536)));
    return 1;
  } catch (e) {
    return 0;
  }
});

// A JavaScript exception makes the fill return 0, which becomes false.
bool secure_random_bytes(uint8_t* bytes, size_t size) { return fill_from_crypto(bytes, int(size)) != 0; }
