// Platform: process set-up, the process clock, file access and the memory
// and thread tricks that only make things faster; the thin layer between the
// game and the operating system. One interface, one file per system:
// platform_posix.cpp (Linux, the browser), platform_win32.cpp (Windows), and
// what is the same everywhere in platform_common.cpp on the small per-system
// pieces of platform_os.h. Paths are UTF-8 everywhere; '/' works as a
// separator everywhere.
#pragma once

#include <atomic>
#include <cstddef>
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

// --- Speed: none of these changes a result, only how long things take ------

// Memory for a large buffer written from end to end (the level's 60 MB grid),
// or null when there is none; free it with free_big_block only.
//   Linux: aligned to 2 MB and advised into transparent huge pages, so that
//          faulting it in takes one fault per 2 MB rather than per 4 KB;
//          plain malloc where the kernel has no such advice.
//   Windows: VirtualAlloc, reserved and committed in one call, in ordinary
//          pages (large pages need a privilege a player's account lacks).
//   Browser: plain malloc: the page's memory is one flat block with no pages to ask for.
void* allocate_big_block(size_t bytes);
void free_big_block(void* block);  // null is fine

// Writes every page of the block once (the bytes are left meaningless), so
// that the system maps it in now rather than during a later write that is
// waited for. Goes 2 MB at a time and gives up between two pieces once `stop`
// is set, so that a thread waiting for this one never waits for more than one
// piece. The same on every system: touching a page is what maps it in on all
// of them. The browser build never calls it (it has no worker to do it ahead).
void prefault_block(void* block, size_t bytes, const std::atomic<bool>* stop = nullptr);

// Lowers the calling thread's priority below the main thread's, for a worker
// that must never slow the window down.
//   Linux: a thread has a niceness of its own; this one's goes up by 10 (at most 19).
//   Windows: SetThreadPriority to THREAD_PRIORITY_LOWEST.
//   Browser: nothing (the browser build starts no threads).
void lower_thread_priority();
