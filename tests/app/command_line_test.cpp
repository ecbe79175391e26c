// The command line: every mode it reads, and every mistake it refuses with the
// line the game prints before the usage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// The game's command line: "ostrel" and then `args`.
bool parse(const std::vector<const char*>& args, CommandLine& line, std::string& error) {
  std::vector<char*> argv = {const_cast<char*>("ostrel")};
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  return parse_command_line(int(argv.size()), argv.data(), line, error);
}

std::string shown(const std::vector<const char*>& args) {
  std::string text;
  for (const char* a : args) text += std::string(" ") + a;
  return text;
}

TEST(CommandLine, ReadsTheModesAndRefusesMistakes) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    bool autopilot, report, person;
    int32_t runs;
    uint32_t firstSeed;
    float maxSeconds;
  } cases[] = {
      {{}, true, false, false, false, 0, 1, 120},
      {{"--autopilot"}, true, true, false, false, 0, 1, 120},
      {{"--autopilot", "--person"}, true, true, false, true, 0, 1, 120},
      {{"--autopilot-report", "30", "--person", "--max-seconds", "120"}, true, false, true, true, 30, 1, 120},
      {{"--autopilot-report", "2", "--first-seed", "4294967295", "--max-seconds", "2.5"},
       true,
       false,
       true,
       false,
       2,
       4294967295u,
       2.5f},
      {{"--autopilot-report"}, false, false, false, false, 0, 0, 0},
      {{"--autopilot-report", "0"}, false, false, false, false, 0, 0, 0},
      {{"--autopilot-report", "3x"}, false, false, false, false, 0, 0, 0},
      {{"--autopilot-report", "3", "--first-seed", "-1"}, false, false, false, false, 0, 0, 0},
      {{"--autopilot-report", "3", "--max-seconds", "0"}, false, false, false, false, 0, 0, 0},
      {{"--autopilot-report", "3", "--max-seconds", "nan"}, false, false, false, false, 0, 0, 0},
      {{"--autopilot", "--autopilot-report", "3"}, false, false, false, false, 0, 0, 0},
      {{"--first-seed", "3"}, false, false, false, false, 0, 0, 0},
      {{"--person"}, false, false, false, false, 0, 0, 0},
      {{"--stick"}, false, false, false, false, 0, 0, 0},
      {{"--fly"}, false, false, false, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.args));
    CommandLine line;
    std::string error;
    bool ok = parse(c.args, line, error);
    ASSERT_EQ(ok, c.ok) << error;
    if (!ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(line.autopilot, c.autopilot);
    EXPECT_EQ(line.report, c.report);
    EXPECT_EQ(line.person, c.person);
    EXPECT_EQ(line.runs, c.runs);
    EXPECT_EQ(line.firstSeed, c.firstSeed);
    EXPECT_EQ(line.maxSeconds, c.maxSeconds);
  }
  // The autopilot's hand: the mouse unless --stick asks for a controller's stick.
  for (bool stick : {false, true}) {
    std::vector<const char*> args = {"ostrel", "--autopilot-report", "2", "--person"};
    if (stick) args.push_back("--stick");
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse_command_line(int(args.size()), const_cast<char**>(args.data()), line, error)) << error;
    EXPECT_EQ(line.stick, stick);
  }
}

// The day's level, the board and a board run to watch: what each option reads,
// and the mistakes refused.
TEST(CommandLine, ReadsTheDailyAndBoardOptions) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    bool daily;
    const char* day;
    const char* board;
    const char* watch;
  } cases[] = {
      {{"--daily"}, true, true, nullptr, nullptr, nullptr},
      {{"--daily", "2028-02-29"}, true, true, "2028-02-29", nullptr, nullptr},
      {{"--daily", "--board", "http://127.0.0.1:8080"}, true, true, nullptr, "http://127.0.0.1:8080", nullptr},
      {{"--board", "https://board.example", "--daily", "2026-12-17"},
       true,
       true,
       "2026-12-17",
       "https://board.example",
       nullptr},
      {{"--daily", "--autopilot"}, true, true, nullptr, nullptr, nullptr},
      {{"--watch", "http://b/api/runs/x1"}, true, false, nullptr, nullptr, "http://b/api/runs/x1"},
      {{"--daily", "2027-02-29"}, false, false, nullptr, nullptr, nullptr},  // not a leap year
      {{"--daily", "17.12.2026"}, false, false, nullptr, nullptr, nullptr},
      {{"--daily", "--replay", "a.replay"}, false, false, nullptr, nullptr, nullptr},
      {{"--daily", "--autopilot-report", "3"}, false, false, nullptr, nullptr, nullptr},
      {{"--board"}, false, false, nullptr, nullptr, nullptr},
      {{"--watch"}, false, false, nullptr, nullptr, nullptr},
      {{"--watch", "http://b/r", "--replay", "a.replay"}, false, false, nullptr, nullptr, nullptr},
      {{"--replay", "a.replay", "--watch", "http://b/r"}, false, false, nullptr, nullptr, nullptr},
      {{"--daily-state"}, false, false, nullptr, nullptr, nullptr},
      {{"--daily-state", "2026-02-30"}, false, false, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.args));
    CommandLine line;
    std::string error;
    bool ok = parse(c.args, line, error);
    ASSERT_EQ(ok, c.ok) << error;
    if (!ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(line.daily, c.daily);
    EXPECT_STREQ(line.dailyDay, c.day);
    EXPECT_STREQ(line.board, c.board);
    EXPECT_STREQ(line.watchUrl, c.watch);
    EXPECT_EQ(line.mode == GameMode::Watch, c.watch != nullptr);
  }
}

// Each mistake is refused with its own line, the first mistake in the words
// (a second way of running before its missing file; --watch's missing address
// before a second way of running), and the options' combinations checked in a
// fixed order once every word is read.
TEST(CommandLine, EachMistakeIsRefusedWithItsOwnLine) {
  const struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"--replay"}, "--replay needs a replay file: ostrel --replay FILE"},
      {{"--verify-replay"}, "--verify-replay needs a replay file: ostrel --verify-replay FILE"},
      {{"--timedemo", "a", "--replay"}, "only one of --replay, --verify-replay, --timedemo and --watch"},
      {{"--replay", "a", "--watch"}, "--watch needs a board run's address"},
      {{"--watch", "u", "--timedemo", "a"}, "only one of --replay, --verify-replay, --timedemo and --watch"},
      {{"--save-best"}, "--save-best needs a file name"},
      {{"--daily", ""}, "--daily needs a day as YYYY-MM-DD: "},
      {{"--daily", "-x"}, "unknown argument: -x (ostrel --help lists the options)"},
      {{"--daily-state", "2026-1-1"}, "--daily-state needs a day as YYYY-MM-DD"},
      {{"--board"}, "--board needs the board's address: ostrel --board http://HOST:PORT"},
      {{"--autopilot-report", "1000001"}, "--autopilot-report needs a run count from 1 to 1000000"},
      {{"--first-seed", "4294967296"}, "--first-seed needs a whole number from 0 to 4294967295"},
      {{"--max-seconds", "1e7"}, "--max-seconds needs a number of seconds above 0"},
      {{"--autopilot", "--autopilot-report", "2", "--replay", "a"},
       "--autopilot and --autopilot-report exclude each other"},
      {{"--watch", "u", "--autopilot"}, "a replay mode and the autopilot exclude each other"},
      {{"--replay", "a", "--daily", "--first-seed", "2"}, "--daily belongs to playing in the window"},
      {{"--save-best", "b.replay", "--person"},
       "--first-seed, --max-seconds and --save-best belong to --autopilot-report"},
      {{"--person", "--stick"}, "--person belongs to --autopilot or --autopilot-report"},
      {{"--stick"}, "--stick belongs to --autopilot or --autopilot-report"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.args));
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parse(c.args, line, error));
    EXPECT_EQ(error, c.error);
  }
  // A day given once stays when --daily comes again without one.
  CommandLine line;
  std::string error;
  ASSERT_TRUE(parse({"--daily", "2026-12-17", "--daily"}, line, error)) << error;
  EXPECT_STREQ(line.dailyDay, "2026-12-17");
}

// --help and --version end the parse where they stand: a mistake before them
// is still refused, the words after them are not read.
TEST(CommandLine, HelpAndVersionEndTheParse) {
  struct Case {
    std::vector<const char*> args;
    bool ok, help, version;
  } cases[] = {
      {{"--help"}, true, true, false},
      {{"-h"}, true, true, false},
      {{"--version"}, true, false, true},
      {{"--daily", "--help"}, true, true, false},
      {{"--help", "--fly"}, true, true, false},
      {{"--version", "--replay"}, true, false, true},
      {{"--fly", "--help"}, false, false, false},
      {{"--daily", "2027-02-29", "--version"}, false, false, false},
      {{"-help"}, false, false, false},
      {{"--Help"}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.args));
    CommandLine line;
    std::string error;
    ASSERT_EQ(parse(c.args, line, error), c.ok) << error;
    EXPECT_EQ(line.help, c.help);
    EXPECT_EQ(line.version, c.version);
  }
}

// Every option the parser takes is in the help with its argument, and every
// option in the help is one the parser takes (a word not in the list is refused
// as unknown, so an option added to the parser alone cannot be reached).
TEST(CommandLine, TheHelpNamesEveryOptionTheParserTakes) {
  std::string help = command_line_help();
  EXPECT_EQ(help.rfind(COMMAND_LINE_USAGE, 0), 0u) << "the help starts with the usage";
  for (size_t i = 0; i < COMMAND_LINE_OPTION_COUNT; i++) {
    const CommandLineOption& o = COMMAND_LINE_OPTIONS[i];
    SCOPED_TRACE(o.name);
    std::string shownOption = std::string("  ") + o.name + (o.argument[0] ? " " : "") + o.argument + " ";
    EXPECT_NE(help.find(shownOption), std::string::npos);
    EXPECT_NE(help.find(o.meaning), std::string::npos);
    CommandLine line;
    std::string error;
    parse({o.name}, line, error);  // alone, most need a value or a partner: refused, but not as unknown
    EXPECT_EQ(error.find("unknown argument"), std::string::npos) << error;
  }
  // The options the game's own usage and cases above use, each in the list.
  for (const char* name : {"--daily", "--board", "--watch", "--replay", "--verify-replay", "--timedemo", "--autopilot",
                           "--autopilot-report", "--first-seed", "--max-seconds", "--save-best", "--person", "--stick",
                           "--daily-state", "--help", "--version"})
    EXPECT_NE(help.find(std::string("  ") + name + " "), std::string::npos) << name;
  CommandLine line;
  std::string error;
  EXPECT_FALSE(parse({"--fly"}, line, error));
  EXPECT_EQ(error, "unknown argument: --fly (ostrel --help lists the options)");
}

}  // namespace
