// Records the golden replays of tests/replays/ from scripted input, and the
// list of their expected results the golden test compares with. Run it after a
// change that is meant to alter the simulation's results (or the level's
// sections): cmake --build build --target golden_replays
#include <cstdio>
#include <string>

#include "game/daily_level.h"
#include "replay/replay_verify.h"
#include "scripted_run.h"

namespace {

// Aim to the right once the intro is over: the ghosts' rebounds push the
// player back to the left, into the rock.
ScriptFrame aim_right(int32_t frame, const World&) { return {false, false, frame == 610 ? 300 : 0, 0}; }

// Aim far to the left at once: rebounds push the player right, along the
// walkers on the floor, until a strike hurls it into the ground.
ScriptFrame aim_left(int32_t frame, const World&) { return {false, false, frame == 0 ? -300 : 0, 0}; }

// Half a second each of slow motion, normal speed, fast forward and both keys,
// with the shield swinging from side to side.
ScriptFrame change_speeds(int32_t frame, const World&) {
  int32_t phase = (frame / 30) % 4;
  int32_t swing = (frame / 15) % 2 ? 4 : -4;
  return {phase == 0 || phase == 3, phase >= 2, swing, 0};
}

struct Golden {
  const char* name;
  bool withIntro;
  Script script;
  bool (*fits)(const ScriptedRun& run);
  const char* day;  // a run on that day's level (its state is the seed); null: the first seed that fits
};

const Golden goldens[] = {
    // The start's walkers catch a falling player, so a short run still meets them.
    {"ground", true, aim_right, [](const ScriptedRun& r) { return r.replay.inputs.size() < 1500; }, nullptr},
    {"walkers", false, aim_left, [](const ScriptedRun& r) { return r.walkerHits > 1; }, nullptr},
    {"speeds", false, change_speeds,
     [](const ScriptedRun& r) {
       bool slow = false, fast = false;
       for (const ReplayFrame& f : r.replay.frames) {
         slow = slow || (f.slow && f.tickCount > 0);
         fast = fast || (f.fast && f.tickCount > 0);
       }
       return slow && fast;
     },
     nullptr},
    // The level of the day: every platform builds it from the day's state.
    {"daily", true, aim_left, [](const ScriptedRun& r) { return r.walkerHits > 0; }, "2026-12-17"},
};

const int64_t MAX_TICKS = 30 * 250;  // short: half a minute of game time at most

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FOLDER (run from a folder with res/)\n", argv[0]);
    return 2;
  }
  std::string folder = argv[1];
  std::string expected = "# name ticks distance hash: written by make_golden_replays\n";
  for (const Golden& golden : goldens) {
    // The first seed whose run fits the case; the search is as deterministic as the runs.
    bool found = false;
    Day day = {};
    bool daily = golden.day && parse_day(golden.day, day);
    for (uint32_t seed = 1; seed <= 200 && !found; seed++) {
      ScriptedRun run = run_script(daily ? daily_state(day) : seed, golden.withIntro, golden.script, MAX_TICKS);
      if (!run.replay.ended || !golden.fits(run)) continue;
      found = true;
      std::string path = folder + "/" + golden.name + ".replay";
      if (!write_replay_file(run.replay, path.c_str())) return 1;
      char line[200];
      snprintf(line, sizeof line, "%s %zu %.9g %016llx\n", golden.name, run.replay.inputs.size(),
               double(run.replay.endDistance), (unsigned long long)run.replay.endHash);
      expected += line;
      printf("%s: seed %u, %zu frames, %zu ticks, %d walker strikes, %d shield hits, %zu bytes\n", golden.name,
             run.replay.seed, run.replay.frames.size(), run.replay.inputs.size(), run.walkerHits, run.shieldHits,
             encode_replay(run.replay).size());
    }
    if (!found) {
      fprintf(stderr, "%s: no seed from 1 to 200 (or its day) gives a run that fits\n", golden.name);
      return 1;
    }
  }
  FILE* f = fopen((folder + "/expected.txt").c_str(), "wb");
  if (!f || fwrite(expected.data(), 1, expected.size(), f) != expected.size() || fclose(f) != 0) {
    fprintf(stderr, "cannot write %s/expected.txt\n", folder.c_str());
    return 1;
  }
  return 0;
}
