#include "fuzz_check.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

const char* fuzz_scratch_folder(const char* name) {
  static std::string folder;
  if (folder.empty()) {
    // Memory-backed when the system has it: the settings writer syncs every save.
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/ostrel-fuzz-" + name + "-XXXXXX";
    char* made = mkdtemp(pattern.data());
    FUZZ_EXPECT(made != nullptr, "cannot make a scratch folder for %s", name);
    folder = made;
  }
  return folder.c_str();
}
