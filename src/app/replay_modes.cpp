/*
 * Runs the command-line replay modes and steers a replay watched in the window. verify_replay_mode
 * simulates headless and turns the outcome into an exit status. For watching, begin_playback seeds
 * the generator before the world is built, skip_still_frames drops the leading tickless frames,
 * next_playback_frame hands out frames until the last one switches playback off, and
 * report_playback_end compares the watched end with the recorded one.
 */
#include "app/replay_modes.h"

#include <cstdio>
#include <cstring>

#include "app/page.h"
#include "replay/replay_verify.h"

int verify_replay_mode(const Replay& replay) {
  LevelSections sections;
  read_level_sections_or_stop(sections, nullptr);
  GridBlock block;
  ReplayCheck check = simulate_replay(replay, sections, block);
  release_grid_block(block);
  release_level_sections(sections);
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
  // The +1 always leaves the last frame for next_playback_frame, which turns playback off: tick
  // counts 0,0,3 stop at nextFrame 2, and counts 0,0 stop at 1.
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
  // Said for whoever watches from outside the window (the browser's page shows it).
  char line[256];
  // Both must hold: a run that ended with another hash, or did not end at all, counts as diverged.
  bool asRecorded = lastStep.ended && lastStep.endHash == replay.endHash;
  if (asRecorded)
    snprintf(line, sizeof line, "replay ended as recorded: distance %.1f meters", double(lastStep.endDistance));
  else
    snprintf(line, sizeof line,
             "replay diverged: the watched run %s, recorded: end at tick %d, distance %.1f meters, hash %016llx",
             lastStep.ended ? "ended in another state" : "did not end with its last frame", int(replay.inputs.size()),
             double(replay.endDistance), (unsigned long long)replay.endHash);
  printf("%s\n", line);
  page_replay_ended(asRecorded, line);
}
