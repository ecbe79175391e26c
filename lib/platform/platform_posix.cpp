// The platform layer on Linux and in the browser (POSIX enough there).
#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "check.h"
#include "platform_os.h"

void use_parent_console() {}

uint64_t clock_ns() {
  timespec now;
  CHECK(clock_gettime(CLOCK_MONOTONIC, &now) == 0);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

void set_current_directory(const char* path) { CHECK_MSG(chdir(path) == 0, "cannot enter the directory %s", path); }

void make_dpi_aware() {}

bool file_exists(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0) return false;
  return !S_ISDIR(info.st_mode);
}

FILE* open_file(const char* path, const char* mode) { return fopen(path, mode); }

bool file_writable(const char* path) { return access(path, W_OK) == 0; }

std::string save_target(const char* path) {
  std::string target = path;
  for (int hops = 0; hops < 40; hops++) {
    char link[PATH_MAX];
    ssize_t length = readlink(target.c_str(), link, sizeof link);
    if (length < 0) return target;  // no link, or nothing there yet: save right here
    if (size_t(length) == sizeof link) return std::string();
    link[length] = 0;
    // A relative link is read from the link's own folder.
    size_t slash = target.rfind('/');
    target = link[0] == '/' || slash == std::string::npos ? std::string(link) : target.substr(0, slash + 1) + link;
  }
  return std::string();
}

std::string current_directory() {
  char path[PATH_MAX];
  if (!getcwd(path, sizeof path)) return "./";
  std::string folder = path;
  if (folder.back() != '/') folder += '/';
  return folder;
}

FILE* open_regular_file(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  return fopen(path, "rb");
}

int64_t file_length(FILE* f) {
  long length = -1;
  if (fseek(f, 0, SEEK_END) == 0) length = ftell(f);
  if (length < 0 || fseek(f, 0, SEEK_SET) != 0) return -1;
  return length;
}

bool write_file_atomically(const char* path, const void* bytes, uint64_t size) {
  std::string temp = std::string(path) + ".tmp";
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || fwrite(bytes, 1, size, f) == size;
  ok = fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = fclose(f) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), path) == 0;
  if (!ok) remove(temp.c_str());
  return ok;
}

bool write_file_in_place(const char* path, const void* bytes, uint64_t size) {
  int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  // Overwriting first and cutting after keeps a whole old file if the write
  // cannot start, and the records are almost always the same length.
  const char* cursor = static_cast<const char*>(bytes);
  uint64_t left = size;
  bool ok = true;
  while (ok && left > 0) {
    ssize_t wrote = write(fd, cursor, left);
    if (wrote < 0 && errno == EINTR) continue;
    ok = wrote > 0;
    if (ok) {
      cursor += wrote;
      left -= uint64_t(wrote);
    }
  }
  ok = ok && ftruncate(fd, off_t(size)) == 0;
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  return ok;
}

bool folder_takes_new_files(const char* path) {
  // Creating a file needs write and search permission on the folder; access
  // also says no on a read-only mount, which a look at the mode bits would miss.
  const char* slash = strrchr(path, '/');
  std::string folder = slash ? std::string(path, size_t(slash - path) + 1) : std::string(".");
  return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string absolute_path(const char* path) {
  if (path[0] == '/') return path;
  char here[PATH_MAX];
  if (!getcwd(here, sizeof here)) return path;
  return std::string(here) + "/" + path;
}

void* allocate_big_block(size_t bytes) {
  void* block = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const size_t hugePage = 2u << 20;
  if (posix_memalign(&block, hugePage, (bytes + hugePage - 1) / hugePage * hugePage) == 0) {
    madvise(block, bytes, MADV_HUGEPAGE);
  } else {
    block = nullptr;
  }
#endif
  if (!block) block = malloc(bytes);
  return block;
}

void free_big_block(void* block) { free(block); }

void lower_thread_priority() {
#if defined(__linux__)
  id_t thread = id_t(syscall(SYS_gettid));
  setpriority(PRIO_PROCESS, thread, std::min(getpriority(PRIO_PROCESS, thread) + 10, 19));
#endif
}
