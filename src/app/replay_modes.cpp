#include "app/replay_modes.h"

#include <cstdio>
#include <cstring>

#include "replay/replay_verify.h"

int verify_replay_mode(const Replay& replay) {
  ReplayCheck check = simulate_replay(replay);
  printf("%s\n", describe_check(replay, check).c_str());
  fflush(stdout);
  return check.reproduced ? 0 : 1;
}

void begin_playback(Playback& playback, bool timedemo, Rng& rng, bool& debugCam) {
  playback.on = true;
  playback.timedemo = timedemo;
  playback.nextFrame = 0;
  rng = {playback.replay.seed};
  debugCam = playback.replay.debugCam;
}

void skip_still_frames(Playback& playback, Rng& rng) {
  const Replay& replay = playback.replay;
  while (playback.nextFrame + 1 < replay.frames.size() && replay.frames[playback.nextFrame].tickCount == 0) {
    draw_camera_jitter(rng);
    playback.nextFrame++;
  }
}

FrameTicks next_playback_frame(Playback& playback) {
  FrameTicks ticks = replay_frame_ticks(playback.replay, playback.nextFrame);
  playback.nextFrame++;
  if (playback.nextFrame >= playback.replay.frames.size()) playback.on = false;
  return ticks;
}

void report_playback_end(const Playback& playback, const FrameStep& lastStep) {
  const Replay& replay = playback.replay;
  if (lastStep.ended && lastStep.endHash == replay.endHash) return;
  printf("replay diverged: the watched run %s, recorded: end at tick %d, distance %.1f meters, hash %016llx\n",
         lastStep.ended ? "ended in another state" : "did not end with its last frame", int(replay.inputs.size()),
         double(replay.endDistance), (unsigned long long)replay.endHash);
}
