// The parts of the platform layer that are the same on every system, built
// on the per-system pieces of platform_os.h.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>

#include "check.h"
#include "platform.h"
#include "platform_os.h"

char* try_read_entire_file(const char* path, int32_t* outLength) {
  FILE* f = open_regular_file(path);
  if (!f) return nullptr;
  int64_t length = file_length(f);
  if (length < 0 || length > INT32_MAX - 1) {
    fclose(f);
    return nullptr;
  }
  char* buffer = static_cast<char*>(malloc(size_t(length) + 1));
  CHECK(buffer != nullptr);
  size_t got = fread(buffer, 1, size_t(length), f);
  bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) {
    free(buffer);
    return nullptr;
  }
  buffer[got] = 0;
  if (outLength) *outLength = int32_t(got);
  return buffer;
}

char* read_entire_file(const char* path, int32_t* outLength) {
  char* buffer = try_read_entire_file(path, outLength);
  CHECK_MSG(buffer, "cannot read the file %s", path);
  return buffer;
}

void prefault_block(void* block, size_t bytes, const std::atomic<bool>* stop) {
  // One huge page at a time: the unit the system maps in where it has them.
  const size_t piece = 2u << 20;
  char* start = static_cast<char*>(block);
  for (size_t done = 0; done < bytes && !(stop && *stop); done += piece)
    memset(start + done, 0xFF, std::min(piece, bytes - done));
}
