// The sender's worker against a board the test plays (its exchange replaced):
// a run leaves the outbox only once acknowledged, waits through an unreachable
// board and a restart of the game, and a refusal leaves a reason, not a loop.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "board_client/board_sender.h"
#include "board_client/board_sender_steps.h"
#include "board_client/outbox.h"
#include "scratch.h"

namespace {

enum class BoardMood { Up, Down, Refuses };

struct FakeBoard {
  std::mutex lock;
  BoardMood mood = BoardMood::Up;
  int posts = 0, asks = 0;
  std::vector<HttpRequest> received;
  std::string verified;  // the answer about a verified run
};
const char* const VERIFIED_THIRD = R"({"status": "verified", "board": "daily", "rank": 3, "of": 41})";
FakeBoard board;

HttpResponse fake_exchange(const HttpRequest& request) {
  std::lock_guard<std::mutex> guard(board.lock);
  HttpResponse response;
  board.received.push_back(request);
  if (board.mood == BoardMood::Down) {
    response.error = "Couldn't connect to server";
    return response;
  }
  if (request.method == "POST") {
    board.posts++;
    if (board.mood == BoardMood::Refuses) {
      response.status = 403;
      response.body = R"({"error": "the name is held by another key"})";
    } else {
      response.status = 202;
      response.body = R"({"id": "run)" + std::to_string(board.posts) + R"(", "status": "pending"})";
    }
    return response;
  }
  board.asks++;
  response.status = 200;
  // Pending at the first question, verified at the next.
  response.body = board.asks == 1 ? R"({"status": "pending"})" : board.verified;
  return response;
}

void reset_board(BoardMood mood, const char* verified = VERIFIED_THIRD) {
  std::lock_guard<std::mutex> guard(board.lock);
  board.mood = mood;
  board.verified = verified;
  board.posts = board.asks = 0;
  board.received.clear();
}

int posts() {
  std::lock_guard<std::mutex> guard(board.lock);
  return board.posts;
}

// Waits up to 10 seconds for the run's stage.
bool wait_for(BoardSender& sender, const std::string& name, SentRun::Stage stage) {
  for (int i = 0; i < 1000; i++) {
    if (sent_run(sender, name).stage == stage) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct SenderTest : ::testing::Test {
  ScratchFolder dir{"sender"};
  std::string folder = dir.path + "/";
  PlayerIdentity player = {"Ada", "0123456789abcdef0123456789abcdef"};

  std::string add_run(const std::string& bytes, const std::string& day) {
    std::string name, error;
    EXPECT_TRUE(outbox_add(folder, bytes, day, 1766000000, name, error)) << error;
    return name;
  }
  void start(BoardSender& sender) {
    sender.exchange = fake_exchange;
    start_board_sender(sender, "http://board.test", folder, player);
  }
};

TEST_F(SenderTest, ADailyRunIsSentWithItsDayAndItsRankComesBack) {
  reset_board(BoardMood::Up);
  std::string name = add_run("replay bytes", "2026-12-17");
  BoardSender sender;
  start(sender);
  ASSERT_TRUE(wait_for(sender, name, SentRun::Verified));
  stop_board_sender(sender);
  EXPECT_TRUE(outbox_entries(folder).empty());
  SentRun run = sent_run(sender, name);
  EXPECT_EQ(run.id, "run1");
  EXPECT_EQ(standing_line(run), "#3 of 41 today");
  const HttpRequest& post = board.received.at(0);
  EXPECT_EQ(post.url, "http://board.test/api/runs");
  EXPECT_EQ(post.body, "replay bytes");
  auto has = [&](const char* header, const std::string& value) {
    for (const auto& h : post.headers)
      if (h.first == header) return h.second == value;
    return false;
  };
  EXPECT_TRUE(has("X-Ostrel-Player", "Ada"));
  EXPECT_TRUE(has("X-Ostrel-Key", player.key));
  EXPECT_TRUE(has("X-Ostrel-Day", "2026-12-17"));
  EXPECT_EQ(board.received.at(1).url, "http://board.test/api/runs/run1");
}

TEST_F(SenderTest, ARunWaitsThroughAnUnreachableBoardAndARestart) {
  reset_board(BoardMood::Down);
  std::string name = add_run("open run", "");
  {
    BoardSender sender;
    start(sender);
    ASSERT_TRUE(wait_for(sender, name, SentRun::Waiting));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    stop_board_sender(sender);  // the game closes while the board is away
  }
  ASSERT_EQ(outbox_entries(folder).size(), 1u);
  {
    std::lock_guard<std::mutex> guard(board.lock);
    // Tried at once, then after 1 second: not a busy loop.
    EXPECT_GE(board.received.size(), 1u);
    EXPECT_LE(board.received.size(), 3u);
  }
  reset_board(BoardMood::Up);
  BoardSender sender;  // the next game
  start(sender);
  ASSERT_TRUE(wait_for(sender, name, SentRun::Verified));
  stop_board_sender(sender);
  EXPECT_EQ(posts(), 1);
  EXPECT_TRUE(outbox_entries(folder).empty());
  for (const auto& h : board.received.at(0).headers) EXPECT_NE(h.first, "X-Ostrel-Day");  // the open board
}

// The game-over screen's lines while the board is away, then once it is back:
// the offline line gives way to the player's standing and this run's distance.
TEST_F(SenderTest, TheOfflineLineGivesWayToTheStandingOnceTheBoardIsBack) {
  reset_board(BoardMood::Down, R"({"status": "verified", "board": "daily", "id": "run1", "rank": 5, "of": 5, )"
                               R"("best_rank": 1, "best_run": "run0", "distance": 39.4})");
  std::string name = add_run("a weaker run", "2026-12-17");
  BoardSender sender;
  start(sender);
  ASSERT_TRUE(wait_for(sender, name, SentRun::Waiting));
  EXPECT_EQ(board_lines(sent_run(sender, name)),
            std::vector<std::string>{"board not reachable: this run is kept and sent later"});
  {
    std::lock_guard<std::mutex> guard(board.lock);
    board.mood = BoardMood::Up;
  }
  wake_board_sender(sender);  // as a new run would; else the next try comes after its wait
  ASSERT_TRUE(wait_for(sender, name, SentRun::Verified));
  stop_board_sender(sender);
  EXPECT_EQ(board_lines(sent_run(sender, name)), (std::vector<std::string>{"#1 of 5 today", "this run: 39 m"}));
}

TEST_F(SenderTest, ARefusedRunKeepsItsReasonAndIsNotSentAgain) {
  reset_board(BoardMood::Refuses);
  std::string name = add_run("someone else's name", "2026-12-17");
  BoardSender sender;
  start(sender);
  ASSERT_TRUE(wait_for(sender, name, SentRun::Rejected));
  for (int i = 0; i < 5; i++) {
    wake_board_sender(sender);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  stop_board_sender(sender);
  EXPECT_EQ(posts(), 1);
  EXPECT_EQ(standing_line(sent_run(sender, name)), "The board refused this run: the name is held by another key");
  EXPECT_TRUE(outbox_entries(folder).empty());
  std::string base = dir.path + "/outbox/" + name.substr(0, name.size() - 7);
  EXPECT_TRUE(std::filesystem::exists(base + ".rejected"));
  EXPECT_TRUE(std::filesystem::exists(base + ".reason.txt"));
}

TEST_F(SenderTest, StoppingCancelsAWaitAtOnce) {
  reset_board(BoardMood::Down);
  add_run("a run", "");
  BoardSender sender;
  start(sender);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto before = std::chrono::steady_clock::now();
  stop_board_sender(sender);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
}

}  // namespace

// Every status but "pending" ends the asking: a board newer than the game may
// answer one it has never heard of, and asking again forever would be a loop.
TEST(SenderResult, EveryStatusButPendingIsFinal) {
  struct Case {
    int status;
    const char* body;
    bool final;
    SentRun::Stage stage;
    const char* reason;
  } cases[] = {
      {200, R"({"status": "pending"})", false, SentRun::Unknown, ""},
      {200, R"({"status": "verified", "rank": 1, "of": 2})", true, SentRun::Verified, ""},
      {200, R"({"status": "rejected", "reason": "does not reproduce"})", true, SentRun::Rejected, "does not reproduce"},
      {200, R"({"status": "hidden", "reason": "a cheat"})", true, SentRun::Rejected, "hidden: a cheat"},
      {200, R"({"status": "archived"})", true, SentRun::Rejected, "archived"},
      {503, R"({"error": "the board's database is not answering"})", false, SentRun::Unknown, ""},
      {200, "not json", false, SentRun::Unknown, ""},
      // Odd answers: a whole number as a string still places the run; a
      // status of another type is its spelling (final unless it reads
      // "pending"), or "" for a list (asked again); an answer that is not
      // one whole object, cut short or with a number past a double's range,
      // is no answer and the run is asked about again.
      {200, R"({"status": "verified", "rank": "3", "of": 41})", true, SentRun::Verified, ""},
      {200, R"({"status": 7})", true, SentRun::Rejected, "7"},
      {200, R"({"status": ["verified"]})", false, SentRun::Unknown, ""},
      {200, R"({"status": "verified", "rank": 1e400})", false, SentRun::Unknown, ""},
      {200, R"({"status": "verified", "rank": 3, "of)", false, SentRun::Unknown, ""},
      {200, R"([{"status": "verified"}])", false, SentRun::Unknown, ""},
      {200, R"({"status": "rejected", "reason": "a\u0007b"})", true, SentRun::Rejected, "a?b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    BoardSender sender;
    HttpResponse response;
    response.status = c.status;
    response.body = c.body;
    EXPECT_EQ(take_result_answer(sender, "run.replay", response), c.final);
    SentRun run = sent_run(sender, "run.replay");
    EXPECT_EQ(run.stage, c.stage);
    EXPECT_EQ(run.reason, c.reason);
  }
}
