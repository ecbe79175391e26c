/*
 * Rebuilds a replay's level from its recorded seed and runs its frames headless. It compares each
 * checkpoint hash along the way, then the end tick, hash and distance. simulate_replay owns and
 * frees the world it builds, while play_replay only steps the world it is handed. describe_check
 * turns the result into one line.
 */
#include "replay/replay_verify.h"

#include <cstdio>
#include <cstring>

#include "level/level.h"
#include "game/replay_hash.h"

ReplayCheck simulate_replay(const Replay& replay, const LevelSections& sections, GridBlock& block, bool announce) {
  Rng rng = {replay.seed};
  World world = build_world(sections, block, rng, nullptr, announce);
  ReplayCheck check = play_replay(replay, world, rng);
  release_world(world);
  return check;
}

ReplayCheck play_replay(const Replay& replay, World& world, Rng rng) {
  ReplayCheck check = {};
  // -1 means no mismatch yet; lastGoodTick stays 0 from the zero initialization.
  check.firstBadTick = -1;
  bool debugCam = replay.debugCam;
  TickEvents events = {};
  int64_t runTicks = 0;
  size_t checkpoint = 0;
  // The loop stops after the frame in which the run ends, matching a recording that keeps nothing
  // beyond that tick.
  for (size_t f = 0; f < replay.frames.size() && !check.ended; f++) {
    // The events are thrown away each frame; only the list's storage is reused, and it is freed at
    // the end.
    events.len = 0;
    FrameStep step = step_frame_headless(world, rng, debugCam, replay_frame_ticks(replay, f), runTicks, events);
    runTicks += step.ticksRun;
    if (step.checkpoint) {
      // Checkpoint k, counting from 0, lies at tick (k + 1) * CHECKPOINT_TICKS; with 250, the
      // third is at tick 750.
      int64_t tick = int64_t(checkpoint + 1) * CHECKPOINT_TICKS;
      // A checkpoint the recording lacks counts as a mismatch. Only agreements before the first
      // mismatch move lastGoodTick.
      bool same = checkpoint < replay.checkpoints.size() && replay.checkpoints[checkpoint] == step.checkpointHash;
      if (!same && check.firstBadTick < 0) check.firstBadTick = tick;
      if (same && check.firstBadTick < 0) check.lastGoodTick = tick;
      checkpoint++;
    }
    if (step.ended) {
      check.ended = true;
      check.hash = step.endHash;
      check.distance = step.endDistance;
    }
  }
  check.ticks = uint32_t(runTicks);
  // A run that never ended is reported by its state after the last frame.
  if (!check.ended) {
    check.hash = run_state_hash(world, rng);
    check.distance = world.pos.x - world.origin.x;
  }
  // The tick count must equal one input per tick. The distance is compared bit for bit, so even 0
  // against -0 counts as a difference.
  check.reproduced = check.ended && check.ticks == replay.inputs.size() && check.hash == replay.endHash &&
                     memcmp(&check.distance, &replay.endDistance, sizeof(float)) == 0;
  list_free(events);
  return check;
}

std::string describe_check(const Replay& replay, const ReplayCheck& check) {
  char text[400];
  if (check.reproduced) {
    snprintf(text, sizeof text, "replay ok: %d ticks, distance %.1f meters, hash %016llx", int(check.ticks),
             double(check.distance), (unsigned long long)check.hash);
    return text;
  }
  // This names the first differing checkpoint and the agreeing one before it, or, when all agreed,
  // the last one.
  char where[120];
  if (check.firstBadTick >= 0)
    snprintf(where, sizeof where, "the state first differed at tick %lld (it agreed at tick %lld)",
             (long long)check.firstBadTick, (long long)check.lastGoodTick);
  else
    snprintf(where, sizeof where, "every checkpoint agreed, the last at tick %lld", (long long)check.lastGoodTick);
  snprintf(text, sizeof text,
           "replay diverged: %s; the run %s at tick %d, distance %.1f meters, hash %016llx; recorded: end at tick "
           "%d, distance %.1f meters, hash %016llx (game version %s)",
           where, check.ended ? "ended" : "was still on", int(check.ticks), double(check.distance),
           (unsigned long long)check.hash, int(replay.inputs.size()), double(replay.endDistance),
           (unsigned long long)replay.endHash, replay.gameVersion.c_str());
  return text;
}
