/*
 * Records a run as frames of per-tick inputs, each frame pointing into one shared input list
 * through firstInput, so the two vectors must grow together. encode_replay turns a Replay into
 * little-endian bytes: magic, header, checkpoint hashes, a compact body and a trailing CRC-32.
 * decode_replay reverses this, checking size, checksum and every count before it builds any frame,
 * and read_replay_file feeds it a whole file with a size cap. A decoded replay comes back marked
 * ended, so add_replay_frame leaves it unchanged.
 */
#include "replay/replay.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "check.h"
#include "platform.h"

// Tick flags in the file: key bits, then which mouse components follow.
enum : uint8_t {
  TOGGLE_DEBUG_CAM = 1,
  KEY_UP = 2,
  KEY_LEFT = 4,
  KEY_DOWN = 8,
  KEY_RIGHT = 16,
  MOUSE_X = 32,
  MOUSE_Y = 64,
};
// Frame byte: the tick count in the low six bits, then the speed keys.
enum : uint8_t { FRAME_SLOW = 64, FRAME_FAST = 128, FRAME_TICKS = 63 };

// Resets every field, then stamps this build's version and tick period, both of which are written
// into the file.
void start_replay(Replay& replay, uint32_t seed, bool debugCam) {
  replay = Replay{};
  replay.seed = seed;
  replay.debugCam = debugCam;
  replay.gameVersion = GAME_VERSION;
  replay.tickPeriod = TICK_PERIOD;
}

void add_replay_frame(Replay& replay, const FrameTicks& ticks, const FrameStep& step) {
  // Once the end is recorded, later frames are ignored, so the input list stops at the run's last
  // tick.
  if (replay.ended) return;
  // Ticks after the end are not part of the run; a frame that starts after it
  // (a world already dead) runs none of the run's ticks at all.
  int32_t count = step.ended ? step.ticksRun : ticks.count;
  // firstInput is the input count before this frame's inputs are appended, which ties the frame to
  // its slice of the shared list.
  ReplayFrame frame = {uint8_t(count), ticks.slow, ticks.fast, uint32_t(replay.inputs.size())};
  replay.frames.push_back(frame);
  replay.inputs.insert(replay.inputs.end(), ticks.inputs, ticks.inputs + count);
  if (step.checkpoint) replay.checkpoints.push_back(step.checkpointHash);
  if (step.ended) {
    replay.ended = true;
    replay.endHash = step.endHash;
    replay.endDistance = step.endDistance;
  }
}

// The inverse of add_replay_frame; index must be below frames.size().
FrameTicks replay_frame_ticks(const Replay& replay, size_t index) {
  const ReplayFrame& frame = replay.frames[index];
  FrameTicks ticks = {};
  ticks.count = frame.tickCount;
  ticks.slow = frame.slow;
  ticks.fast = frame.fast;
  for (int32_t i = 0; i < ticks.count; i++) ticks.inputs[i] = replay.inputs[frame.firstInput + size_t(i)];
  return ticks;
}

// Standard reflected CRC-32 (polynomial 0xEDB88320, start and final xor of all ones); "123456789"
// gives 0xCBF43926. The table is filled once by a local static initializer, which C++ runs only
// once even across threads.
uint32_t replay_crc32(const uint8_t* bytes, size_t size) {
  static uint32_t table[256];
  static bool made = [] {
    for (uint32_t n = 0; n < 256; n++) {
      uint32_t c = n;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return true;
  }();
  (void)made;
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; i++) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// ---- writing ----

namespace {

void put_u8(std::string& out, uint8_t v) { out.push_back(char(v)); }
// Little-endian, low byte first, and the same for every fixed-width writer below.
void put_u16(std::string& out, uint16_t v) {
  for (int i = 0; i < 2; i++) put_u8(out, uint8_t(v >> (8 * i)));
}
void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; i++) put_u8(out, uint8_t(v >> (8 * i)));
}
void put_u64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; i++) put_u8(out, uint8_t(v >> (8 * i)));
}
// Writes the raw bits, so the reader gets back exactly the same float.
void put_f32(std::string& out, float f) {
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  put_u32(out, bits);
}
// Zigzag, then 7 bits per byte, low first: small motions of either sign take one byte.
void put_varint(std::string& out, int32_t v) {
  // Zigzag maps 0, -1, 1, -2 to 0, 1, 2, 3. Values from -64 to 63 fit one byte; 64 becomes z = 128
  // and is written as 0x80 0x01.
  uint32_t z = (uint32_t(v) << 1) ^ uint32_t(v >> 31);
  while (z >= 0x80) {
    put_u8(out, uint8_t(z | 0x80));
    z >>= 7;
  }
  put_u8(out, uint8_t(z));
}

// With C = CHECKPOINT_TICKS, C ticks give 0 checkpoints and C + 1 give 1: a checkpoint counts only
// once a tick follows it.
uint32_t expected_checkpoints(uint32_t ticks) { return ticks == 0 ? 0 : (ticks - 1) / uint32_t(CHECKPOINT_TICKS); }

}  // namespace

// The body is built first because its length goes into the header, ahead of the checkpoint hashes.
std::string encode_replay(const Replay& replay) {
  std::string body;
  for (const ReplayFrame& frame : replay.frames) {
    // The tick count takes the low six bits and the two speed flags the top two.
    put_u8(body, uint8_t(frame.tickCount | (frame.slow ? FRAME_SLOW : 0) | (frame.fast ? FRAME_FAST : 0)));
    for (uint32_t i = 0; i < frame.tickCount; i++) {
      const TickInput& in = replay.inputs[frame.firstInput + i];
      uint8_t flags = uint8_t((in.toggleDebugCam ? TOGGLE_DEBUG_CAM : 0) | (in.up ? KEY_UP : 0) |
                              (in.left ? KEY_LEFT : 0) | (in.down ? KEY_DOWN : 0) | (in.right ? KEY_RIGHT : 0) |
                              (in.mouseDx ? MOUSE_X : 0) | (in.mouseDy ? MOUSE_Y : 0));
      put_u8(body, flags);
      // A zero motion is left out and its flag stays clear; the decoder refuses a set flag with a
      // zero value, so each input has only one encoding.
      if (in.mouseDx) put_varint(body, in.mouseDx);
      if (in.mouseDy) put_varint(body, in.mouseDy);
    }
  }
  std::string out;
  out.append(REPLAY_MAGIC, sizeof REPLAY_MAGIC);
  put_u16(out, REPLAY_FORMAT_VERSION);
  put_u16(out, replay.debugCam ? 1 : 0);
  put_f32(out, replay.tickPeriod);
  put_u32(out, replay.seed);
  put_u32(out, uint32_t(replay.frames.size()));
  put_u32(out, uint32_t(replay.inputs.size()));
  put_u64(out, replay.endHash);
  put_f32(out, replay.endDistance);
  put_u32(out, uint32_t(replay.checkpoints.size()));
  put_u32(out, uint32_t(body.size()));
  // The version is cut to 15 bytes and zero-padded to 16, so at least one zero always follows it;
  // the decoder checks this.
  char version[16] = {};
  memcpy(version, replay.gameVersion.data(), std::min(replay.gameVersion.size(), sizeof version - 1));
  out.append(version, sizeof version);
  for (uint64_t hash : replay.checkpoints) put_u64(out, hash);
  out += body;
  // The checksum covers every earlier byte, magic included.
  put_u32(out, replay_crc32(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
  return out;
}

bool write_replay_file(const Replay& replay, const char* path) {
  std::string bytes = encode_replay(replay);
  if (!write_file_atomically(path, bytes.data(), bytes.size())) {
    printf("could not save %s\n", path);
    return false;
  }
  return true;
}

// ---- reading ----

namespace {

// Fixed-width reads do no bounds checks of their own; decode_replay checks the total size before
// making any of them. Only varint watches end.
struct Reader {
  const uint8_t* at;
  const uint8_t* end;
  uint8_t u8() { return *at++; }
  uint16_t u16() {
    uint16_t v = uint16_t(at[0] | (at[1] << 8));
    at += 2;
    return v;
  }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= uint32_t(at[i]) << (8 * i);
    at += 4;
    return v;
  }
  uint64_t u64() {
    // The low word is read in its own statement because the order in which the two operands of |
    // are evaluated is unspecified.
    uint64_t lo = u32();
    return lo | (uint64_t(u32()) << 32);
  }
  float f32() {
    uint32_t bits = u32();
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
  }
  // False when the bytes run out, the value does not fit 32 bits, or it is
  // written longer than it needs (the writer never does that).
  bool varint(int32_t& value) {
    uint32_t z = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      if (at == end) return false;
      uint8_t b = *at++;
      // At shift 28 only four bits are left in 32, so a higher bit in that byte means the value
      // does not fit.
      if (shift == 28 && (b & 0xF0)) return false;
      z |= uint32_t(b & 0x7F) << shift;
      if (!(b & 0x80)) {
        // A final zero byte after a continuation, as in 0x80 0x00, is an overlong zero and is
        // refused.
        if (b == 0 && shift > 0) return false;
        // Undoes zigzag: z = 3 gives 1 ^ -1 = -2.
        value = int32_t(z >> 1) ^ -int32_t(z & 1);
        return true;
      }
    }
    return false;
  }
};

bool fail(std::string& reason, const char* format, ...) PRINTF_LIKE(2, 3);
// Messages longer than 199 characters are cut short.
bool fail(std::string& reason, const char* format, ...) {
  char text[200];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  reason = text;
  return false;
}

}  // namespace

// Checks come in this order: magic, minimum size, format version, exact size from the header
// counts, then the checksum. Only after that come the checks on what the fields mean, which then
// need no guard against damaged bytes.
bool decode_replay(const uint8_t* bytes, size_t size, Replay& replay, std::string& reason) {
  replay = Replay{};
  // Only the first min(size, magic) bytes are compared, so a short file that starts like the magic
  // passes here and is refused just below as truncated.
  if (size == 0 || memcmp(bytes, REPLAY_MAGIC, std::min(size, sizeof REPLAY_MAGIC)) != 0)
    return fail(reason, "not a replay");
  if (size < REPLAY_HEADER_BYTES + 4)
    return fail(reason, "truncated: %zu bytes, shorter than the %d-byte header and checksum", size,
                REPLAY_HEADER_BYTES + 4);
  Reader in = {bytes + sizeof REPLAY_MAGIC, bytes + size};
  uint16_t version = in.u16();
  if (version != REPLAY_FORMAT_VERSION)
    return fail(reason, "format version %u, this game reads version %u", unsigned(version),
                unsigned(REPLAY_FORMAT_VERSION));
  uint16_t flags = in.u16();
  replay.tickPeriod = in.f32();
  replay.seed = in.u32();
  uint32_t frameCount = in.u32();
  uint32_t tickCount = in.u32();
  replay.endHash = in.u64();
  replay.endDistance = in.f32();
  uint32_t checkpointCount = in.u32();
  uint32_t bodyBytes = in.u32();
  const char* version16 = reinterpret_cast<const char*>(in.at);
  size_t versionLength = strnlen(version16, 16);
  replay.gameVersion.assign(version16, versionLength);
  in.at += 16;
  // Zero-padded, with room for the terminating zero.
  bool versionPadded = versionLength < 16;
  for (size_t i = versionLength; i < 16; i++) versionPadded = versionPadded && version16[i] == 0;
  // Added in 64 bits so the largest counts cannot wrap the sum.
  uint64_t want = uint64_t(REPLAY_HEADER_BYTES) + 8ull * checkpointCount + bodyBytes + 4;
  if (size < want)
    return fail(reason, "truncated: %zu bytes, the header announces %llu", size, (unsigned long long)want);
  if (size > want) return fail(reason, "corrupt: %zu bytes, the header announces %llu", size, (unsigned long long)want);
  uint32_t stored = uint32_t(bytes[size - 4]) | uint32_t(bytes[size - 3]) << 8 | uint32_t(bytes[size - 2]) << 16 |
                    uint32_t(bytes[size - 1]) << 24;
  uint32_t crc = replay_crc32(bytes, size - 4);
  if (stored != crc) return fail(reason, "corrupt: checksum %08x, the contents give %08x", stored, crc);
  // From here on the bytes are as written; what fails now was written wrong.
  if (flags & ~1u) return fail(reason, "corrupt: unknown flags %04x", unsigned(flags));
  if (!versionPadded) return fail(reason, "corrupt: the game version is not a zero-padded text");
  replay.debugCam = flags & 1;
  // Comparing exactly is sound because the writer stores the float's raw bits.
  if (replay.tickPeriod != TICK_PERIOD)
    return fail(reason, "corrupt: recorded with ticks of %g s, this game ticks every %g s", double(replay.tickPeriod),
                double(TICK_PERIOD));
  if (tickCount == 0 || frameCount == 0) return fail(reason, "corrupt: no tick recorded, so no run end");
  // The count must equal the number encode_replay would have produced for this many ticks.
  if (checkpointCount != expected_checkpoints(tickCount))
    return fail(reason, "corrupt: %u checkpoints for %u ticks, want %u", checkpointCount, tickCount,
                expected_checkpoints(tickCount));
  replay.checkpoints.resize(checkpointCount);
  for (uint64_t& hash : replay.checkpoints) hash = in.u64();

  // Ends the body before the checksum so a varint cannot read into it.
  in.end = bytes + size - 4;
  // Every frame takes at least a byte and every tick too, so these bounds
  // come from the file's size, not from what the header claims.
  if (frameCount > bodyBytes || tickCount > bodyBytes)
    return fail(reason, "corrupt: %u frames and %u ticks in %u bytes", frameCount, tickCount, bodyBytes);
  replay.frames.reserve(frameCount);
  replay.inputs.reserve(tickCount);
  for (uint32_t f = 0; f < frameCount; f++) {
    if (in.at == in.end) return fail(reason, "corrupt: the frames end at frame %u of %u", f, frameCount);
    uint8_t head = in.u8();
    ReplayFrame frame = {uint8_t(head & FRAME_TICKS), bool(head & FRAME_SLOW), bool(head & FRAME_FAST),
                         uint32_t(replay.inputs.size())};
    // The header byte can hold up to 63 ticks, but only MAX_TICKS_PER_FRAME are accepted.
    if (frame.tickCount > MAX_TICKS_PER_FRAME)
      return fail(reason, "corrupt: frame %u runs %u ticks, at most %d", f, unsigned(frame.tickCount),
                  MAX_TICKS_PER_FRAME);
    // Checked before the ticks are read, so inputs never grow past the reserved count.
    if (replay.inputs.size() + frame.tickCount > tickCount)
      return fail(reason, "corrupt: the frames hold more than the %u ticks announced", tickCount);
    for (uint32_t t = 0; t < frame.tickCount; t++) {
      if (in.at == in.end) return fail(reason, "corrupt: the inputs end inside frame %u", f);
      uint8_t bits = in.u8();
      // Only the low seven bits are defined.
      if (bits & 0x80) return fail(reason, "corrupt: unknown input bits %02x in frame %u", unsigned(bits), f);
      TickInput input = {};
      input.toggleDebugCam = bits & TOGGLE_DEBUG_CAM;
      input.up = bits & KEY_UP;
      input.left = bits & KEY_LEFT;
      input.down = bits & KEY_DOWN;
      input.right = bits & KEY_RIGHT;
      if ((bits & MOUSE_X) && (!in.varint(input.mouseDx) || input.mouseDx == 0))
        return fail(reason, "corrupt: bad mouse motion in frame %u", f);
      if ((bits & MOUSE_Y) && (!in.varint(input.mouseDy) || input.mouseDy == 0))
        return fail(reason, "corrupt: bad mouse motion in frame %u", f);
      replay.inputs.push_back(input);
    }
    replay.frames.push_back(frame);
  }
  // The frames must hold exactly the announced number of ticks, not merely no more than that.
  if (replay.inputs.size() != tickCount)
    return fail(reason, "corrupt: the frames hold %zu ticks, the header announces %u", replay.inputs.size(), tickCount);
  if (replay.frames.back().tickCount == 0) return fail(reason, "corrupt: the last frame runs no tick");
  if (in.at != in.end) return fail(reason, "corrupt: %zu bytes after the last frame", size_t(in.end - in.at));
  // Marks the replay ended, so add_replay_frame leaves a decoded replay unchanged.
  replay.ended = true;
  return true;
}

// Reads the whole file in 64 KiB chunks and gives up as soon as it passes REPLAY_MAX_BYTES, before
// decoding anything.
bool read_replay_file(const char* path, Replay& replay, std::string& reason) {
  FILE* file = open_file(path, "rb");
  if (!file) {
    reason = std::string(path) + ": cannot open: " + strerror(errno);
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
    // Hours of play take a few megabytes; anything this big is something else.
    if (bytes.size() > REPLAY_MAX_BYTES) {
      fclose(file);
      reason = std::string(path) + ": not a replay (larger than " + std::to_string(REPLAY_MAX_BYTES >> 20) + " MB)";
      return false;
    }
  }
  bool readError = ferror(file);
  // errno is saved before fclose, which may change it.
  int readErrno = errno;
  fclose(file);
  if (readError) {
    reason = std::string(path) + ": cannot read: " + strerror(readErrno);
    return false;
  }
  if (!decode_replay(bytes.data(), bytes.size(), replay, reason)) {
    // Every decode reason is prefixed with the path, as the open and read errors above are.
    reason = std::string(path) + ": " + reason;
    return false;
  }
  return true;
}
