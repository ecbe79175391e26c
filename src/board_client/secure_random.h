// Bytes from the system's secure random source: getrandom on Linux,
// BCryptGenRandom on Windows, crypto.getRandomValues in the browser. One file
// per platform.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills `size` bytes; false when the source failed (nothing is then to be trusted).
bool secure_random_bytes(uint8_t* bytes, size_t size);
