// Replays: a run as data. The generator's state right before the run's world
// was built (the level follows from it), the debug-camera flag at that moment,
// and then frame by frame how many ticks ran, at which speed, with which
// TickInput each; the run's end (its last tick, state hash and distance) and a
// state hash every CHECKPOINT_TICKS ticks. Frames are kept because each
// composed frame draws two jitter values from the run's generator. The file
// format is described in docs/replay-format.md.
//
//   Replay replay = {};
//   start_replay(replay, seedBeforeBuild, debugCam);   // at the world's build
//   add_replay_frame(replay, ticks, step);             // every frame after it
//   if (replay.ended) write_replay_file(replay, path);  // at the run's end
//
//   Replay loaded = {};
//   std::string reason;
//   if (!read_replay_file(path, loaded, reason)) puts(reason.c_str());  // never stops the program
//
// Encoding makes bytes in memory; reading and writing files are thin wrappers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/frame_step.h"

const char REPLAY_MAGIC[8] = {'O', 'S', 'T', 'R', 'E', 'L', 'R', 'P'};
const uint16_t REPLAY_FORMAT_VERSION = 1;
const char GAME_VERSION[] = OSTREL_VERSION;  // CMake's project version, recorded in every replay
const int32_t REPLAY_HEADER_BYTES = 64;
const size_t REPLAY_MAX_BYTES = size_t(256) << 20;  // larger files are refused unread

struct ReplayFrame {
  uint8_t tickCount;    // 0 .. MAX_TICKS_PER_FRAME
  bool slow, fast;      // the frame's time scale (see FrameTicks)
  uint32_t firstInput;  // index of the frame's first tick in Replay::inputs
};

struct Replay {
  uint32_t seed;                      // generator state right before the world's build
  bool debugCam;                      // the debug-camera flag at the build
  std::string gameVersion;            // of the game that recorded it
  float tickPeriod;                   // real seconds per tick when recorded
  std::vector<ReplayFrame> frames;    // every composed frame from the build to the end
  std::vector<TickInput> inputs;      // every tick's input, frame after frame
  std::vector<uint64_t> checkpoints;  // run_state_hash after tick 250, 500, ... before the end
  bool ended;                         // the run's end is recorded: the replay is complete
  uint64_t endHash;                   // run_state_hash right after the last tick
  float endDistance;                  // meters
};

// Starts taking down a run whose world is about to be built from `seed`.
void start_replay(Replay& replay, uint32_t seed, bool debugCam);

// Adds one frame the loop ran (its ticks, and what they did to the run). The
// frame in which the run ends is kept up to that tick; later frames are not
// taken down.
void add_replay_frame(Replay& replay, const FrameTicks& ticks, const FrameStep& step);

// Frame `index` of the replay as the frame loop runs it.
FrameTicks replay_frame_ticks(const Replay& replay, size_t index);

// The file's bytes for a complete replay (replay.ended).
std::string encode_replay(const Replay& replay);

// Reads a replay from bytes. On failure returns false with the reason ("not a
// replay", "truncated ...", "corrupt ...", "format version ..."); `replay` is
// then in no particular state.
bool decode_replay(const uint8_t* bytes, size_t size, Replay& replay, std::string& reason);

// decode_replay of the file at `path`; the reason starts with the path.
bool read_replay_file(const char* path, Replay& replay, std::string& reason);

// Writes the file with the same atomic write as the settings: the old file
// stays whole when the write fails. Returns false (and logs a line) on failure.
bool write_replay_file(const Replay& replay, const char* path);

// CRC-32 (the common polynomial 0xEDB88320) the files end with.
uint32_t replay_crc32(const uint8_t* bytes, size_t size);
