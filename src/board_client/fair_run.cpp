/*
 * Passes a replay only if it ended, no ticking frame was slowed or sped, and no debug camera was
 * used.
 */
#include "board_client/fair_run.h"

bool replay_fair_for_board(const Replay& replay) {
  if (!replay.ended || replay.debugCam) return false;
  for (const ReplayFrame& frame : replay.frames)
    if (frame.tickCount > 0 && (frame.slow || frame.fast)) return false;
  for (const TickInput& input : replay.inputs)
    if (input.toggleDebugCam) return false;
  return true;
}
