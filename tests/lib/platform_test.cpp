// Whole-file reads, existence tests and atomic writes on real files in a
// temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform.h"

namespace {

class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "platform_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    chmod(dir.c_str(), 0700);
    std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }

  std::string make_file(const char* name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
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
  ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
  EXPECT_FALSE(write_file_atomically(blocked.c_str(), "x", 1));
  struct stat info;
  ASSERT_EQ(stat(blocked.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_FALSE(file_exists((blocked + ".tmp").c_str())) << "the temporary is cleaned up";
}

TEST_F(PlatformFiles, AtomicWriteIntoAReadOnlyFolderLeavesTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into read-only folders";
  std::string path = make_file("settings.txt", "record 10\n");
  ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
  EXPECT_FALSE(write_file_atomically(path.c_str(), "record 0\n", 9));
  EXPECT_EQ(read_back(path), "record 10\n");
}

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
  // The point of writing in place: the same file (same inode, so also a
  // hard link or a file the folder does not let us replace) gets the bytes.
  std::string path = make_file("settings.txt", "record 10\n");
  struct stat before, after;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_TRUE(write_file_in_place(path.c_str(), "record 99\n", 10));
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_FALSE(file_exists((path + ".tmp").c_str()));
}

TEST(PlatformFilesDeathTest, ReadingAMissingFileStops) {
  EXPECT_EXIT(read_entire_file("no-such-folder/no-such-file.txt"), testing::ExitedWithCode(3), "no-such-file.txt");
}

}  // namespace
