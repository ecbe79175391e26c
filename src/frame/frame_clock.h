// The fixed-step clock: turns the real time of each frame into simulation
// ticks of 0.004 s. The first ten seconds (the intro) run no ticks; a long
// stall is absorbed by the 0.5 s cap on owed time and the 50-tick limit per
// frame, so the game falls behind real time instead of freezing to catch up.
#pragma once

constexpr float TICK_PERIOD = 0.004f;  // real seconds per tick (250 ticks per second)
const float ACCUMULATOR_CAP = 0.5f;    // real seconds of owed time kept at most
const int MAX_TICKS_PER_FRAME = 50;
const float INTRO_LENGTH = 10.0f;  // seconds before the world starts to move

// The same tick for the board (its API, pages and limits). A double of its
// own: 1048 ticks are 4.192 s there, not the float's 4.19200019.
const int TICKS_PER_SECOND = 250;
constexpr double SECONDS_PER_TICK = 0.004;
static_assert(float(SECONDS_PER_TICK) == TICK_PERIOD && SECONDS_PER_TICK * TICKS_PER_SECOND == 1.0, "one tick length");

struct FrameClock {
  float introClock;       // real seconds since the loop started; never reset
  float tickAccumulator;  // real seconds owed to the simulation
};

// Adds the frame time: the intro clock always, the accumulator once the intro is over.
void advance_frame_clock(FrameClock& clock, float dt);

// How many ticks this frame runs; takes their time out of the accumulator.
int take_ticks(FrameClock& clock);

// Game seconds per real second: 0.1 in slow motion, times 5 when fast-forwarding.
float time_scale(bool slowHeld, bool fastHeld);
