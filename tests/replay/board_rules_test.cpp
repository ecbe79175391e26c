// The rules the game and its board share (src/replay/board_rules.h), and the
// page's copy of the run id rule held to the game's over the same table: the
// page's script runs under Node, so the check needs no browser build.
#include "replay/board_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

TEST(BoardRules, PlayerNamesTheBoardTakesAndTheFontDraws) {
  struct Case {
    std::string name;
    bool valid;
    std::string reason;  // part of the reason given, when refused
  } cases[] = {
      {"a", true, ""},
      {"Ada", true, ""},
      {"x_y-z.9", true, ""},
      {"sixteen chars ok", true, ""},
      {"~!@#$%^&*() in", true, ""},
      {"", false, "1 to 16"},
      {"seventeen chars!!", false, "1 to 16"},
      {" lead", false, "space"},
      {"trail ", false, "space"},
      {"tab\there", false, "printable"},
      {"new\nline", false, "printable"},
      {"caf\xc3\xa9", false, "printable"},
      {"\x7f", false, "printable"},
      {std::string("nul\0in", 6), false, "printable"},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_EQ(valid_player_name(c.name, reason), c.valid) << c.name;
    EXPECT_EQ(valid_player_name(c.name), c.valid) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    if (c.valid) {
      EXPECT_EQ(reason, "");
    }
  }
}

// Ids the board makes (24 lower-case hex digits), ids a link may carry, and
// what must never reach a path.
const std::vector<std::pair<std::string, bool>> RUN_IDS = {
    {"0123456789abcdef01234567", true},
    {"r7", true},
    {"Ab-_9", true},
    {std::string(64, 'a'), true},
    {"", false},
    {std::string(65, 'a'), false},
    {"..", false},
    {"a/b", false},
    {"a%2Fb", false},
    {"a.b", false},
    {"a b", false},
    {"<script>", false},
    {"caf\xc3\xa9", false},
    {"tab\t", false},
};

TEST(BoardRules, RunIdsTheBoardMakesAndLinksMayName) {
  for (const auto& c : RUN_IDS) EXPECT_EQ(valid_run_id(c.first), c.second) << c.first;
}

// Node reads RUN_ID out of web/page.js and tests each id (given in hex, one
// byte a character, as a link's hash reaches the page undecoded).
TEST(BoardRules, ThePagesRunIdCheckAgreesWithTheGames) {
  if (system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no node";
  std::string script =
      "const fs = require('fs');"
      "const m = /^const RUN_ID = (\\/.*\\/);$/m.exec(fs.readFileSync(process.argv[1], 'utf8'));"
      "if (!m) { console.log('no RUN_ID in page.js'); process.exit(1); }"
      "const rule = eval(m[1]);"
      "for (const hex of process.argv.slice(2)) {"
      "  const id = hex.slice(1).replace(/../g, h => String.fromCharCode(parseInt(h, 16)));"
      "  console.log(rule.test(id) ? 1 : 0);"
      "}";
  std::string command = "node -e \"" + script + "\" " PAGE_SCRIPT;
  for (const auto& c : RUN_IDS) {
    std::string hex = "x";  // never an empty argument
    for (unsigned char b : c.first) {
      char two[3];
      snprintf(two, sizeof two, "%02x", b);
      hex += two;
    }
    command += " " + hex;
  }
  FILE* node = popen(command.c_str(), "r");
  ASSERT_NE(node, nullptr);
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, node)) out += buffer;
  ASSERT_EQ(pclose(node), 0) << out;
  std::string expected;
  for (const auto& c : RUN_IDS) expected += c.second ? "1\n" : "0\n";
  EXPECT_EQ(out, expected);
}
