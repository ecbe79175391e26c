// The timedemo's timings: a replay played through the real frame loop as fast
// as it goes, its frames and ticks counted and the process clock summed per
// stage, then one line printed when the replay ends:
//   "timedemo: %d frames, %d ticks in %.3f s: %.1f fps; per frame: simulation
//    %.3f ms, composition %.3f ms, presentation %.3f ms"
// The sums run in every watched replay; only --timedemo prints them.
#pragma once

#include <cstdint>
#include <string>

struct TimedemoTiming {
  double start;  // process clock at the first played frame, seconds
  double simulation, composition, presentation;  // seconds summed over the played frames
  int32_t framesPlayed;
  int64_t ticksPlayed;
};

// One played frame of `ticks` ticks that started at `frameStart`.
void count_played_frame(TimedemoTiming& timing, double frameStart, int32_t ticks);

// The closing line, for the clock reading `end`.
std::string timedemo_line(const TimedemoTiming& timing, double end);
