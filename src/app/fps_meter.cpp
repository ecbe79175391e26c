/*
 * Keeps a sliding window of frame times and returns frames per second over it.
 */
#include "app/fps_meter.h"

#include <algorithm>
#include <cstdio>

float measure_frame_rate(FpsMeter& meter, float dt, int32_t frameCounter) {
  float* times = meter.frameTimes;
  std::copy(times + 1, times + FPS_FRAMES, times);
  times[FPS_FRAMES - 1] = dt;
  float frameSum = 0;
  for (int i = 0; i < FPS_FRAMES; i++) frameSum += times[i];
  // For example, 100 times summing to 1.6 s give 62.5 fps.
  float fps = FPS_FRAMES / frameSum;
  if (frameCounter % FPS_FRAMES == FPS_FRAMES - 1) printf("frame %5d     fps %3d\n", frameCounter, int(fps + 0.5f));
  return fps;
}
