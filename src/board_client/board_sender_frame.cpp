// The sender in a build without threads (the browser): the frame starts one
// exchange at a time and takes its answer at a later frame, never waiting on
// the network. The rules are the worker's (board_sender.h), step by step:
// the outbox oldest first, a wait that grows after each miss, then questions
// about each acknowledged run until the board has verified or rejected it.
#include <algorithm>

#include "board_client/board_sender.h"
#include "board_client/board_sender_steps.h"

void start_frame_sending(BoardSender& sender) {
  BoardSender::Frame& frame = sender.frame;
  if (frame.sending) return;
  frame.sending = true;
  frame.nextTry = 0;  // at the next frame: what an earlier game left is sent first
}

void stop_frame_sending(BoardSender& sender) {
  BoardSender::Frame& frame = sender.frame;
  if (frame.exchange) http_exchange_abandon(*frame.exchange);
  frame.exchange.reset();
  frame.sending = false;
}

// The answer to the exchange that was under way.
static void take_answer(BoardSender& sender, const HttpResponse& response, double now) {
  BoardSender::Frame& frame = sender.frame;
  if (frame.posting) {
    SubmitOutcome outcome = take_submission_answer(sender, frame.entry, response, frame.asking);
    if (outcome == SubmitOutcome::Retry) {
      sender.retrySeconds = next_retry_seconds(sender.retrySeconds, response.retryAfterSeconds);
      frame.nextTry = now + sender.retrySeconds;
      return;
    }
    sender.retrySeconds = 0;
    if (outcome == SubmitOutcome::Acknowledged)  // asked about when the board expects its verdict
      frame.askDue[frame.entry.name] = now + ask_wait_ms(0, sent_run(sender, frame.entry.name).retryMs) / 1000.0;
    frame.nextTry = now;  // the next run at once
    return;
  }
  std::string name = frame.asking.front();
  frame.asking.erase(frame.asking.begin());
  if (take_result_answer(sender, name, response)) {
    frame.askDue.erase(name);
    frame.nextTry = now;
    return;
  }
  // Asked again when the board expects it, less often the longer it takes.
  SentRun run = sent_run(sender, name);
  frame.asking.push_back(name);
  frame.askDue[name] = now + ask_wait_ms(run.pendingAnswers, run.retryMs) / 1000.0;
  frame.nextTry = now;
}

// The oldest run in the outbox whose file still reads; false when there is none.
static bool next_submission(BoardSender& sender, HttpRequest& request) {
  PlayerIdentity player = sender_player(sender);
  if (player.name.empty() || player.key.empty()) return false;
  for (const OutboxEntry& entry : outbox_entries(sender.folder)) {
    if (!submission_request(sender, entry, player, request)) continue;  // gone meanwhile
    sender.frame.entry = entry;
    return true;
  }
  return false;
}

void tend_board_sender(BoardSender& sender, double now) {
  BoardSender::Frame& frame = sender.frame;
  if (!frame.sending) return;
  if (frame.exchange) {
    if (!frame.exchange->done) return;
    HttpResponse response = std::move(frame.exchange->response);
    frame.exchange.reset();
    take_answer(sender, response, now);
  }
  bool woken = false;
  {
    std::lock_guard<std::mutex> guard(sender.lock);
    std::swap(woken, sender.woken);
  }
  if (now < frame.nextTry && !woken) return;
  HttpRequest request;
  frame.posting = next_submission(sender, request);
  if (!frame.posting) {
    if (frame.asking.empty()) {
      frame.nextTry = now + SEND_RETRY_MAX_SECONDS;  // nothing to do until a run is added (which wakes the sender)
      return;
    }
    // The run whose question comes first; none yet: wait for it.
    auto first =
        std::min_element(frame.asking.begin(), frame.asking.end(),
                         [&](const std::string& a, const std::string& b) { return frame.askDue[a] < frame.askDue[b]; });
    if (now < frame.askDue[*first]) {
      frame.nextTry = frame.askDue[*first];
      return;
    }
    std::rotate(frame.asking.begin(), first, first + 1);  // asked now: at the front, where its answer looks
    request = result_request(sender, frame.asking.front());
  }
  request.cancel = nullptr;  // abandoned instead (stop_frame_sending)
  frame.exchange.reset(new HttpPending());
  sender.startExchange(request, *frame.exchange);
}
