// Copied runs against the board on its storage engine (SQLite, or the
// PostgreSQL of the ctest fixture): a replay sent again under another name,
// as it is or touched up, is refused as "a copy of run ID" before it is
// played; what is not a copy goes through.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "board/copies.h"
#include "board_fixture.h"
#include "replay/replay.h"
#include "scripted_run.h"

using json = nlohmann::json;

namespace {

const char* const KEY_ADA = "0123456789abcdef0123456789abcdef";
const char* const KEY_BOB = "fedcba9876543210fedcba9876543210";
const char* const KEY_CY = "00112233445566778899aabbccddeeff";
const uint32_t LEVEL_STATE = 0x5eed0001;
const int64_t MAX_TICKS = 60 * 250;

// The script's aim wiggles every frame (motion on every frame's first tick);
// from frame `changeFrom` on it wiggles the other way, and a `style` of 1
// wiggles apart from the start. Read by the captureless scripts.
int32_t changeFrom = INT32_MAX;
int32_t style = 0;

ScriptFrame wiggle(int32_t frame, const World&) {
  int32_t dx = frame % 2 == 0 ? 7 : -6;
  if (frame >= changeFrom || style == 1) dx = -dx;
  return ScriptFrame{false, false, dx, frame % 3 == 0 ? 2 : -1};
}

Replay record(int32_t changeFromFrame, int32_t withStyle) {
  changeFrom = changeFromFrame;
  style = withStyle;
  ScriptedRun run = run_script(LEVEL_STATE, false, wiggle, MAX_TICKS);
  changeFrom = INT32_MAX;
  style = 0;
  return run.replay;
}

Replay decoded(const std::string& bytes) {
  Replay r;
  std::string reason;
  EXPECT_TRUE(decode_replay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), r, reason)) << reason;
  return r;
}

std::string golden(const char* name) {
  std::ifstream in(std::string(GOLDEN_REPLAYS) + "/" + name + ".replay", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string post_run(const TestBoard& board, const std::string& body, const std::string& player,
                     const std::string& key) {
  httplib::Headers headers = {{"X-Ostrel-Player", player}, {"X-Ostrel-Key", key}};
  auto res = board.client().Post("/api/runs", headers, body, "application/octet-stream");
  if (!res) return "";
  json parsed = json::parse(res->body, nullptr, false);
  EXPECT_TRUE(res->status == 200 || res->status == 202) << res->status << " " << res->body;
  return parsed.is_object() && parsed.contains("id") ? parsed["id"].get<std::string>() : "";
}

RunRecord record_of(const TestBoard& board, const std::string& id) {
  RunRecord r = {};
  EXPECT_TRUE(board.storage->get_run(id, r)) << id;
  return r;
}

class BoardCopies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    original = record(INT32_MAX, 0);
    ASSERT_TRUE(original.ended) << "the wiggling run did not end within " << MAX_TICKS << " ticks";
    size_t frames = original.frames.size();
    // Another ending, played from 95 % of the frames on: a valid replay of its own.
    changedEnding = record(int32_t(frames * 95 / 100), 0);
    different = record(INT32_MAX, 1);
    ASSERT_TRUE(changedEnding.ended && different.ended);
  }
  static Replay original, changedEnding, different;
};
Replay BoardCopies::original, BoardCopies::changedEnding, BoardCopies::different;

// The table: each case is sent by Bob after Ada's run was verified.
TEST_F(BoardCopies, ACopyUnderAnotherNameIsRefusedAndOtherRunsPass) {
  std::string originalBytes = encode_replay(original);
  ASSERT_FALSE(copy_print(original).empty()) << "the original needs 100 motions";

  Replay keysFlipped = decoded(originalBytes);
  for (TickInput& input : keysFlipped.inputs) {
    input.up = !input.up;
    input.right = !input.right;
  }
  // Longer than the original: idle frames after its end, its header saying so.
  Replay longer = decoded(originalBytes);
  for (int i = 0; i < 40; i++) {
    longer.frames.push_back({50, false, false, uint32_t(longer.inputs.size())});
    longer.inputs.resize(longer.inputs.size() + 50);
  }
  longer.checkpoints.resize((longer.inputs.size() - 1) / CHECKPOINT_TICKS);

  std::string fewMotions = golden("walkers");
  ASSERT_TRUE(copy_print(decoded(fewMotions)).empty()) << "the short run needs fewer than 100 motions";
  ASSERT_NE(encode_replay(changedEnding), originalBytes);

  struct Case {
    const char* name;
    std::string body;
    bool copy;  // refused as a copy of Ada's run
  };
  const Case cases[] = {
      {"exact copy", originalBytes, true},
      {"another ending", encode_replay(changedEnding), true},
      {"W/A/S/D flipped", encode_replay(keysFlipped), true},
      {"made longer", encode_replay(longer), true},
      {"a different run", encode_replay(different), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.now = 1800000000000;
    std::string ada = post_run(board, originalBytes, "Ada", KEY_ADA);
    board.verify_all();
    ASSERT_EQ(record_of(board, ada).status, "verified");
    board.now += 1000;
    std::string bob = post_run(board, c.body, "Bob", KEY_BOB);
    board.verify_all();
    RunRecord got = record_of(board, bob);
    if (c.copy) {
      EXPECT_EQ(got.status, "rejected");
      EXPECT_EQ(got.reason, "a copy of run " + ada);
    } else {
      EXPECT_EQ(got.status, "verified") << got.reason;
    }
    EXPECT_EQ(record_of(board, ada).status, "verified");
  }

  // Two players who barely moved play alike and both count.
  {
    TestBoard board;
    board.now = 1800000000000;
    std::string ada = post_run(board, fewMotions, "Ada", KEY_ADA);
    board.now += 1000;
    std::string bob = post_run(board, fewMotions, "Bob", KEY_BOB);
    board.verify_all();
    EXPECT_EQ(record_of(board, ada).status, "verified");
    EXPECT_EQ(record_of(board, bob).status, "verified") << record_of(board, bob).reason;
  }
}

// The same player sending the same body again gets the same id, and the run
// is not a copy of itself; the same name in another case is the same player.
TEST_F(BoardCopies, ThePlayersOwnRunSentAgainIsTheSameRun) {
  TestBoard board;
  board.now = 1800000000000;
  std::string bytes = encode_replay(original);
  std::string first = post_run(board, bytes, "Ada", KEY_ADA);
  board.verify_all();
  board.now += 1000;
  EXPECT_EQ(post_run(board, bytes, "Ada", KEY_ADA), first);
  std::string longer = encode_replay(changedEnding);
  std::string second = post_run(board, longer, "Ada", KEY_ADA);
  board.verify_all();
  EXPECT_NE(second, first);
  EXPECT_EQ(record_of(board, first).status, "verified");
  EXPECT_EQ(record_of(board, second).status, "verified") << record_of(board, second).reason;
}

// Only a run that stands is an original: a run sent after a rejected one
// with the same motions is no copy of it; and copies name the original, not
// an earlier copy.
TEST_F(BoardCopies, OnlyRunsThatStandAreOriginals) {
  TestBoard board;
  board.now = 1800000000000;
  Replay padded = original;  // the same motions, a header the run does not reproduce
  for (int i = 0; i < 40; i++) {
    padded.frames.push_back({50, false, false, uint32_t(padded.inputs.size())});
    padded.inputs.resize(padded.inputs.size() + 50);
  }
  padded.checkpoints.resize((padded.inputs.size() - 1) / CHECKPOINT_TICKS);
  std::string cy = post_run(board, encode_replay(padded), "Cy", KEY_CY);
  board.verify_all();
  ASSERT_EQ(record_of(board, cy).status, "rejected");
  ASSERT_NE(record_of(board, cy).reason.find("does not reproduce"), std::string::npos) << record_of(board, cy).reason;

  std::string bytes = encode_replay(original);
  board.now += 1000;
  std::string ada = post_run(board, bytes, "Ada", KEY_ADA);
  board.verify_all();
  EXPECT_EQ(record_of(board, ada).status, "verified") << record_of(board, ada).reason;
  board.now += 1000;
  std::string bob = post_run(board, bytes, "Bob", KEY_BOB);
  board.verify_all();
  EXPECT_EQ(record_of(board, bob).reason, "a copy of run " + ada);
  board.now += 1000;
  std::string dee = post_run(board, bytes, "Dee", "99887766554433221100ffeeddccbbaa");
  board.verify_all();
  EXPECT_EQ(record_of(board, dee).reason, "a copy of run " + ada);  // Ada's, not Bob's
}

// Two copies taken by two verifiers at the same moment: exactly one stands,
// and the other names it.
TEST_F(BoardCopies, TwoCopiesVerifiedAtOnceDoNotBothPass) {
  TestBoard board;
  board.now = 1800000000000;
  std::string bytes = encode_replay(original);
  std::string ada = post_run(board, bytes, "Ada", KEY_ADA);
  std::string bob = post_run(board, bytes, "Bob", KEY_BOB);
  std::atomic<int> ready{0};
  auto verifier = [&](const char* owner) {
    GridBlock block;
    ready++;
    while (ready.load() < 2) std::this_thread::yield();
    verify_next_run(*board.storage, board_test_level().sections, block, board.options.policy, owner, board.now);
    release_grid_block(block);
  };
  std::thread one(verifier, "verifier-1"), two(verifier, "verifier-2");
  one.join();
  two.join();
  RunRecord a = record_of(board, ada), b = record_of(board, bob);
  ASSERT_NE(a.status, "pending");
  ASSERT_NE(b.status, "pending");
  EXPECT_EQ(int(a.status == "verified") + int(b.status == "verified"), 1) << a.reason << " / " << b.reason;
  const RunRecord& refused = a.status == "verified" ? b : a;
  const RunRecord& stands = a.status == "verified" ? a : b;
  EXPECT_EQ(refused.reason, "a copy of run " + stands.id);
}

// The rule itself, apart from storage: where the line between copy and not lies.
TEST(CopyRule, NinetyPercentOfTheShorterRunAndAHundredMotions) {
  Replay a = {};
  a.seed = 7;
  a.inputs.resize(1000);
  for (size_t t = 0; t < 200; t++) a.inputs[t * 5].mouseDx = int32_t(t % 7) + 1;  // 200 motions in 1000 ticks
  Replay b = a;
  EXPECT_TRUE(runs_are_copies(a, b));
  EXPECT_EQ(copy_print(a), copy_print(b));
  b.inputs[900].mouseDy = 1;  // differs from tick 901: 90 % agree
  EXPECT_TRUE(runs_are_copies(a, b));
  b.inputs[899].mouseDy = 1;  // from tick 900: less than 90 %
  EXPECT_FALSE(runs_are_copies(a, b));
  Replay other = a;
  other.seed = 8;  // another level
  EXPECT_FALSE(runs_are_copies(a, other));
  EXPECT_NE(copy_print(a), copy_print(other));

  Replay still = {};  // 99 motions: never a copy, and no print to find it by
  still.seed = 7;
  still.inputs.resize(1000);
  for (size_t t = 0; t < 99; t++) still.inputs[t].mouseDx = 1;
  EXPECT_TRUE(copy_print(still).empty());
  EXPECT_FALSE(runs_are_copies(still, still));
  still.inputs[99].mouseDx = 1;
  EXPECT_FALSE(copy_print(still).empty());
  EXPECT_TRUE(runs_are_copies(still, still));
}

}  // namespace
