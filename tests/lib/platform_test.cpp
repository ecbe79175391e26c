// Whole-file reads, existence tests, atomic and in-place writes on real files
// in a temporary folder, folders named in any script, absolute paths, big
// blocks and a worker's priority; the same cases on Linux and, under Wine, on
// Windows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = std::make_unique<ScratchFolder>("platform");
    dir = scratch->path;
  }

  std::string make_file(const char* name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    FILE* f = open_file(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
  }

  std::string read_back(const std::string& path) {
    int32_t length = -1;
    char* data = read_entire_file(path.c_str(), &length);
    std::string bytes(data, size_t(length));
    EXPECT_EQ(data[length], 0) << "terminator after the data";
    free(data);
    return bytes;
  }

  std::unique_ptr<ScratchFolder> scratch;
  std::string dir;
};

TEST_F(PlatformFiles, ReadEntireFileKeepsEveryByteAndAddsATerminator) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", std::string()},
      {"zeros", std::string("ab\0\0cd\0", 7)},
      {"text", std::string("res/section3.json\n")},
  };
  for (const Case& c : cases) {
    std::string path = make_file(c.name, c.bytes);
    int32_t length = -1;
    char* data = read_entire_file(path.c_str(), &length);
    ASSERT_NE(data, nullptr) << c.name;
    EXPECT_EQ(length, int32_t(c.bytes.size())) << c.name;
    EXPECT_EQ(memcmp(data, c.bytes.data(), c.bytes.size()), 0) << c.name;
    EXPECT_EQ(data[c.bytes.size()], 0) << c.name;
    free(data);
  }
}

TEST_F(PlatformFiles, TryReadGivesNullForWhatIsNotARegularFile) {
  std::string empty = make_file("empty.txt", "");
  int32_t length = -1;
  char* data = try_read_entire_file(empty.c_str(), &length);
  ASSERT_NE(data, nullptr) << "an empty file is still a file";
  EXPECT_EQ(length, 0);
  EXPECT_EQ(data[0], 0);
  free(data);

  fs::create_directory(dir + "/folder");
  std::vector<std::string> refused = {dir + "/folder", dir + "/missing.txt"};
#if defined(__linux__)
  // A pipe nobody writes to would block the reader for good.
  std::string pipe = dir + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  refused.push_back(pipe);
#endif
  for (const std::string& path : refused) {
    length = -1;
    EXPECT_EQ(try_read_entire_file(path.c_str(), &length), nullptr) << path;
    EXPECT_EQ(length, -1) << path << ": the length is only stored on success";
  }
}

TEST_F(PlatformFiles, FileExistsOnlyForThingsThatAreNotDirectories) {
  std::string file = make_file("settings.txt", "sfx 1\n");
  EXPECT_TRUE(file_exists(file.c_str()));
  EXPECT_FALSE(file_exists(dir.c_str()));
  EXPECT_FALSE(file_exists((dir + "/missing.txt").c_str()));
}

TEST_F(PlatformFiles, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
  std::string path = make_file("settings.txt", "record 10\n");
  std::string updated = "record 250\nsfx 0.5\n";
  ASSERT_TRUE(write_file_atomically(path.c_str(), updated.data(), updated.size()));
  EXPECT_EQ(read_back(path), updated);
  EXPECT_FALSE(file_exists((path + ".tmp").c_str()));
}

TEST_F(PlatformFiles, AtomicWriteOntoADirectoryFailsAndLeavesIt) {
  // A directory in the way of the rename fails for every user, root included.
  std::string blocked = dir + "/blocked";
  ASSERT_TRUE(fs::create_directory(blocked));
  EXPECT_FALSE(write_file_atomically(blocked.c_str(), "x", 1));
  EXPECT_TRUE(fs::is_directory(blocked));
  EXPECT_FALSE(file_exists((blocked + ".tmp").c_str())) << "the temporary is cleaned up";
}

// Linux only: a read-only folder on Windows is a matter of access lists,
// which neither the mode bits nor Wine's files can express.
#if !defined(_WIN32)
TEST_F(PlatformFiles, AtomicWriteIntoAReadOnlyFolderLeavesTheOldFile) {
  if (running_as_root()) GTEST_SKIP() << "root may write into read-only folders";
  std::string path = make_file("settings.txt", "record 10\n");
  ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
  EXPECT_FALSE(write_file_atomically(path.c_str(), "record 0\n", 9));
  EXPECT_EQ(read_back(path), "record 10\n");
}
#endif

TEST_F(PlatformFiles, InPlaceWriteReplacesTheBytesOfAnExistingFileOnly) {
  struct Case {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"same length", "record 10.000000\n", "record 20.000000\n"},
      {"shorter: the old tail is cut off", "record 12345.000000\nextra\n", "record 1.000000\n"},
      {"longer", "record 1\n", "sfx 1.000000\nmusic 0.500000\nrecord 1.000000\n"},
      {"emptied", "record 1\n", ""},
  };
  for (const Case& c : cases) {
    std::string path = make_file(c.name, c.before);
    EXPECT_TRUE(write_file_in_place(path.c_str(), c.after.data(), c.after.size())) << c.name;
    EXPECT_EQ(read_back(path), c.after) << c.name;
  }
  // Only ever an existing file: a missing one is not created.
  std::string missing = dir + "/missing.txt";
  EXPECT_FALSE(write_file_in_place(missing.c_str(), "x", 1));
  EXPECT_FALSE(file_exists(missing.c_str()));
}

TEST_F(PlatformFiles, InPlaceWriteKeepsTheFileItselfAndMakesNoTemporary) {
  // The point of writing in place: the same file (so also a hard link, or a
  // file the folder does not let us replace) gets the bytes. A second name
  // for the file sees them only if the file itself was written.
  std::string path = make_file("settings.txt", "record 10\n");
  std::string otherName = dir + "/hard-link.txt";
  fs::create_hard_link(path, otherName);
  ASSERT_TRUE(write_file_in_place(path.c_str(), "record 99\n", 10));
  EXPECT_EQ(read_back(otherName), "record 99\n");
  EXPECT_FALSE(file_exists((path + ".tmp").c_str()));
}

TEST_F(PlatformFiles, FoldersNamedInAnyScriptWorkThroughout) {
  // UTF-8 names, as SDL gives the game's folder and the command line.
  std::string folder = dir + "/Spieler \xc3\xb8 \xe6\x97\xa5\xe6\x9c\xac";
  ASSERT_TRUE(fs::create_directory(fs::u8path(folder)));
  std::string path = folder + "/settings.txt";
  EXPECT_TRUE(folder_takes_new_files(path.c_str()));
  for (const char* bytes : {"record 1\n", "record 2\n"}) {  // the second replaces the first
    ASSERT_TRUE(write_file_atomically(path.c_str(), bytes, strlen(bytes))) << bytes;
    EXPECT_TRUE(file_exists(path.c_str()));
    EXPECT_EQ(read_back(path), bytes);
  }
  EXPECT_TRUE(file_writable(path.c_str()));
  EXPECT_TRUE(write_file_in_place(path.c_str(), "record 3\n", 9));
  EXPECT_EQ(read_back(path), "record 3\n");

  WorkingDirectory back(dir);
  set_current_directory(folder.c_str());
  std::string here = current_directory();
  EXPECT_NE(here.find("Spieler \xc3\xb8 \xe6\x97\xa5\xe6\x9c\xac"), std::string::npos) << here;
  EXPECT_TRUE(here.back() == '/' || here.back() == '\\') << here;
  EXPECT_TRUE(file_exists("settings.txt"));
  FILE* f = open_file("settings.txt", "rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(absolute_path("settings.txt"), here + "settings.txt");
}

TEST(Platform, AbsolutePathsStayAsTheyAreRelativeOnesJoinTheWorkingFolder) {
  struct Case {
    const char* given;
    const char* want;  // null: the working folder followed by `given`
  } cases[] = {
#if defined(_WIN32)
      {"C:\\games\\best.replay", "C:\\games\\best.replay"},
      {"c:/games/best.replay", "c:\\games\\best.replay"},
      {"\\\\server\\share\\best.replay", "\\\\server\\share\\best.replay"},
      {"\\games\\best.replay", "\\games\\best.replay"},
      {"replays\\best.replay", nullptr},
#else
      {"/home/player/best.replay", "/home/player/best.replay"},
#endif
      {"best.replay", nullptr},
  };
  for (const Case& c : cases) {
    std::string want = c.want ? c.want : current_directory() + c.given;
    EXPECT_EQ(absolute_path(c.given), want) << c.given;
  }
}

TEST(Platform, ClockGoesForwardInNanoseconds) {
  uint64_t start = clock_ns();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  uint64_t elapsed = clock_ns() - start;
  EXPECT_GE(elapsed, 19000000u);
  EXPECT_LT(elapsed, 5000000000u) << "not nanoseconds";
}

TEST(PlatformBigBlock, PrefaultWritesEveryByteAndStopsBetweenPieces) {
  // Not a multiple of the 2 MB piece, so the short last piece counts too.
  const size_t bytes = (5u << 20) + 12345;
  unsigned char* block = static_cast<unsigned char*>(allocate_big_block(bytes));
  ASSERT_NE(block, nullptr);
  memset(block, 0x11, bytes);
  std::atomic<bool> stop{true};
  prefault_block(block, bytes, &stop);
  EXPECT_EQ(block[0], 0x11) << "a stop set before the start writes nothing";
  stop = false;
  prefault_block(block, bytes, &stop);
  size_t untouched = 0;
  for (size_t i = 0; i < bytes; i++) untouched += block[i] != 0xFF;
  EXPECT_EQ(untouched, 0u);
  free_big_block(block);
  free_big_block(nullptr);
}

#if defined(__linux__)
TEST(PlatformThreads, LoweringAWorkersPriorityLeavesTheStartingThreadAsItWas) {
  id_t caller = id_t(syscall(SYS_gettid));
  int before = getpriority(PRIO_PROCESS, caller);
  int worker = 0, workerBefore = 0;
  std::thread([&] {
    id_t self = id_t(syscall(SYS_gettid));
    workerBefore = getpriority(PRIO_PROCESS, self);
    lower_thread_priority();
    worker = getpriority(PRIO_PROCESS, self);
  }).join();
  EXPECT_EQ(worker, std::min(workerBefore + 10, 19));
  EXPECT_EQ(getpriority(PRIO_PROCESS, caller), before) << "only the calling thread yields";
}
#endif

TEST(PlatformFilesDeathTest, ReadingAMissingFileStops) {
  EXPECT_EXIT(read_entire_file("no-such-folder/no-such-file.txt"), testing::ExitedWithCode(3), "no-such-file.txt");
}

}  // namespace
