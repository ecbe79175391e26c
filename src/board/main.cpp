// ostrel-board: serves the board (the API, its pages and the browser game)
// and verifies submitted runs on threads of its own; with --verify-only it
// only verifies, beside other servers on one PostgreSQL database.
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board_admin.h"
#include "board/board_guard.h"
#include "board/board_http.h"
#include "board/board_options.h"
#include "board/operator_routes.h"
#include "board/verifier.h"
#include "replay/replay.h"

namespace {

std::atomic<bool> stopRequested{false};

void on_signal(int) { stopRequested = true; }

// The folder of this program: res/ is beside it in the build folder.
std::string program_folder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, size_t(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "admin") == 0) return board_admin_main(argc - 1, argv + 1, stdout);
  BoardOptions options;
  std::string error;
  bool help = false;
  if (!parse_board_options(argc, argv, options, error, help)) {
    if (help) {
      fputs(BOARD_USAGE, stdout);
      return 0;
    }
    fprintf(stderr, "ostrel-board: %s\n%s", error.c_str(), BOARD_USAGE);
    return 2;
  }
  if (options.version) {
    printf("ostrel-board %s\n", GAME_VERSION);  // the replays' own version field: the newest it reproduces
    return 0;
  }
  if (options.root.empty()) options.root = program_folder();
  if (options.verifiers < 0) options.verifiers = default_verifier_count();
  if (options.verifyOnly && options.verifiers == 0) {
    fprintf(stderr, "ostrel-board: --verify-only with no verifier does nothing\n");
    return 2;
  }

  // The sections once for the process; every verifier lays its levels out from them.
  LevelSections sections;
  read_level_sections(sections, options.root.c_str(), true);
  std::string reason;
  if (!level_sections_usable(sections, reason)) {
    fprintf(stderr, "ostrel-board: %s (--root names the folder holding res/)\n", reason.c_str());
    return 3;
  }

  std::unique_ptr<BoardStorage> storage = open_board_storage(options.database, error);
  if (!storage) {
    fprintf(stderr, "ostrel-board: %s\n", error.c_str());
    return 1;
  }

  VerifierPool pool(*storage, sections, options.policy, options.verifiers, system_now_ms);
  BoardMetrics metrics;
  install_process_metrics(&metrics);
  pool.onFinished = [&metrics](const VerificationReport& r) { log_verification(metrics, r); };
  pool.start();
  signal(SIGINT, on_signal);
  signal(SIGTERM, on_signal);
  signal(SIGPIPE, SIG_IGN);

  if (options.verifyOnly) {
    printf("ostrel-board: verifying runs of %s with %d threads\n", storage->engine(), options.verifiers);
    fflush(stdout);
    while (!stopRequested) usleep(200 * 1000);
  } else {
    BoardService service(options, *storage, system_now_ms, [&pool] { pool.wake(); });
    service.boardsVersion = [&pool] { return pool.verified.load(); };
    GuardedServer server;
    install_board_routes(server, service);
    install_operator_routes(server, service, metrics);
    int listener = open_listener(options.host, options.port, error);
    if (listener < 0) {
      fprintf(stderr, "ostrel-board: %s\n", error.c_str());
      pool.stop();
      return 1;
    }
    printf("ostrel-board: serving http://%s:%d/ from %s with %d verifiers\n", options.host.c_str(), options.port,
           storage->engine(), options.verifiers);
    fflush(stdout);
    GuardLimits limits = guard_limits_of(options);
    limits.onRefused = [&](const std::string& peer, int status) { log_refusal(service, metrics, peer, status); };
    run_guard(server, listener, limits, stopRequested);
  }
  pool.stop();
  if (!wait_for_health_probe(10)) {
    // A health check still waits on the database and holds the storage: end
    // without freeing it, rather than let the probe touch freed memory.
    printf("ostrel-board: stopped with a health check still waiting on the database\n");
    fflush(stdout);
    std::_Exit(0);
  }
  release_level_sections(sections);
  printf("ostrel-board: stopped (%lld verified, %lld rejected)\n", (long long)pool.verified.load(),
         (long long)pool.rejected.load());
  return 0;
}
