// Runs every seed and every input that once found a fault through a fuzz
// target's checks, in the ordinary test build (with the sanitizers in build-asan).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

static std::vector<fs::path> inputs_in(const fs::path& folder) {
  std::vector<fs::path> files;
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

static void replay(const fs::path& folder) {
  for (const fs::path& file : inputs_in(folder)) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed check aborts with a message naming it; the trace names the input.
    fprintf(stderr, "replaying %s\n", file.c_str());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
}

TEST(FuzzReplay, Seeds) {
  ASSERT_FALSE(inputs_in(FUZZ_CORPUS).empty()) << FUZZ_CORPUS;
  replay(FUZZ_CORPUS);
}

TEST(FuzzReplay, InputsThatOnceFoundAFault) { replay(FUZZ_REGRESSIONS); }
