/*
 * Counts the replay's played frames and ticks, and turns those counts and the summed stage times
 * into one closing line.
 */
#include "app/timedemo_timing.h"

#include <cstdio>

void count_played_frame(TimedemoTiming& timing, double frameStart, int32_t ticks) {
  // The clock starts at the first counted frame, so time spent before it stays out of the elapsed
  // seconds.
  if (timing.framesPlayed == 0) timing.start = frameStart;
  timing.framesPlayed++;
  timing.ticksPlayed += ticks;
}

std::string timedemo_line(const TimedemoTiming& timing, double end) {
  double seconds = end - timing.start;
  // With no frames played, the per-frame times divide by 1 and show the plain sums instead of
  // dividing by zero.
  double frames = timing.framesPlayed > 0 ? double(timing.framesPlayed) : 1;
  char text[300];
  snprintf(text, sizeof text,
           "timedemo: %d frames, %d ticks in %.3f s: %.1f fps; per frame: simulation %.3f ms, composition %.3f ms, "
           "presentation %.3f ms",
           int(timing.framesPlayed), int(timing.ticksPlayed), seconds,
           seconds > 0 ? double(timing.framesPlayed) / seconds : 0.0, 1000 * timing.simulation / frames,
           1000 * timing.composition / frames, 1000 * timing.presentation / frames);
  return text;
}
