#include "board_client/board_sender.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "board_client/board_json.h"
#include "check.h"
#include "game/daily_level.h"
#include "threads.h"

static double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The worker: each request that is due goes out and is waited for here; in
// between it sleeps until the next one is due, a run is added, or it stops.
static void run_worker(BoardSender& sender) {
  while (!sender.stopping) {
    HttpRequest request;
    if (next_exchange(sender, steady_seconds(), request)) {
      HttpResponse response = sender.exchange(request);
      take_exchange_answer(sender, response, steady_seconds());
      continue;
    }
    auto wait = std::chrono::milliseconds(int64_t(std::ceil(std::max(sender.sendAt - steady_seconds(), 0.0) * 1000)));
    std::unique_lock<std::mutex> guard(sender.lock);
    // `woken` stays set: next_exchange takes it and sends at once.
    sender.wake.wait_for(guard, wait, [&] { return sender.woken || sender.stopping.load(); });
  }
}

static void set_where(BoardSender& sender, const std::string& address, const std::string& folder,
                      const PlayerIdentity& player) {
  sender.address = address;
  sender.folder = folder;
  std::lock_guard<std::mutex> guard(sender.lock);
  sender.player = player;
}

void start_board_sender(BoardSender& sender, const std::string& address, const std::string& folder,
                        const PlayerIdentity& player) {
  // The browser build has no threads (lib/core/threads.h): the frame sends
  // instead, each exchange started there and answered between frames.
  if constexpr (!THREADS_AVAILABLE) return start_board_sender_on_frame(sender, address, folder, player);
  set_where(sender, address, folder, player);
  if (address.empty() || player.key.empty() || player.name.empty() || sender.worker.joinable()) return;
  sender.stopping = false;
  sender.worker = std::thread(run_worker, std::ref(sender));
}

void start_board_sender_on_frame(BoardSender& sender, const std::string& address, const std::string& folder,
                                 const PlayerIdentity& player) {
  set_where(sender, address, folder, player);
  if (address.empty() || sender.onFrame) return;
  sender.stopping = false;
  sender.onFrame = true;
  sender.sendAt = 0;  // at the next frame: what an earlier game left is sent first
}

void set_sender_player(BoardSender& sender, const PlayerIdentity& player) {
  {
    std::lock_guard<std::mutex> guard(sender.lock);
    // The frame's form runs without a name: it sends what waited as soon as one comes.
    if (sender.player.name.empty() || sender.player.key.empty()) sender.woken = true;
    sender.player = player;
  }
  if (!sender.worker.joinable() && !sender.onFrame) start_board_sender(sender, sender.address, sender.folder, player);
}

void wake_board_sender(BoardSender& sender) {
  std::lock_guard<std::mutex> guard(sender.lock);
  sender.woken = true;
  sender.wake.notify_all();
}

void stop_board_sender(BoardSender& sender) {
  {
    std::lock_guard<std::mutex> guard(sender.lock);
    sender.stopping = true;
    sender.wake.notify_all();
  }
  if (sender.worker.joinable()) sender.worker.join();
  if (sender.pending) {
    if constexpr (!THREADS_AVAILABLE) http_exchange_abandon(*sender.pending);
    sender.pending.reset();
  }
  sender.onFrame = false;
}

// The frame's exchange: the test's board, else the platform's, which exists
// only in a build without threads (http_transport.h).
static void start_frame_exchange(BoardSender& sender, const HttpRequest& request, HttpPending& pending) {
  if (sender.startExchange) return sender.startExchange(request, pending);
  if constexpr (!THREADS_AVAILABLE)
    http_exchange_start(request, pending);
  else
    CHECK_MSG(sender.startExchange, "the frame's sender needs its startExchange in a build with threads");
}

void tend_board_sender(BoardSender& sender, double now) {
  if (!sender.onFrame) return;
  if (sender.pending) {
    if (!sender.pending->done) return;
    HttpResponse response = std::move(sender.pending->response);
    sender.pending.reset();
    take_exchange_answer(sender, response, now);
  }
  HttpRequest request;
  if (!next_exchange(sender, now, request)) return;
  request.cancel = nullptr;  // abandoned instead (stop_board_sender)
  sender.pending.reset(new HttpPending());
  start_frame_exchange(sender, request, *sender.pending);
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
