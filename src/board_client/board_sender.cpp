#include "board_client/board_sender.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "board_client/board_json.h"
#include "board_client/board_sender_steps.h"
#include "board_client/outbox.h"
#include "game/daily_level.h"
#include "platform.h"
#include "threads.h"

std::string standing_line(const SentRun& run) {
  if (run.stage == SentRun::Rejected) return "The board refused this run: " + run.reason;
  // A board older than best_rank gives the run's own place only.
  int64_t place = run.bestRank > 0 ? run.bestRank : run.rank;
  if (run.stage != SentRun::Verified || place <= 0) return "";
  char text[80];
  snprintf(text, sizeof text, "#%lld of %lld %s", (long long)place, (long long)run.of,
           run.daily ? "today" : "on the open board");
  return text;
}

std::vector<std::string> board_lines(const SentRun& run) {
  std::vector<std::string> lines;
  std::string standing = standing_line(run);
  if (!standing.empty()) lines.push_back(standing);
  if (run.stage == SentRun::Verified && !run.bestRun.empty() && run.bestRun != run.id) {
    char text[48];
    snprintf(text, sizeof text, "this run: %.0f m", run.distance);
    lines.push_back(text);
  }
  if (run.stage == SentRun::Unknown || run.stage == SentRun::Waiting) {
    if (run.unreachable)
      lines.push_back("board not reachable: this run is kept and sent later");
    else if (run.stage == SentRun::Waiting)
      lines.push_back("board busy: this run is kept and sent later");
  }
  return lines;
}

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

PlayerIdentity sender_player(BoardSender& sender) {
  std::lock_guard<std::mutex> guard(sender.lock);
  return sender.player;
}

bool submission_request(const BoardSender& sender, const OutboxEntry& entry, const PlayerIdentity& player,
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

SubmitOutcome take_submission_answer(BoardSender& sender, const OutboxEntry& entry, const HttpResponse& response,
                                     std::vector<std::string>& asking) {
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
    if (!run.id.empty()) asking.push_back(entry.name);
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

HttpRequest result_request(BoardSender& sender, const std::string& name) {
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

// One pass over the outbox. False when the board could not take a run (the
// worker waits, then tries again); `retryAfter` from its answer.
static bool send_outbox(BoardSender& sender, std::vector<std::string>& asking, int& retryAfter) {
  PlayerIdentity player = sender_player(sender);
  if (player.name.empty() || player.key.empty()) return true;
  for (const OutboxEntry& entry : outbox_entries(sender.folder)) {
    if (sender.stopping) return true;
    HttpRequest request;
    if (!submission_request(sender, entry, player, request)) continue;  // gone meanwhile
    HttpResponse response = sender.exchange(request);
    if (take_submission_answer(sender, entry, response, asking) == SubmitOutcome::Retry) {
      retryAfter = response.retryAfterSeconds;
      return false;
    }
  }
  return true;
}

static int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Asks about each acknowledged run whose time has come (`due`, steady ms);
// keeps those still pending in `asking`, each with its next time.
static void ask_for_results(BoardSender& sender, std::vector<std::string>& asking,
                            std::map<std::string, int64_t>& due) {
  std::vector<std::string> still;
  for (const std::string& name : asking) {
    if (!due.count(name)) due[name] = steady_ms() + ask_wait_ms(0, sent_run(sender, name).retryMs);
    if (sender.stopping || steady_ms() < due[name]) {
      still.push_back(name);
      continue;
    }
    if (take_result_answer(sender, name, sender.exchange(result_request(sender, name)))) {
      due.erase(name);
      continue;
    }
    SentRun run = sent_run(sender, name);
    due[name] = steady_ms() + ask_wait_ms(run.pendingAnswers, run.retryMs);
    still.push_back(name);
  }
  asking = still;
}

static void run_worker(BoardSender& sender) {
  std::vector<std::string> asking;
  std::map<std::string, int64_t> due;  // when to ask next about each run in `asking`
  while (!sender.stopping) {
    int retryAfter = -1;
    bool reached = send_outbox(sender, asking, retryAfter);
    ask_for_results(sender, asking, due);
    int64_t waitMs;
    if (!reached) {
      sender.retrySeconds = next_retry_seconds(sender.retrySeconds, retryAfter);
      waitMs = int64_t(sender.retrySeconds) * 1000;
    } else {
      sender.retrySeconds = 0;
      waitMs = int64_t(SEND_RETRY_MAX_SECONDS) * 1000;
    }
    for (const std::string& name : asking) waitMs = std::min(waitMs, std::max<int64_t>(due[name] - steady_ms(), 0));
    std::unique_lock<std::mutex> guard(sender.lock);
    sender.wake.wait_for(guard, std::chrono::milliseconds(waitMs),
                         [&] { return sender.woken || sender.stopping.load(); });
    sender.woken = false;
  }
}

void start_board_sender(BoardSender& sender, const std::string& address, const std::string& folder,
                        const PlayerIdentity& player) {
  sender.address = address;
  sender.folder = folder;
  sender.player = player;
  if (address.empty() || player.key.empty() || player.name.empty() || sender.worker.joinable()) return;
  sender.stopping = false;
  // The browser build has no threads (lib/core/threads.h): the frame sends
  // instead, each exchange started there and answered between frames.
  if (sender.onFrame) return start_frame_sending(sender);
  sender.worker = std::thread(run_worker, std::ref(sender));
}

void set_sender_player(BoardSender& sender, const PlayerIdentity& player) {
  {
    std::lock_guard<std::mutex> guard(sender.lock);
    sender.player = player;
  }
  if (!sender.worker.joinable()) start_board_sender(sender, sender.address, sender.folder, player);
}

void wake_board_sender(BoardSender& sender) {
  std::lock_guard<std::mutex> guard(sender.lock);
  sender.woken = true;
  sender.wake.notify_all();
}

SentRun sent_run(BoardSender& sender, const std::string& name) {
  std::lock_guard<std::mutex> guard(sender.lock);
  auto it = sender.runs.find(name);
  SentRun run = it == sender.runs.end() ? SentRun() : it->second;
  run.unreachable = sender.unreachable && (run.stage == SentRun::Unknown || run.stage == SentRun::Waiting);
  return run;
}

void stop_board_sender(BoardSender& sender) {
  {
    std::lock_guard<std::mutex> guard(sender.lock);
    sender.stopping = true;
    sender.wake.notify_all();
  }
  if (sender.worker.joinable()) sender.worker.join();
  stop_frame_sending(sender);
}

std::string fetch_board_day(const std::string& address, HttpResponse (*exchange)(const HttpRequest&)) {
  if (address.empty()) return "";
  HttpRequest request;
  request.method = "GET";
  request.url = address + "/api/today";
  request.timeoutSeconds = 3;
  HttpResponse response = exchange(request);
  std::string day = response.status == 200 ? board_text(read_board_fields(response.body), "day") : "";
  Day parsed;
  return parse_day(day.c_str(), parsed) ? day : "";
}
