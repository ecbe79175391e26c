// The sender's frame form (a build without threads, the browser) against a
// board the test answers by hand: the frame starts one exchange and goes on
// without its answer; the answer is taken at a later frame; the waits after a
// miss grow as the worker's do; a refusal leaves a reason, not a loop.
#include <gtest/gtest.h>

#include <filesystem>

#include "board_client/board_sender.h"
#include "board_client/outbox.h"
#include "scratch.h"

namespace {

// The exchanges the frame started, unanswered until the test answers them.
struct Exchanges {
  std::vector<HttpRequest> requests;
  std::vector<HttpPending*> open;
} exchanges;

void start_fake(const HttpRequest& request, HttpPending& pending) {
  exchanges.requests.push_back(request);
  exchanges.open.push_back(&pending);
}

// Answers the oldest exchange under way.
void answer(int status, const std::string& body, int retryAfter = -1) {
  ASSERT_FALSE(exchanges.open.empty()) << "no exchange under way";
  HttpPending* pending = exchanges.open.front();
  exchanges.open.erase(exchanges.open.begin());
  pending->response.status = status;
  pending->response.body = body;
  pending->response.retryAfterSeconds = retryAfter;
  pending->done = true;
}

struct FrameSenderTest : ::testing::Test {
  ScratchFolder dir{"frame-sender"};
  std::string folder = dir.path + "/";
  BoardSender sender;
  double now = 1000;

  void SetUp() override {
    exchanges = {};
    sender.startExchange = start_fake;
  }
  void TearDown() override { stop_board_sender(sender); }

  std::string add_run(const std::string& bytes, const std::string& day) {
    std::string name, error;
    EXPECT_TRUE(outbox_add(folder, bytes, day, 1766000000, name, error)) << error;
    return name;
  }
  void start() {
    start_board_sender_on_frame(sender, "http://board.test", folder, {"Ada", "0123456789abcdef0123456789abcdef"});
  }
  // Frames of 1/60 s for `seconds`.
  void frames(double seconds) {
    for (double end = now + seconds; now < end; now += 1.0 / 60) tend_board_sender(sender, now);
  }
  size_t started() const { return exchanges.requests.size(); }
};

TEST_F(FrameSenderTest, ADailyRunGoesOutOnTheFrameAndItsRankComesBackWithoutTheFrameWaiting) {
  std::string name = add_run("replay bytes", "2026-12-17");
  start();
  frames(0.1);
  ASSERT_EQ(started(), 1u);
  const HttpRequest& post = exchanges.requests[0];
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.url, "http://board.test/api/runs");
  EXPECT_EQ(post.body, "replay bytes");
  bool day = false;
  for (const auto& h : post.headers) day = day || (h.first == "X-Ostrel-Day" && h.second == "2026-12-17");
  EXPECT_TRUE(day);
  // Unanswered: the frames go on, nothing else is started, the run stays in the outbox.
  frames(5);
  EXPECT_EQ(started(), 1u);
  EXPECT_EQ(outbox_entries(folder).size(), 1u);
  answer(202, R"({"id": "abc", "status": "pending"})");
  frames(0.05);
  EXPECT_TRUE(outbox_entries(folder).empty());
  EXPECT_EQ(sent_run(sender, name).stage, SentRun::Pending);
  ASSERT_EQ(started(), 2u);
  EXPECT_EQ(exchanges.requests[1].method, "GET");
  EXPECT_EQ(exchanges.requests[1].url, "http://board.test/api/runs/abc");
  answer(200, R"({"status": "pending"})");
  frames(0.5);
  EXPECT_EQ(started(), 2u) << "asked again before a second had passed";
  frames(1);
  ASSERT_EQ(started(), 3u);
  answer(200, R"({"status": "verified", "board": "daily", "rank": 12, "of": 340})");
  frames(0.05);
  EXPECT_EQ(standing_line(sent_run(sender, name)), "#12 of 340 today");
  frames(60);
  EXPECT_EQ(started(), 3u) << "settled runs are not asked for again";
}

// The board's retry_ms says when its verdict is likely: asked then, not at
// once and not a second later; a hint too short twice falls back to the
// growing waits, so it costs at most one more question.
TEST_F(FrameSenderTest, TheRunIsAskedForWhenTheBoardExpectsItsVerdict) {
  std::string name = add_run("replay bytes", "2026-12-17");
  start();
  frames(0.02);
  ASSERT_EQ(started(), 1u);
  answer(202, R"({"id": "abc", "status": "pending", "retry_ms": 120})");
  frames(0.1);
  EXPECT_EQ(started(), 1u) << "asked before the board expected its verdict";
  frames(0.05);
  ASSERT_EQ(started(), 2u) << "not asked once the board expected its verdict";
  answer(200, R"({"status": "verified", "board": "daily", "rank": 1, "of": 5})");
  frames(0.02);
  EXPECT_EQ(standing_line(sent_run(sender, name)), "#1 of 5 today");

  // A board that guesses short: its hint once, then at least the growing wait.
  std::string slow = add_run("a slow one", "2026-12-17");
  wake_board_sender(sender);
  frames(0.02);
  ASSERT_EQ(started(), 3u);
  answer(202, R"({"id": "def", "status": "pending", "retry_ms": 40})");
  frames(0.1);
  ASSERT_EQ(started(), 4u);
  answer(200, R"({"status": "pending", "retry_ms": 40})");
  frames(0.1);
  ASSERT_EQ(started(), 5u) << "the first pending answer's hint is taken as it is";
  answer(200, R"({"status": "pending", "retry_ms": 40})");
  frames(1.9);
  EXPECT_EQ(started(), 5u) << "a second short hint is not taken: two seconds at least";
  frames(0.2);
  ASSERT_EQ(started(), 6u);
  answer(200, R"({"status": "verified", "board": "daily", "rank": 2, "of": 6, "best_rank": 1, "best_run": "abc"})");
  frames(0.02);
  EXPECT_EQ(standing_line(sent_run(sender, slow)), "#1 of 6 today");
}

TEST_F(FrameSenderTest, AnUnreachableBoardIsTriedAgainAfterGrowingWaitsCappedAtFiveMinutes) {
  std::string name = add_run("open run", "");
  start();
  // The times the submissions start, after each miss (no answer, a 503 asking 20 s, no answer...).
  std::vector<double> starts;
  struct Miss {
    int status;
    int retryAfter;
  };
  const Miss misses[] = {{0, -1}, {0, -1}, {503, 20}, {0, -1}, {429, 900}, {0, -1}};
  frames(0.05);
  for (const Miss& miss : misses) {
    ASSERT_EQ(exchanges.open.size(), 1u);
    starts.push_back(now);
    answer(miss.status, miss.status ? R"({"error": "busy"})" : "", miss.retryAfter);
    while (exchanges.open.empty() && now < 10000) frames(0.25);
  }
  EXPECT_EQ(sent_run(sender, name).stage, SentRun::Waiting);
  // Waits: 1, 2, then max(4, 20) = 20, 40, min(max(80, 900), 300) = 300, then 300.
  const double waits[] = {1, 2, 20, 40, 300};
  for (size_t i = 0; i + 1 < starts.size(); i++)
    EXPECT_NEAR(starts[i + 1] - starts[i], waits[i], 0.3) << "after miss " << i;
  EXPECT_EQ(outbox_entries(folder).size(), 1u);
  // A new run wakes the sender at once, whatever the wait.
  answer(0, "");
  frames(0.05);
  add_run("another", "");
  wake_board_sender(sender);
  frames(0.05);
  EXPECT_EQ(exchanges.open.size(), 1u);
}

TEST_F(FrameSenderTest, ARefusedRunKeepsItsReasonAndTheNextRunGoesOut) {
  std::string refused = add_run("someone else's name", "2026-12-17");
  std::string next = add_run("a later run", "2026-12-17");  // same second: sorted by its crc
  start();
  frames(0.05);
  ASSERT_EQ(started(), 1u);
  std::string first = exchanges.requests[0].body == "a later run" ? next : refused;
  answer(403, R"({"error": "the name Ada belongs to another player"})");
  frames(0.05);
  EXPECT_EQ(standing_line(sent_run(sender, first)),
            "The board refused this run: the name Ada belongs to another player");
  ASSERT_EQ(started(), 2u) << "the next run goes out at once";
  EXPECT_NE(exchanges.requests[1].body, exchanges.requests[0].body);
  answer(400, R"({"error": "not a replay"})");
  frames(600);
  EXPECT_EQ(started(), 2u) << "refused runs are not sent again";
  EXPECT_TRUE(outbox_entries(folder).empty());
  std::string base = dir.path + "/outbox/" + first.substr(0, first.size() - 7);
  EXPECT_TRUE(std::filesystem::exists(base + ".rejected"));
  EXPECT_TRUE(std::filesystem::exists(base + ".reason.txt"));
}

// The outbox is scanned before each exchange: a file the board has taken or
// refused but that is still there (its removal failed) must not go out again.
TEST_F(FrameSenderTest, ARunTheBoardAnsweredIsNotSentAgainWhenItsFileStays) {
  struct Case {
    int status;
    const char* body;
  } cases[] = {{202, R"({"id": "abc", "status": "pending"})"}, {403, R"({"error": "not yours"})"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    stop_board_sender(sender);
    exchanges = {};
    std::string bytes = "replay answered " + std::to_string(c.status);
    std::string name = add_run(bytes, "");
    start();
    frames(0.05);
    ASSERT_EQ(started(), 1u);
    answer(c.status, c.body);
    frames(0.05);
    EXPECT_EQ(add_run(bytes, ""), name);  // back under the same name, as when it could not be removed
    ASSERT_EQ(outbox_entries(folder).size(), 1u);
    size_t posts = 0;
    for (double end = now + 60; now < end; now += 1.0 / 60) {
      tend_board_sender(sender, now);
      while (!exchanges.open.empty()) answer(200, R"({"status": "verified", "rank": 1, "of": 1})");
    }
    for (const HttpRequest& request : exchanges.requests) posts += request.method == "POST";
    EXPECT_EQ(posts, 1u);
    std::filesystem::remove(dir.path + "/outbox/" + name);
  }
}

TEST_F(FrameSenderTest, NothingStartsWithoutAName) {
  add_run("a run", "");
  start_board_sender_on_frame(sender, "http://board.test", folder, {"", "0123456789abcdef0123456789abcdef"});
  frames(2);
  EXPECT_EQ(started(), 0u);
  set_sender_player(sender, {"Ada", "0123456789abcdef0123456789abcdef"});
  frames(0.05);
  EXPECT_EQ(started(), 1u);
}

}  // namespace
