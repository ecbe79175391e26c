// Platform: process set-up, the process clock and file access, the thin layer
// between the game and the operating system. One interface, one file per
// system: platform_posix.cpp (Linux, the browser), platform_win32.cpp
// (Windows). Paths are UTF-8 everywhere; '/' works as a separator everywhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// On Windows, where the game is a window program with no console of its own:
// when started from a console with nowhere else for its output, print there.
// Elsewhere nothing to do. Call first thing in main.
void use_parent_console();

// Monotonic nanoseconds from an arbitrary zero (the performance counter on
// Windows, CLOCK_MONOTONIC elsewhere). The trace's clock reads it.
uint64_t clock_ns();

// Makes `path` the working directory; failure is fatal.
void set_current_directory(const char* path);

// `path` as seen from the current directory, made absolute so that it keeps
// its meaning after set_current_directory. An absolute path comes back as it
// is. On Windows "C:\...", "C:/..." and "\\server\..." are absolute, and
// the result has '\' throughout, as every path Windows shows.
std::string absolute_path(const char* path);

// Stops the system from scaling the window. On Linux the windowing library's
// high-DPI flag already gives the drawable size in real pixels, so there is
// nothing to ask for and nothing is printed.
void make_dpi_aware();

// True when `path` names something that exists and is not a directory.
bool file_exists(const char* path);

// fopen for a UTF-8 path (Windows' own fopen reads the path in the system's
// code page, which cannot name every folder).
FILE* open_file(const char* path, const char* mode);

// True when the existing file `path` may be opened for writing.
bool file_writable(const char* path);

// Where a save of `path` really goes: a symbolic link is followed to the file
// it names (on Linux; Windows replaces the link itself), so the new file
// replaces that file and the link stays a link. Empty when the links cannot
// be followed to an end (a circle, a name too long).
std::string save_target(const char* path);

// The working directory as an absolute path ending in the separator.
std::string current_directory();

// The whole file followed by one zero byte, in a buffer the caller frees with
// free(). Stores the length in bytes through outLength when it is given. The
// file must open: failure is fatal and names the path.
char* read_entire_file(const char* path, int32_t* outLength = nullptr);

// Like read_entire_file, but returns null instead of stopping when the file
// cannot be opened or read (for files a player may have broken).
char* try_read_entire_file(const char* path, int32_t* outLength = nullptr);

// Writes `size` bytes to `path` through a temporary file in the same folder
// that is renamed over the old one, so a failed or interrupted write never
// leaves a truncated file behind. Returns false (and leaves the old file) on
// any failure.
bool write_file_atomically(const char* path, const void* bytes, uint64_t size);

// Rewrites the existing file `path` with `size` bytes in place, for a file that
// may be written but sits in a folder where no temporary file can be made. Not
// atomic: the new bytes go over the old ones and the rest is cut off. Returns
// false on any failure; never creates the file.
bool write_file_in_place(const char* path, const void* bytes, uint64_t size);

// True when the folder holding `path` lets this process create files in it
// (the folder as written before the last '/', or the working directory).
bool folder_takes_new_files(const char* path);
