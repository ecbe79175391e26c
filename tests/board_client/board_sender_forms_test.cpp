// The sender's two drivers, the worker thread and the frame (a build without
// threads), follow one set of rules: against the same board, the same outbox
// goes out in the same order, a refusal in the middle stops nothing, and the
// acknowledged runs are asked about in the order they were acknowledged.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "board_client/board_sender.h"
#include "board_client/outbox.h"
#include "scratch.h"

namespace {

// A board that refuses the body "refused", acknowledges the rest as r1, r2 ...
// in the order they come, and answers every question "verified". It notes
// each request as "POST <body>" or "GET <url's last part>".
struct OneBoard {
  std::mutex lock;
  std::vector<std::string> seen;
  int acknowledged = 0;
} board;

HttpResponse answer(const HttpRequest& request) {
  std::lock_guard<std::mutex> guard(board.lock);
  HttpResponse response;
  if (request.method == "POST") {
    board.seen.push_back("POST " + request.body);
    if (request.body == "refused") {
      response.status = 403;
      response.body = R"({"error": "not yours"})";
    } else {
      response.status = 202;
      response.body = R"({"id": "r)" + std::to_string(++board.acknowledged) + R"(", "status": "pending"})";
    }
    return response;
  }
  board.seen.push_back("GET " + request.url.substr(request.url.rfind('/') + 1));
  response.status = 200;
  response.body = R"({"status": "verified", "board": "open", "rank": 1, "of": 1})";
  return response;
}

// The frame's exchange, answered at once (taken at the next frame).
void answer_on_frame(const HttpRequest& request, HttpPending& pending) {
  pending.response = answer(request);
  pending.done = true;
}

std::vector<std::string> seen() {
  std::lock_guard<std::mutex> guard(board.lock);
  return board.seen;
}

TEST(SenderForms, TheWorkerAndTheFrameSendTheSameOutboxInTheSameOrder) {
  enum Form { Worker, Frame };
  const std::vector<std::string> expected = {"POST first", "POST refused", "POST third", "GET r1", "GET r2"};
  for (Form form : {Worker, Frame}) {
    SCOPED_TRACE(form == Worker ? "worker" : "frame");
    {
      std::lock_guard<std::mutex> guard(board.lock);
      board.seen.clear();
      board.acknowledged = 0;
    }
    ScratchFolder dir{"sender-forms"};
    std::string folder = dir.path + "/";
    // Added out of order: the outbox sorts them by when the run ended.
    std::string name, error;
    const std::pair<const char*, int64_t> runs[] = {
        {"third", 1766000030}, {"first", 1766000010}, {"refused", 1766000020}};
    for (const auto& run : runs) ASSERT_TRUE(outbox_add(folder, run.first, "", run.second, name, error)) << error;
    BoardSender sender;
    PlayerIdentity player = {"Ada", "0123456789abcdef0123456789abcdef"};
    if (form == Worker) {
      sender.exchange = answer;
      start_board_sender(sender, "http://board.test", folder, player);
      // Until every exchange is done (10 s at most: a guard, not a measure).
      for (int i = 0; i < 1000 && seen().size() < expected.size(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
      sender.startExchange = answer_on_frame;
      start_board_sender_on_frame(sender, "http://board.test", folder, player);
      for (double now = 0; now < 5; now += 1.0 / 60) tend_board_sender(sender, now);
    }
    stop_board_sender(sender);
    EXPECT_EQ(seen(), expected);
    EXPECT_TRUE(outbox_entries(folder).empty());
  }
}

}  // namespace
