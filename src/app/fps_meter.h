// The frame rate: the mean over the last 100 frame times, logged every 100th
// frame as "frame %5d     fps %3d".
//
//   float fps = measure_frame_rate(meter, dt, frameCounter);  // once per frame
#pragma once

#include <cstdint>

const int FPS_FRAMES = 100;  // frames the rate is averaged over

struct FpsMeter {
  float frameTimes[FPS_FRAMES];  // real seconds, oldest first; zero before the first 100 frames
};

// Drops the oldest frame time, appends `dt` and returns frames per second.
// While fewer than 100 frames have run, the zero entries make it read high.
float measure_frame_rate(FpsMeter& meter, float dt, int32_t frameCounter);
