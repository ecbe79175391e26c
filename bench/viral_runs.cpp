// The runs of a viral day: COUNT distinct daily runs of one day, each a real
// replay the board verifies, from a script that varies per player, so no two
// of them are copies by the board's rule (each holds at least
// COPY_MIN_MOTIONS motions, and the first dozen frames' aim spells the
// player's number, so any two differ from the first ticks on).
//
//   viral_runs DAY COUNT OUT_DIR [THREADS]
//
// Writes OUT_DIR/NNNNNNN.replay for 0 .. COUNT-1 and prints
// "day DAY state STATE runs COUNT seconds S" (S the mean game time of a run).
// Exits 1 when a player's run cannot be made (none of its tries ended with
// enough motions) or a file cannot be written. Threads share nothing but the
// next player's number.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "board/copies.h"
#include "game/daily_level.h"
#include "replay/replay.h"
#include "scripted_run.h"

namespace {

const int MAX_TRIES = 40;
const int64_t MAX_TICKS = 2000;  // 8 s of play: short runs, as most of a day's are
const int ID_FRAMES = 12;        // frames whose aim spells the player's number, base 3

// The script's inputs for this thread's current player and try (a Script is a
// plain function, so they travel in thread-locals).
thread_local int32_t tPlayer = 0;
thread_local int32_t tTry = 0;

int32_t base3_digit(int32_t n, int32_t place) {
  for (int32_t i = 0; i < place; i++) n /= 3;
  return n % 3;
}

// Aim moves every frame (so the run has motions to spare); the first frames
// tell the player apart; then bursts upward with a rhythm of the player's
// and the try's own, which ends most runs within a few seconds.
ScriptFrame viral_script(int32_t frame, const World&) {
  if (frame < ID_FRAMES) return {false, false, 2 + base3_digit(tPlayer, frame), 1};
  int32_t rhythm = tPlayer * 7 + tTry * 13;
  int32_t period = 4 + rhythm % 5;
  int32_t dx = frame % 7 == rhythm % 7 ? 15 : 1 + (frame + rhythm) % 3;
  int32_t dy = frame % period == 0 && frame > 10 + rhythm % 9 ? -45 : 1;
  return {false, false, dx, dy};
}

bool write_file(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: viral_runs DAY COUNT OUT_DIR [THREADS]\n");
    return 2;
  }
  Day day;
  if (!parse_day(argv[1], day)) {
    fprintf(stderr, "viral_runs: not a day: %s\n", argv[1]);
    return 2;
  }
  int32_t count = atoi(argv[2]);
  std::string out = argv[3];
  int threads = argc > 4 ? atoi(argv[4]) : 2;
  if (count < 1 || count > 3 * 3 * 3 * 3 * 3 * 3 * 3 * 3 * 3 * 3 * 3 * 3 || threads < 1) {
    fprintf(stderr, "viral_runs: COUNT must be 1 .. 531441 and THREADS at least 1\n");
    return 2;
  }
  uint32_t state = daily_state(day);
  std::atomic<int32_t> next{0};
  std::atomic<int64_t> ticks{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    TestLevel level;  // the sections read once a thread
    for (int32_t n = next++; n < count && !failed; n = next++) {
      tPlayer = n;
      bool made = false;
      for (tTry = 0; tTry < MAX_TRIES && !made; tTry++) {
        ScriptedRun run = run_script_on(level, state, false, viral_script, MAX_TICKS);
        if (!run.replay.ended || copy_print(run.replay).empty()) continue;
        char name[32];
        snprintf(name, sizeof name, "/%07d.replay", int(n));
        if (!write_file(out + name, encode_replay(run.replay))) {
          fprintf(stderr, "viral_runs: cannot write %s%s\n", out.c_str(), name);
          failed = true;
          return;
        }
        ticks += int64_t(run.replay.inputs.size());
        made = true;
      }
      if (!made) {
        fprintf(stderr, "viral_runs: player %d: no try ended within %lld ticks with %zu motions\n", int(n),
                (long long)MAX_TICKS, COPY_MIN_MOTIONS);
        failed = true;
      }
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; i++) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  if (failed) return 1;
  printf("day %s state %u runs %d seconds %.2f\n", argv[1], state, int(count),
         double(ticks) * double(TICK_PERIOD) / double(count));
  return 0;
}
