#include "board_client/board_sender_steps.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "board_client/board_json.h"
#include "platform.h"

int64_t ask_wait_ms(int pendingAnswers, int64_t hintMs) {
  const int64_t ASK_WAIT_MAX_MS = 30000;
  int64_t hint = std::min(hintMs, ASK_WAIT_MAX_MS);
  if (pendingAnswers <= 0) return std::max<int64_t>(hint, 0);
  if (pendingAnswers == 1 && hint >= 0) return hint;
  int64_t floor = std::min(int64_t(1000) << std::min(pendingAnswers - 1, 5), ASK_WAIT_MAX_MS);
  return std::max(hint, floor);
}

int32_t next_retry_seconds(int32_t previous, int retryAfter) {
  int32_t wait = previous <= 0 ? 1 : std::min(previous * 2, SEND_RETRY_MAX_SECONDS);
  if (retryAfter > 0) wait = std::min(std::max(wait, int32_t(retryAfter)), SEND_RETRY_MAX_SECONDS);
  return wait;
}

SentRun sent_run(BoardSender& sender, const std::string& name) {
  std::lock_guard<std::mutex> guard(sender.lock);
  auto it = sender.runs.find(name);
  SentRun run = it == sender.runs.end() ? SentRun() : it->second;
  run.unreachable = sender.unreachable && (run.stage == SentRun::Unknown || run.stage == SentRun::Waiting);
  return run;
}

static void set_run(BoardSender& sender, const std::string& name, const SentRun& run) {
  std::lock_guard<std::mutex> guard(sender.lock);
  sender.runs[name] = run;
}

// A reason as the game-over screen can draw it: printable ASCII (the game's
// font draws nothing else), at most REFUSAL_REASON_MAX characters.
static std::string drawable_reason(std::string reason) {
  for (char& c : reason)
    if (c < ' ' || c > '~') c = '?';
  return reason.substr(0, REFUSAL_REASON_MAX);
}

// The board's reason for a refusal: its "error", else the status.
static std::string refusal_reason(const HttpResponse& response) {
  std::string reason = board_text(read_board_fields(response.body), "error");
  if (reason.empty()) reason = "HTTP " + std::to_string(response.status);
  return drawable_reason(reason);
}

// POST /api/runs with the entry's bytes; false when its file is gone meanwhile.
static bool submission_request(const BoardSender& sender, const OutboxEntry& entry, const PlayerIdentity& player,
                               HttpRequest& request) {
  int32_t length = 0;
  char* bytes = try_read_entire_file(entry.path.c_str(), &length);
  if (!bytes) return false;
  request.method = "POST";
  request.url = sender.address + "/api/runs";
  request.body.assign(bytes, size_t(length));
  free(bytes);
  request.headers = {
      {"Content-Type", "application/octet-stream"}, {"X-Ostrel-Player", player.name}, {"X-Ostrel-Key", player.key}};
  if (!entry.day.empty()) request.headers.push_back({"X-Ostrel-Day", entry.day});
  request.cancel = &sender.stopping;
  return true;
}

// True once the board has taken or refused the run: a file that could not be
// removed or set aside must not go out again (at once, and again, and again).
static bool answered(BoardSender& sender, const std::string& name) {
  std::lock_guard<std::mutex> guard(sender.lock);
  auto it = sender.runs.find(name);
  return it != sender.runs.end() && it->second.stage != SentRun::Unknown && it->second.stage != SentRun::Waiting;
}

// The outbox's one scan: its oldest run not answered yet whose file still
// reads, as `entry` and its request; false when there is none or the player
// has no name or key yet.
static bool next_submission(BoardSender& sender, HttpRequest& request) {
  PlayerIdentity player;
  {
    std::lock_guard<std::mutex> guard(sender.lock);
    player = sender.player;
  }
  if (player.name.empty() || player.key.empty()) return false;
  for (const OutboxEntry& entry : outbox_entries(sender.folder)) {
    if (answered(sender, entry.name)) continue;
    if (!submission_request(sender, entry, player, request)) continue;  // gone meanwhile
    sender.entry = entry;
    return true;
  }
  return false;
}

enum class SubmitOutcome { Acknowledged, Refused, Retry };

// 202: the file goes and the run's id joins `asking`; 400, 403, 413: the file
// is kept aside with the board's reason; anything else: try again later.
static SubmitOutcome take_submission_answer(BoardSender& sender, const OutboxEntry& entry,
                                            const HttpResponse& response) {
  SentRun run;
  run.daily = !entry.day.empty();
  {
    std::lock_guard<std::mutex> guard(sender.lock);
    sender.unreachable = response.status == 0;
  }
  if (response.status == 202 || response.status == 200) {
    BoardFields fields = read_board_fields(response.body);
    run.id = board_text(fields, "id");
    run.retryMs = board_number(fields, "retry_ms", -1);
    run.stage = SentRun::Pending;
    outbox_remove(entry);
    printf("sent %s to the board as %s\n", entry.name.c_str(), run.id.c_str());
    set_run(sender, entry.name, run);
    if (!run.id.empty()) sender.asking.push_back(entry.name);
    return SubmitOutcome::Acknowledged;
  }
  if (response.status == 400 || response.status == 403 || response.status == 413) {
    run.stage = SentRun::Rejected;
    run.reason = refusal_reason(response);
    outbox_reject(entry, run.reason);
    printf("the board refused %s: %s\n", entry.name.c_str(), run.reason.c_str());
    set_run(sender, entry.name, run);
    return SubmitOutcome::Refused;
  }
  run.stage = SentRun::Waiting;
  set_run(sender, entry.name, run);
  return SubmitOutcome::Retry;
}

// GET /api/runs/{id} for the run saved as `name`.
static HttpRequest result_request(BoardSender& sender, const std::string& name) {
  HttpRequest request;
  request.method = "GET";
  request.url = sender.address + "/api/runs/" + sent_run(sender, name).id;
  request.cancel = &sender.stopping;
  return request;
}

bool take_result_answer(BoardSender& sender, const std::string& name, const HttpResponse& response) {
  SentRun run = sent_run(sender, name);
  BoardFields fields = read_board_fields(response.body);
  std::string status = board_text(fields, "status");
  if (response.status == 200 && status == "verified") {
    run.stage = SentRun::Verified;
    run.rank = board_number(fields, "rank", 0);
    run.of = board_number(fields, "of", 0);
    run.bestRank = board_number(fields, "best_rank", 0);
    run.bestRun = board_text(fields, "best_run");
    run.distance = strtod(board_text(fields, "distance").c_str(), nullptr);
    run.daily = board_text(fields, "board") == "daily";
    printf("the board verified %s: #%lld of %lld\n", run.id.c_str(), (long long)run.rank, (long long)run.of);
  } else if (response.status == 200 && !status.empty() && status != "pending") {
    // Every status but "pending" is final: "rejected", "hidden" by the board's
    // moderators, or one a newer board has and this game does not know yet
    // (asking again would never end).
    run.stage = SentRun::Rejected;
    std::string reason = board_text(fields, "reason");
    if (status != "rejected") reason = reason.empty() ? status : status + ": " + reason;
    run.reason = drawable_reason(reason);
    printf("the board rejected %s: %s\n", run.id.c_str(), run.reason.c_str());
  } else {
    // Still pending (or no answer): when to ask again.
    run.pendingAnswers++;
    run.retryMs = response.status == 200 ? board_number(fields, "retry_ms", -1) : -1;
    set_run(sender, name, run);
    return false;
  }
  set_run(sender, name, run);
  return true;
}

void take_exchange_answer(BoardSender& sender, const HttpResponse& response, double now) {
  if (sender.posting) {
    SubmitOutcome outcome = take_submission_answer(sender, sender.entry, response);
    if (outcome == SubmitOutcome::Retry) {
      sender.retrySeconds = next_retry_seconds(sender.retrySeconds, response.retryAfterSeconds);
      sender.sendAt = now + sender.retrySeconds;
      return;
    }
    sender.retrySeconds = 0;
    if (outcome == SubmitOutcome::Acknowledged)  // asked about when the board expects its verdict
      sender.askDue[sender.entry.name] = now + ask_wait_ms(0, sent_run(sender, sender.entry.name).retryMs) / 1000.0;
    sender.sendAt = now;  // the next run at once
    return;
  }
  std::string name = sender.asking.front();
  sender.asking.erase(sender.asking.begin());
  if (take_result_answer(sender, name, response)) {
    sender.askDue.erase(name);
    sender.sendAt = now;
    return;
  }
  // Asked again when the board expects it, less often the longer it takes.
  SentRun run = sent_run(sender, name);
  sender.asking.push_back(name);
  sender.askDue[name] = now + ask_wait_ms(run.pendingAnswers, run.retryMs) / 1000.0;
  sender.sendAt = now;
}

bool next_exchange(BoardSender& sender, double now, HttpRequest& request) {
  bool woken = false;
  {
    std::lock_guard<std::mutex> guard(sender.lock);
    std::swap(woken, sender.woken);
  }
  if (now < sender.sendAt && !woken) return false;
  sender.posting = next_submission(sender, request);
  if (sender.posting) return true;
  if (sender.asking.empty()) {
    sender.sendAt = now + SEND_RETRY_MAX_SECONDS;  // nothing to do until a run is added (which wakes the sender)
    return false;
  }
  // The run whose question comes first; none yet: wait for it.
  auto first =
      std::min_element(sender.asking.begin(), sender.asking.end(),
                       [&](const std::string& a, const std::string& b) { return sender.askDue[a] < sender.askDue[b]; });
  if (now < sender.askDue[*first]) {
    sender.sendAt = sender.askDue[*first];
    return false;
  }
  std::rotate(sender.asking.begin(), first, first + 1);  // asked now: at the front, where its answer looks
  request = result_request(sender, sender.asking.front());
  return true;
}
