// Shared by the fuzz targets: a failed property stops the run with a message,
// which libFuzzer (or the replay test) reports together with the input.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_EXPECT(expr, ...)                                                       \
  do {                                                                               \
    if (!(expr)) {                                                                   \
      fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #expr, __FILE__, __LINE__); \
      fprintf(stderr, __VA_ARGS__);                                                  \
      fputc('\n', stderr);                                                           \
      abort();                                                                       \
    }                                                                                \
  } while (0)

// A fresh folder under /tmp for a target's files, made once per process.
const char* fuzz_scratch_folder(const char* name);
