// The choice of the player's folder: the rule over every combination of what
// start-up can find, the paths it gives, and the probe of a real folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "player_files.h"
#include "scratch.h"

namespace {

int userFolderCalls = 0;
std::string userFolderAnswer;

std::string fake_user_folder() {
  userFolderCalls++;
  return userFolderAnswer;
}

struct ChoiceCase {
  const char* name;
  GameFolderFacts facts;
  const char* userFolder;    // what the player's data folder lookup gives
  bool asksForUserFolder;    // creating the data folder is only done when it is needed
  const char* settingsPath;  // where "settings.txt" is read and saved
  const char* gifPath;       // where "out.gif" is written
  bool inPlace;
};

const ChoiceCase CHOICE_CASES[] = {
    {"writable game folder (build folder, portable copy)",
     {true, false, "settings.txt"},
     "/home/p/.local/share/ostrel/",
     false,
     "settings.txt",
     "out.gif",
     false},
    {"writable game folder with its settings",
     {true, true, "settings.txt"},
     "/home/p/.local/share/ostrel/",
     false,
     "settings.txt",
     "out.gif",
     false},
    {"installed for all users",
     {false, false, "settings.txt"},
     "/home/p/.local/share/ostrel/",
     true,
     "/home/p/.local/share/ostrel/settings.txt",
     "/home/p/.local/share/ostrel/out.gif",
     false},
    {"read-only folder, writable settings.txt there",
     {false, true, "settings.txt"},
     "/home/p/.local/share/ostrel/",
     true,
     "settings.txt",
     "/home/p/.local/share/ostrel/out.gif",
     true},
    {"read-only folder and no data folder", {false, false, "settings.txt"}, "", true, "settings.txt", "out.gif", false},
};

TEST(PlayerFolderChoice, RuleOverEveryCase) {
  for (const ChoiceCase& c : CHOICE_CASES) {
    SCOPED_TRACE(c.name);
    userFolderCalls = 0;
    userFolderAnswer = c.userFolder;
    PlayerFolder folder = choose_player_folder(c.facts, fake_user_folder);
    EXPECT_EQ(userFolderCalls, c.asksForUserFolder ? 1 : 0);
    EXPECT_EQ(player_file_path(folder, "settings.txt"), c.settingsPath);
    EXPECT_EQ(player_file_path(folder, "out.gif"), c.gifPath);
    EXPECT_EQ(rewritten_in_place(folder, "settings.txt"), c.inPlace);
    EXPECT_FALSE(rewritten_in_place(folder, "out.gif")) << "only the kept file stays in the game folder";
  }
}

TEST(PlayerFolderChoice, LogLineNamesTheFolderAndTheKeptFileException) {
  std::string here = std::filesystem::current_path().u8string();
  char separator = char(std::filesystem::path::preferred_separator);
  if (here.back() != separator) here += separator;

  EXPECT_EQ(describe_player_folder(PlayerFolder{}), here);
  EXPECT_EQ(describe_player_folder(PlayerFolder{"/home/p/.local/share/ostrel/", ""}), "/home/p/.local/share/ostrel/");
  EXPECT_EQ(describe_player_folder(PlayerFolder{"/home/p/.local/share/ostrel/", "settings.txt"}),
            "/home/p/.local/share/ostrel/ (settings.txt in " + here + ")");
}

// The probe looks at the working directory, so each case runs in a fresh one.
class GameFolderProbe : public ::testing::Test {
 protected:
  ScratchFolder scratch{"folder"};
  std::unique_ptr<WorkingDirectory> inside;
  void SetUp() override { inside = std::make_unique<WorkingDirectory>(scratch.path); }
  void TearDown() override { inside.reset(); }
};

TEST_F(GameFolderProbe, SettingsCountOnlyAsAWritableFile) {
  GameFolderFacts facts = probe_game_folder("settings.txt");
  EXPECT_TRUE(facts.writable);
  EXPECT_FALSE(facts.keptFileWritable) << "no settings.txt yet";

  ASSERT_TRUE(make_folder("settings.txt"));
  EXPECT_FALSE(probe_game_folder("settings.txt").keptFileWritable) << "a folder named settings.txt";
  ASSERT_TRUE(std::filesystem::remove("settings.txt"));

  FILE* f = fopen("settings.txt", "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_TRUE(probe_game_folder("settings.txt").keptFileWritable);
}

// Linux only: read-only folders on Windows are a matter of access lists,
// which mode bits do not set.
#if !defined(_WIN32)
TEST_F(GameFolderProbe, ReadOnlyFolderAndFileAreSeenAsSuch) {
  // Root may write anywhere; the installed-game window test covers this as an
  // ordinary user when the suite runs as root.
  if (running_as_root()) GTEST_SKIP() << "root ignores folder permissions";
  FILE* f = fopen("settings.txt", "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  ASSERT_EQ(chmod(".", 0555), 0);
  GameFolderFacts facts = probe_game_folder("settings.txt");
  EXPECT_FALSE(facts.writable);
  EXPECT_TRUE(facts.keptFileWritable);
  ASSERT_EQ(chmod("settings.txt", 0444), 0);
  EXPECT_FALSE(probe_game_folder("settings.txt").keptFileWritable);
}
#endif

}  // namespace
