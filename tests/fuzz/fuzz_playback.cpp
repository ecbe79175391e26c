// Fuzzes the replay reader: any bytes as a replay file. The reader must never
// crash or read out of bounds; what it accepts must be the one encoding the
// writer gives for what it read (so nothing is silently dropped or made up).
// Inputs are tried as they are and with their checksum repaired, so the
// mutations reach the frames behind it.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "replay/replay.h"

static void check(const uint8_t* data, size_t size) {
  Replay replay;
  std::string reason;
  if (!decode_replay(data, size, replay, reason)) {
    FUZZ_EXPECT(!reason.empty(), "refused without a reason");
    return;
  }
  FUZZ_EXPECT(replay.ended, "accepted an unfinished replay");
  uint32_t next = 0;
  for (const ReplayFrame& frame : replay.frames) {
    FUZZ_EXPECT(frame.firstInput == next, "frame inputs not contiguous");
    FUZZ_EXPECT(frame.tickCount <= MAX_TICKS_PER_FRAME, "frame of %u ticks", unsigned(frame.tickCount));
    next += frame.tickCount;
  }
  FUZZ_EXPECT(next == replay.inputs.size(), "frames hold %u ticks of %zu", next, replay.inputs.size());
  for (size_t f = 0; f < replay.frames.size(); f++) replay_frame_ticks(replay, f);
  std::string again = encode_replay(replay);
  FUZZ_EXPECT(again.size() == size && memcmp(again.data(), data, size) == 0,
              "accepted %zu bytes that encode back as %zu different ones", size, again.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check(data, size);
  if (size >= 8) {
    std::string repaired(reinterpret_cast<const char*>(data), size);
    uint32_t crc = replay_crc32(data, size - 4);
    for (int i = 0; i < 4; i++) repaired[size - 4 + size_t(i)] = char(crc >> (8 * i));
    check(reinterpret_cast<const uint8_t*>(repaired.data()), size);
  }
  return 0;
}
