// The per-system pieces that platform_common.cpp builds on; each
// platform_<system>.cpp defines them. Not for the library's callers.
#pragma once

#include <cstdint>
#include <cstdio>

// Opens `path` for reading in binary, only when it names a regular file on a
// disk: a folder, a pipe or a device ("CON", a FIFO) gives null, since
// reading one could block the game for good.
FILE* open_regular_file(const char* path);

// The length in bytes of a file opened by open_regular_file, with its
// position back at the start; -1 when it cannot be told.
int64_t file_length(FILE* f);
