// The load of a viral day, compressed in time, through the board's HTTP API
// only: distinct players send the runs viral_runs made (player n sends file
// n, once) on a schedule shaped like a day (quiet night, busy evening) or
// flat; each player then asks for its run's status as the game does (after
// retry_ms, then after growing waits) until a verdict; readers fetch the
// day's top 100 beside them; once a second the first server's /metrics gives
// the queue's length. Submissions and reads alternate between the servers.
//
//   viral_load plan PEAK SECONDS SHAPE        prints how many runs the day sends
//   viral_load run PORTS RUNS_DIR DAY PEAK SECONDS SHAPE OUT_DIR [CONNECTIONS] [TOP_RATE] [DRAIN_SECONDS]
//
// PORTS: comma-separated ports of 127.0.0.1. SHAPE: "day" or "flat". PEAK:
// submissions a second in the busiest stretch. Writes OUT_DIR/acked.txt (the
// id of every acknowledged run, one a line) and prints the figures. Exits 1
// when a run file is missing or nothing could be sent; a refused submission
// or a slow answer is a figure, not an error.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <queue>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <signal.h>

namespace {

using Clock = std::chrono::steady_clock;

// A day's submissions by hour (UTC-ish for a crowd in a few time zones): the
// evening peak at 1.0.
const double DAY_SHAPE[24] = {0.25, 0.15, 0.10, 0.08, 0.08, 0.10, 0.18, 0.30, 0.40, 0.45, 0.50, 0.55,
                              0.60, 0.58, 0.55, 0.58, 0.65, 0.75, 0.88, 1.00, 0.98, 0.85, 0.60, 0.40};

double shape_of(const std::string& shape, int hour) { return shape == "flat" ? 1.0 : DAY_SHAPE[hour]; }

// Seconds from the start at which each submission is due: each of the 24
// compressed hours sends PEAK × its weight a second, evenly spaced.
std::vector<double> schedule(double peak, double seconds, const std::string& shape) {
  std::vector<double> due;
  double slot = seconds / 24;
  for (int h = 0; h < 24; h++) {
    long n = std::lround(peak * shape_of(shape, h) * slot);
    for (long i = 0; i < n; i++) due.push_back(slot * (h + (double(i) + 0.5) / double(n)));
  }
  return due;
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Latencies in milliseconds, one list per kind, shared by the threads.
struct Latencies {
  std::mutex lock;
  std::map<std::string, std::vector<double>> byKind;
  void add(const std::string& kind, double ms) {
    std::lock_guard<std::mutex> g(lock);
    byKind[kind].push_back(ms);
  }
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  size_t i = size_t(std::ceil(p * double(v.size())));
  return v[i == 0 ? 0 : i - 1];
}

// The value of `"field":` in a flat JSON answer ("" when absent): enough for
// the board's own answers, which this reads only.
std::string json_field(const std::string& body, const std::string& field) {
  std::string key = "\"" + field + "\":";
  size_t at = body.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  while (at < body.size() && body[at] == ' ') at++;
  if (at < body.size() && body[at] == '"') {
    size_t end = body.find('"', at + 1);
    return end == std::string::npos ? "" : body.substr(at + 1, end - at - 1);
  }
  size_t end = body.find_first_of(",}", at);
  return body.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

bool read_file(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  out = s.str();
  return true;
}

std::unique_ptr<httplib::Client> client_for(int port) {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
  c->set_keep_alive(true);
  // The request's headers and its body are two writes: without this, the
  // body waits for the server's delayed acknowledgement (~40 ms), which the
  // game's own client (libcurl, no delay by default) never does.
  c->set_tcp_nodelay(true);
  c->set_connection_timeout(10);
  c->set_read_timeout(60);
  c->set_write_timeout(60);
  return c;
}

// A status question the game will ask: when, about which run, how many
// pending answers it had.
struct Poll {
  double due;  // seconds from the start
  std::string id;
  double ackedAt;
  int pendingAnswers;
  bool operator>(const Poll& o) const { return due > o.due; }
};

struct Shared {
  Clock::time_point t0;
  std::vector<int> ports;
  Latencies lat;
  std::mutex pollLock;
  std::condition_variable pollWake;
  std::priority_queue<Poll, std::vector<Poll>, std::greater<Poll>> polls;
  std::atomic<long> acked{0}, refused{0}, failed{0}, finals{0}, verified{0}, notVerified{0}, noPlace{0};
  std::atomic<bool> submitting{true}, stop{false};
  std::mutex statusLock;
  std::map<int, long> refusedByStatus;
  std::vector<double> ackTimes;  // seconds from the start, under statusLock
  std::vector<std::string> ackedIds;
  double longestSeenWait = 0;  // ack to the first verified answer, under statusLock
};

// The game's wait before asking again: retry_ms first, then no sooner than 1, 2, 4 ... 30 s.
double next_wait(int pendingAnswers, double retryMs) {
  double grown = pendingAnswers <= 1 ? 0 : std::min(30.0, std::pow(2.0, pendingAnswers - 2));
  return std::max(retryMs / 1000.0, grown);
}

void submitter(Shared& s, const std::vector<double>& due, std::atomic<long>& next, const std::string& runsDir,
               const std::string& day, const std::string& nonce, std::vector<double>& lateness) {
  std::vector<std::unique_ptr<httplib::Client>> clients;
  for (int p : s.ports) clients.push_back(client_for(p));
  for (long i = next++; i < long(due.size()); i = next++) {
    std::this_thread::sleep_until(s.t0 +
                                  std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(due[i])));
    char file[64], name[32], key[40];
    snprintf(file, sizeof file, "/%07ld.replay", i);
    snprintf(name, sizeof name, "v%s-%ld", nonce.c_str(), i);
    snprintf(key, sizeof key, "%s%024lx", nonce.c_str(), i);
    std::string body;
    if (!read_file(runsDir + file, body)) {
      fprintf(stderr, "viral_load: no run file %s%s\n", runsDir.c_str(), file);
      s.failed++;
      continue;
    }
    httplib::Headers headers = {{"X-Ostrel-Player", name}, {"X-Ostrel-Key", key}, {"X-Ostrel-Day", day}};
    double sent = seconds_since(s.t0);
    lateness.push_back(sent - due[i]);
    auto res = clients[i % clients.size()]->Post("/api/runs", headers, body, "application/octet-stream");
    double now = seconds_since(s.t0);
    if (!res) {
      s.failed++;
      continue;
    }
    s.lat.add("submission", 1000 * (now - sent));
    std::string id = json_field(res->body, "id");
    if (res->status != 202 || id.empty()) {
      s.refused++;
      std::lock_guard<std::mutex> g(s.statusLock);
      s.refusedByStatus[res->status]++;
      continue;
    }
    s.acked++;
    {
      std::lock_guard<std::mutex> g(s.statusLock);
      s.ackTimes.push_back(now);
      s.ackedIds.push_back(id);
    }
    double retryMs = atof(json_field(res->body, "retry_ms").c_str());
    if (json_field(res->body, "status") != "pending") retryMs = 0;
    std::lock_guard<std::mutex> g(s.pollLock);
    s.polls.push({now + retryMs / 1000.0, id, now, 0});
    s.pollWake.notify_one();
  }
}

void poller(Shared& s, int index) {
  auto client = client_for(s.ports[size_t(index) % s.ports.size()]);
  for (;;) {
    Poll p;
    {
      std::unique_lock<std::mutex> g(s.pollLock);
      for (;;) {
        if (s.stop) return;
        if (!s.polls.empty() && s.polls.top().due <= seconds_since(s.t0)) break;
        if (s.polls.empty())
          s.pollWake.wait_for(g, std::chrono::milliseconds(50));
        else
          s.pollWake.wait_until(
              g, s.t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s.polls.top().due)));
      }
      p = s.polls.top();
      s.polls.pop();
    }
    double sent = seconds_since(s.t0);
    auto res = client->Get("/api/runs/" + p.id);
    double now = seconds_since(s.t0);
    std::string status = res && res->status == 200 ? json_field(res->body, "status") : "";
    if (res) s.lat.add("status", 1000 * (now - sent));
    if (status == "pending" || status.empty()) {
      double retryMs = res ? atof(json_field(res->body, "retry_ms").c_str()) : 1000;
      p.pendingAnswers++;
      p.due = now + next_wait(p.pendingAnswers, retryMs);
      std::lock_guard<std::mutex> g(s.pollLock);
      s.polls.push(p);
      continue;
    }
    s.finals++;
    if (status == "verified") {
      s.verified++;
      s.lat.add("status with place", 1000 * (now - sent));
      if (json_field(res->body, "rank").empty() || json_field(res->body, "best_rank").empty()) s.noPlace++;
      std::lock_guard<std::mutex> g(s.statusLock);
      s.longestSeenWait = std::max(s.longestSeenWait, now - p.ackedAt);
    } else {
      s.notVerified++;
      fprintf(stderr, "viral_load: run %s is %s: %s\n", p.id.c_str(), status.c_str(),
              json_field(res->body, "reason").c_str());
    }
  }
}

// Top-100 reads of the day's board at `rate` a second while submissions go on.
void top_reader(Shared& s, int index, int readers, double rate, const std::string& day) {
  if (rate <= 0) return;
  auto client = client_for(s.ports[size_t(index) % s.ports.size()]);
  double gap = double(readers) / rate;
  for (long k = 0; s.submitting; k++) {
    double due = (double(index) / rate) + double(k) * gap;
    std::this_thread::sleep_until(s.t0 +
                                  std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(due)));
    double sent = seconds_since(s.t0);
    auto res = client->Get("/api/boards/daily/" + day + "?limit=100");
    if (res && res->status == 200) s.lat.add("top-100", 1000 * (seconds_since(s.t0) - sent));
  }
}

struct Sample {
  double at;
  long pending, acked, verified;
};

void sampler(Shared& s, std::vector<Sample>& samples) {
  auto client = client_for(s.ports[0]);
  for (long k = 0; !s.stop; k++) {
    std::this_thread::sleep_until(s.t0 + std::chrono::seconds(k));
    auto res = client->Get("/metrics");
    long pending = -1;
    if (res && res->status == 200) {
      size_t at = res->body.find("\nostrel_board_runs_pending ");
      if (at != std::string::npos) pending = atol(res->body.c_str() + at + 27);
    }
    samples.push_back({seconds_since(s.t0), pending, long(s.acked), long(s.verified)});
  }
}

void print_latency(Shared& s, const std::string& kind, double seconds) {
  std::vector<double>& v = s.lat.byKind[kind];
  printf("%-34s %9zu %10.1f %9.2f %9.2f\n", kind.c_str(), v.size(), seconds > 0 ? double(v.size()) / seconds : NAN,
         percentile(v, 0.5), percentile(v, 0.99));
}

int run(int argc, char** argv) {
  Shared s;
  std::stringstream portList(argv[2]);
  for (std::string p; std::getline(portList, p, ',');) s.ports.push_back(atoi(p.c_str()));
  std::string runsDir = argv[3], day = argv[4];
  double peak = atof(argv[5]), seconds = atof(argv[6]);
  std::string shape = argv[7], outDir = argv[8];
  int connections = argc > 9 ? atoi(argv[9]) : 32;
  double topRate = argc > 10 ? atof(argv[10]) : peak / 2;
  double drainSeconds = argc > 11 ? atof(argv[11]) : 120;
  std::vector<double> due = schedule(peak, seconds, shape);
  if (s.ports.empty() || due.empty() || connections < 1) {
    fprintf(stderr, "viral_load: nothing to send\n");
    return 1;
  }
  char nonce[16];
  snprintf(nonce, sizeof nonce, "%08x",
           unsigned(std::chrono::system_clock::now().time_since_epoch().count() & 0xffffffff));

  s.t0 = Clock::now();
  std::atomic<long> next{0};
  std::vector<std::vector<double>> lateness(static_cast<size_t>(connections));
  std::vector<std::thread> senders, pollers, readers;
  std::vector<Sample> samples;
  std::thread sampling(sampler, std::ref(s), std::ref(samples));
  for (int i = 0; i < 8; i++) pollers.emplace_back(poller, std::ref(s), i);
  for (int i = 0; i < 2; i++) readers.emplace_back(top_reader, std::ref(s), i, 2, topRate, day);
  for (int i = 0; i < connections; i++)
    senders.emplace_back(submitter, std::ref(s), std::cref(due), std::ref(next), runsDir, day, std::string(nonce),
                         std::ref(lateness[size_t(i)]));
  for (std::thread& t : senders) t.join();
  double sendSeconds = seconds_since(s.t0);
  s.submitting = false;
  for (std::thread& t : readers) t.join();
  // The verdicts: until every acknowledged run has one, or the drain's time is up.
  while (s.finals < s.acked && seconds_since(s.t0) < sendSeconds + drainSeconds)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  double endSeconds = seconds_since(s.t0);
  s.stop = true;
  s.pollWake.notify_all();
  for (std::thread& t : pollers) t.join();
  sampling.join();

  std::ofstream ids(outDir + "/acked.txt");
  for (const std::string& id : s.ackedIds) ids << id << "\n";
  ids.close();

  // The busiest compressed hour's acknowledgements a second, beside the whole day's.
  double slot = seconds / 24;
  std::vector<long> perSlot(25, 0);
  for (double t : s.ackTimes) perSlot[std::min(24, int(t / slot))]++;
  long peakSlot = *std::max_element(perSlot.begin(), perSlot.begin() + 24);
  std::vector<double> late;
  for (auto& l : lateness) late.insert(late.end(), l.begin(), l.end());

  printf(
      "\nviral day: %zu submissions scheduled over %.0f s (shape %s, peak %.0f a second), %d connections, "
      "%zu servers\n",
      due.size(), seconds, shape.c_str(), peak, connections, s.ports.size());
  printf("acknowledged %ld, refused %ld, failed to send %ld", long(s.acked), long(s.refused), long(s.failed));
  for (auto& [status, n] : s.refusedByStatus) printf(" [%d: %ld]", status, n);
  printf("\nsubmissions acknowledged a second: %.1f over the sending (%.1f s), %.1f in the busiest hour\n",
         double(s.acked) / sendSeconds, sendSeconds, double(peakSlot) / slot);
  printf("sent behind schedule: p50 %.1f ms, p99 %.1f ms, most %.1f ms\n", 1000 * percentile(late, 0.5),
         1000 * percentile(late, 0.99), late.empty() ? NAN : 1000 * *std::max_element(late.begin(), late.end()));
  printf(
      "verdicts seen %ld of %ld (%ld verified, %ld not; %ld verified answers without a place) %.1f s after the "
      "start; longest from acknowledgement to a verified answer, as the game polls: %.1f s\n",
      long(s.finals), long(s.acked), long(s.verified), long(s.notVerified), long(s.noPlace), endSeconds,
      s.longestSeenWait);
  printf("\n%-34s %9s %10s %9s %9s\n", "request", "count", "a second", "p50 ms", "p99 ms");
  print_latency(s, "submission", sendSeconds);
  print_latency(s, "top-100", sendSeconds);
  print_latency(s, "status", endSeconds);
  print_latency(s, "status with place", endSeconds);
  printf("\nqueue (the first server's ostrel_board_runs_pending) over time:\n%8s %9s %9s %9s\n", "second", "pending",
         "acked", "verified");
  size_t step = std::max<size_t>(1, samples.size() / 30);
  for (size_t i = 0; i < samples.size(); i++)
    if (i % step == 0 || i + 1 == samples.size())
      printf("%8.0f %9ld %9ld %9ld\n", samples[i].at, samples[i].pending, samples[i].acked, samples[i].verified);
  long most = 0;
  for (const Sample& x : samples) most = std::max(most, x.pending);
  printf("longest queue: %ld\n", most);
  printf("summary acked=%ld refused=%ld failed=%ld verified=%ld not_verified=%ld no_place=%ld\n", long(s.acked),
         long(s.refused), long(s.failed), long(s.verified), long(s.notVerified), long(s.noPlace));
  return s.acked > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);  // a connection the server closed is a failed request, not the end
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "plan" && argc == 5) {
    printf("%zu\n", schedule(atof(argv[2]), atof(argv[3]), argv[4]).size());
    return 0;
  }
  if (mode == "run" && argc >= 9) return run(argc, argv);
  fprintf(stderr,
          "usage: viral_load plan PEAK SECONDS SHAPE\n"
          "       viral_load run PORTS RUNS_DIR DAY PEAK SECONDS SHAPE OUT_DIR [CONNECTIONS] [TOP_RATE] "
          "[DRAIN_SECONDS]\n");
  return 2;
}
