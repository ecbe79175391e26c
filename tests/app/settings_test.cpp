// Settings file: the reader's grammar, the exact bytes written, and what
// happens when the file cannot be read or replaced.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/settings.h"
#include "scratch.h"
#include "trace.h"

namespace {

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

void write_file(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

bool begun(const char* scopeName) {
  for (TraceEvent* e = beginEvents.start; e != beginEvents.cursor; e++)
    if (strcmp(e->name, scopeName) == 0) return true;
  return false;
}

// Every case runs in a fresh empty folder, since the game's file name is fixed.
class SettingsFile : public ::testing::Test {
 protected:
  ScratchFolder scratch{"settings"};
  const char* dir = scratch.path.c_str();
  std::unique_ptr<WorkingDirectory> inside;

  void SetUp() override {
    trace_start();
    inside = std::make_unique<WorkingDirectory>(scratch.path);
  }
  void TearDown() override { inside.reset(); }

  PlayerFolder folder;                 // the working directory, as in the build folder
  Settings settings = {9, 9, 9};       // load must not keep anything from before

  std::string reason;  // what the last failed load or save said

  // Runs `action` and returns what it printed.
  template <typename F>
  std::string printed_by(F action) {
    testing::internal::CaptureStdout();
    action();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
};

struct ReadCase {
  const char* name;
  const char* text;
  float sfx, music, record;
};

const ReadCase READ_CASES[] = {
    {"only record", "record 123.5\n", 1.0f, 0.5f, 123.5f},
    {"CRLF lines", "sfx 0.2\r\nmusic 0.3\r\n", 0.2f, 0.3f, 0.0f},
    {"key case matters", "Record 5\n", 1.0f, 0.5f, 0.0f},
    {"no number reads as 0", "record 7\nrecord abc\n", 1.0f, 0.5f, 0.0f},
    {"last key wins", "record 7\nrecord 9\n", 1.0f, 0.5f, 9.0f},
    {"blanks, tab, trailing word", "  music\t0.25 loud\n", 1.0f, 0.25f, 0.0f},
    {"runs of line ends, any order", "\n\r\nrecord 4\r\r\n\nsfx 0\n", 0.0f, 0.5f, 4.0f},
    {"blank-only line", "sfx 0.1\n \t \nmusic 0.2\n", 0.1f, 0.2f, 0.0f},
    {"known key without value", "record 3\nrecord\nmusic \t\n", 1.0f, 0.5f, 3.0f},
    {"unknown keys and no final line end", "volume 2\nsfx 0.75", 0.75f, 0.5f, 0.0f},
    {"leading number part only", "record 12.5meters\n", 1.0f, 0.5f, 12.5f},
    {"empty file", "", 1.0f, 0.5f, 0.0f},
};

TEST_F(SettingsFile, ReaderGrammar) {
  for (const ReadCase& c : READ_CASES) {
    SCOPED_TRACE(c.name);
    write_file("settings.txt", c.text);
    settings = Settings{9, 9, 9};
    std::string log = printed_by([&] { settings.load(folder, reason); });
    EXPECT_EQ(settings.sfx, c.sfx);
    EXPECT_EQ(settings.music, c.music);
    EXPECT_EQ(settings.record, c.record);
    EXPECT_EQ(log, "");
  }
  EXPECT_TRUE(begun("void Settings::load()"));
}

TEST_F(SettingsFile, SaveWritesAllThreeLinesExactly) {
  write_file("settings.txt", "record 123.5\n");
  settings.load(folder, reason);
  EXPECT_TRUE(settings.save(folder, reason));
  EXPECT_EQ(read_file("settings.txt"), "sfx 1.000000\nmusic 0.500000\nrecord 123.500000\n");
  EXPECT_FALSE(std::filesystem::exists("settings.txt.tmp")) << "temporary file left behind";
  EXPECT_TRUE(begun("bool Settings::save()"));

  // The widest value a float can print still comes out whole.
  settings = Settings{-3.4028235e38f, 0.0f, NAN};
  EXPECT_TRUE(settings.save(folder, reason));
  EXPECT_EQ(read_file("settings.txt"),
            "sfx -340282346638528859811704183484516925440.000000\nmusic 0.000000\nrecord nan\n");
}

TEST_F(SettingsFile, LoadThenSaveKeepsTheBytes) {
  const char* written = "sfx 0.300000\nmusic 0.125000\nrecord 4567.890137\n";
  write_file("settings.txt", written);
  settings.load(folder, reason);
  EXPECT_TRUE(settings.save(folder, reason));
  EXPECT_EQ(read_file("settings.txt"), written);
}

TEST_F(SettingsFile, MissingOrDirectoryGivesDefaultsSilently) {
  std::string log = printed_by([&] { settings.load(folder, reason); });
  EXPECT_EQ(log, "");
  EXPECT_EQ(settings.record, 0.0f);

  ASSERT_TRUE(make_folder("settings.txt"));
  settings = Settings{9, 9, 9};
  log = printed_by([&] { settings.load(folder, reason); });
  EXPECT_EQ(log, "");
  EXPECT_EQ(settings.sfx, 1.0f);
  EXPECT_EQ(settings.music, 0.5f);
  EXPECT_EQ(settings.record, 0.0f);
}

// Linux only, as the socket it needs.
#if !defined(_WIN32)
// A socket exists and is no directory, but nobody can open it for reading,
// not even root: the stand-in for a settings file the player cannot read.
TEST_F(SettingsFile, UnreadableFileGivesDefaultsAndOneLine) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  strcpy(address.sun_path, "settings.txt");
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  std::string log = printed_by([&] { settings.load(folder, reason); });
  close(fd);
  EXPECT_EQ(log, "") << "the caller logs the reason";
  EXPECT_EQ(reason, "could not read settings.txt, using the default settings");
  EXPECT_EQ(settings.sfx, 1.0f);
  EXPECT_EQ(settings.music, 0.5f);
  EXPECT_EQ(settings.record, 0.0f);
}

#endif

TEST_F(SettingsFile, FailedSaveKeepsTheOldFileAndSaysSo) {
  const char* old = "sfx 1.000000\nmusic 0.500000\nrecord 50.000000\n";
  write_file("settings.txt", old);
  settings.load(folder, reason);
  settings.record = 80.0f;

  // The temporary file cannot be created where a folder has its name.
  ASSERT_TRUE(make_folder("settings.txt.tmp"));
  bool saved = true;
  std::string log = printed_by([&] { saved = settings.save(folder, reason); });
  EXPECT_FALSE(saved);
  EXPECT_EQ(log, "") << "the caller logs the reason";
  EXPECT_EQ(reason, "could not save settings.txt");
  EXPECT_EQ(read_file("settings.txt"), old);
  EXPECT_EQ(settings.record, 80.0f);

  // The temporary file is written but cannot replace a folder: it is removed.
  ASSERT_TRUE(std::filesystem::remove("settings.txt.tmp"));
  ASSERT_EQ(remove("settings.txt"), 0);
  ASSERT_TRUE(make_folder("settings.txt"));
  log = printed_by([&] { saved = settings.save(folder, reason); });
  EXPECT_FALSE(saved);
  EXPECT_EQ(log, "") << "the caller logs the reason";
  EXPECT_EQ(reason, "could not save settings.txt");
  EXPECT_FALSE(std::filesystem::exists("settings.txt.tmp"));

  // Once the way is clear the same record is saved.
  ASSERT_TRUE(std::filesystem::remove("settings.txt"));
  EXPECT_TRUE(settings.save(folder, reason));
  EXPECT_EQ(read_file("settings.txt"), "sfx 1.000000\nmusic 0.500000\nrecord 80.000000\n");
}

// Linux only: symbolic links need special rights on Windows, where a linked
// "settings.txt" is replaced rather than followed; and these cases use fork
// and mode bits.
#if !defined(_WIN32)
// Players keep their record in a synced folder by making "settings.txt" a
// symbolic link to it: a save must update the linked file and keep the link.
struct LinkCase {
  const char* name;
  std::function<void()> makeLink;  // run in the working folder, which holds an empty "synced" folder
  const char* record;              // where the record really is
  const char* oldText;             // its contents before the save; nullptr: not there yet
};

TEST_F(SettingsFile, SaveThroughALinkUpdatesTheLinkedFile) {
  const LinkCase cases[] = {
      {"relative link", [] { ASSERT_EQ(symlink("synced/record.txt", "settings.txt"), 0); }, "synced/record.txt",
       "record 50\n"},
      {"absolute link",
       [] {
         char here[PATH_MAX];
         ASSERT_NE(getcwd(here, sizeof here), nullptr);
         std::string target = std::string(here) + "/synced/record.txt";
         ASSERT_EQ(symlink(target.c_str(), "settings.txt"), 0);
       },
       "synced/record.txt", "record 50\n"},
      {"link to a link, each relative to its own folder",
       [] {
         ASSERT_TRUE(make_folder("synced/deeper"));
         ASSERT_EQ(symlink("deeper/record.txt", "synced/alias.txt"), 0);
         ASSERT_EQ(symlink("synced/alias.txt", "settings.txt"), 0);
       },
       "synced/deeper/record.txt", "record 50\n"},
      {"link to a record not written yet", [] { ASSERT_EQ(symlink("synced/record.txt", "settings.txt"), 0); },
       "synced/record.txt", nullptr},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(system("rm -rf synced settings.txt && mkdir synced"), 0);
    c.makeLink();
    if (c.oldText) write_file(c.record, c.oldText);
    settings.load(folder, reason);
    EXPECT_EQ(settings.record, c.oldText ? 50.0f : 0.0f);
    settings.record = 80.0f;
    EXPECT_TRUE(settings.save(folder, reason));

    struct stat link;
    ASSERT_EQ(lstat("settings.txt", &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced by a plain file";
    EXPECT_EQ(read_file(c.record), "sfx 1.000000\nmusic 0.500000\nrecord 80.000000\n");
    EXPECT_EQ(system("test -z \"$(find . -name '*.tmp')\""), 0) << "temporary file left behind";
  }
}

TEST_F(SettingsFile, LinksInACircleFailTheSaveAndSaySo) {
  ASSERT_EQ(symlink("other.txt", "settings.txt"), 0);
  ASSERT_EQ(symlink("settings.txt", "other.txt"), 0);
  bool saved = true;
  std::string log = printed_by([&] { saved = settings.save(folder, reason); });
  EXPECT_FALSE(saved);
  EXPECT_EQ(log, "") << "the caller logs the reason";
  EXPECT_EQ(reason, "could not save settings.txt");
  struct stat link;
  ASSERT_EQ(lstat("settings.txt", &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

// The linked record sits in a folder where the player may change that file but
// create nothing (a shared folder): no temporary file fits beside it, so the
// record is rewritten where it is. Root ignores folder permissions, so as root
// the save runs in a child that has become the unprivileged user "nobody".
TEST_F(SettingsFile, LinkedRecordInAFolderThatTakesNoNewFilesIsRewrittenInPlace) {
  const uid_t nobody = 65534;
  const bool root = geteuid() == 0;
  ASSERT_TRUE(make_folder("synced"));
  write_file("synced/record.txt", "sfx 0.250000\nmusic 0.500000\nrecord 123456.000000\n");
  ASSERT_EQ(symlink("synced/record.txt", "settings.txt"), 0);
  if (root) {
    ASSERT_EQ(chmod(dir, 0755), 0);
    ASSERT_EQ(chown("synced/record.txt", nobody, nobody), 0);
  } else {
    ASSERT_EQ(chmod("synced", 0555), 0);
  }
  settings.load(folder, reason);
  settings.record = 2000.0f;

  bool saved = false;
  if (root) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
      if (mkdir("synced/probe", 0755) == 0) _exit(3);  // the folder must really refuse new files
      _exit(settings.save(folder, reason) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "could not become nobody";
    ASSERT_NE(WEXITSTATUS(status), 3) << "the folder still takes new files";
    saved = WEXITSTATUS(status) == 0;
  } else {
    saved = settings.save(folder, reason);
    ASSERT_EQ(chmod("synced", 0755), 0);
  }
  EXPECT_TRUE(saved);
  EXPECT_EQ(read_file("synced/record.txt"), "sfx 0.250000\nmusic 0.500000\nrecord 2000.000000\n");
  struct stat link;
  ASSERT_EQ(lstat("settings.txt", &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

#endif

TEST_F(SettingsFile, FollowsThePlayerFolderAndRewritesInPlaceWhenKeptInTheGameFolder) {
  ASSERT_TRUE(make_folder("mine"));
  write_file("mine/settings.txt", "record 5\n");
  write_file("settings.txt", "record 7\n");

  folder = PlayerFolder{"mine/", ""};
  settings.load(folder, reason);
  EXPECT_EQ(settings.record, 5.0f);
  settings.record = 6.0f;
  EXPECT_TRUE(settings.save(folder, reason));
  EXPECT_EQ(read_file("mine/settings.txt"), "sfx 1.000000\nmusic 0.500000\nrecord 6.000000\n");
  EXPECT_EQ(read_file("settings.txt"), "record 7\n") << "the game folder's file is not touched";

  // A writable file in a folder where no temporary file can be made (a folder
  // in the temporary's way stands in for the permissions, which root ignores).
  folder = PlayerFolder{"mine/", "settings.txt"};
  ASSERT_TRUE(make_folder("settings.txt.tmp"));
  settings.load(folder, reason);
  EXPECT_EQ(settings.record, 7.0f);
  settings.record = 8.0f;
  bool saved = false;
  std::string log = printed_by([&] { saved = settings.save(folder, reason); });
  EXPECT_TRUE(saved);
  EXPECT_EQ(log, "");
  EXPECT_EQ(read_file("settings.txt"), "sfx 1.000000\nmusic 0.500000\nrecord 8.000000\n");
  EXPECT_EQ(read_file("mine/settings.txt"), "sfx 1.000000\nmusic 0.500000\nrecord 6.000000\n");
}

}  // namespace
