// Test helpers that work the same on Linux and Windows: a fresh scratch folder
// (removed with all it holds, even after a test made it read-only), the
// working directory for the length of a test, the environment, and whether the
// tests run as root (who ignores file permissions; never so on Windows).
//
//   ScratchFolder dir("settings");       // <temp>/ostrel-settings-XXXXXX, created
//   std::string path = dir.path + "/settings.txt";
//   WorkingDirectory here(dir.path);     // back to the old one when `here` ends
//   set_environment("SDL_AUDIODRIVER", "disk");
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <stdlib.h>
#else
#include <unistd.h>
#endif

struct ScratchFolder {
  std::string path;  // absolute, no separator at the end

  explicit ScratchFolder(const char* name) {
    namespace fs = std::filesystem;
    std::random_device seed;
    std::mt19937 random(seed());
    const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100 && path.empty(); attempt++) {
      std::string leaf = std::string("ostrel-") + name + "-";
      for (int i = 0; i < 6; i++) leaf += digits[random() % 36];
      fs::path candidate = fs::temp_directory_path() / leaf;
      std::error_code error;
      if (fs::create_directory(candidate, error)) path = candidate.string();
    }
    if (path.empty()) abort();
  }
  ~ScratchFolder() {
    namespace fs = std::filesystem;
    std::error_code error;
    // A test may have taken away write permission; give it back to remove.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
    for (auto it = fs::recursive_directory_iterator(path, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
      if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path, error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
};

struct WorkingDirectory {
  std::filesystem::path old;
  explicit WorkingDirectory(const std::string& path) : old(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~WorkingDirectory() {
    std::error_code error;
    std::filesystem::current_path(old, error);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
};

// mkdir with the usual permissions; true when the folder was made.
inline bool make_folder(const std::string& path) {
  std::error_code error;
  return std::filesystem::create_directory(path, error);
}

inline void set_environment(const char* name, const char* value) {
#if defined(_WIN32)
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

inline void unset_environment(const char* name) {
#if defined(_WIN32)
  _putenv_s(name, "");  // an empty value removes the variable on Windows
#else
  unsetenv(name);
#endif
}

inline bool running_as_root() {
#if defined(_WIN32)
  return false;
#else
  return geteuid() == 0;
#endif
}
