// Reading one section file, shared by the pieces of the level reader:
// section_reader.cpp defines these, section_check.cpp and level_sections.cpp use them.
#pragma once

#include <cstdint>
#include <string>

#include "check.h"
#include "level/level.h"

// printf into a std::string.
std::string format_text(const char* fmt, ...) PRINTF_LIKE(1, 2);

// The folder of a file, with its trailing slash ("res/" for "res/section3.json").
std::string folder_of(const char* path);

// load_section without its one line of output: a level read ahead on a worker
// must not print before the start-up lines that come earlier in the log.
// `unopened` says the file could not be opened at all.
bool read_section(Section& section, const char* path, std::string& reason, bool& unopened);
