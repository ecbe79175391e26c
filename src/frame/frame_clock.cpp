/*
 * Banks frame time after the intro, up to a cap, and spends it in whole ticks; time_scale gives
 * game seconds per real second.
 */
#include "frame/frame_clock.h"

#include <algorithm>

void advance_frame_clock(FrameClock& clock, float dt) {
  clock.introClock += dt;
  if (clock.introClock > INTRO_LENGTH) clock.tickAccumulator = std::min(clock.tickAccumulator + dt, ACCUMULATOR_CAP);
}

int take_ticks(FrameClock& clock) {
  int ticks = 0;
  // Strictly more: owing exactly one TICK_PERIOD waits for a later frame.
  while (ticks < MAX_TICKS_PER_FRAME && clock.tickAccumulator > TICK_PERIOD) {
    clock.tickAccumulator -= TICK_PERIOD;
    ticks++;
  }
  return ticks;
}

float time_scale(bool slowHeld, bool fastHeld) {
  static const float scales[2] = {0.1f, 1.0f};
  float scale = scales[slowHeld ? 0 : 1];
  if (fastHeld) scale *= 5;
  return scale;
}
