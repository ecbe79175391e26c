/*
 * Applies the board's acceptance rules to submitted runs. verify_run decodes a body and runs its
 * checks from cheapest to dearest: version, length, speed keys and debug camera, the daily level's
 * state and submission time, the caller's copy check, and last the re-simulation, whose ticks and
 * distance become the verdict. The other functions check keys, hash bytes with libsodium, derive
 * run ids from those hashes, and convert between day names and Unix milliseconds.
 */
#include "board/run_rules.h"

#include <sodium.h>

#include <cctype>
#include <cmath>
#include <ctime>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "board/daily_levels.h"
#include "game/daily_level.h"
#include "replay/replay.h"
#include "replay/replay_verify.h"

namespace {

// A refusal carries only its reason; its ticks and distance stay 0.
Verdict rejected(std::string reason) { return Verdict{false, std::move(reason), 0, 0.0}; }

// "1.2.3" as numbers; false for anything else.
bool parse_version(const std::string& text, int out[3]) {
  // The trailing %c must stay unfilled. "1.2.3" gives 3 conversions and passes, while "1.2.3b"
  // gives 4 and "1.2" gives 2, so both are refused, as is any negative part.
  char tail;
  return sscanf(text.c_str(), "%d.%d.%d%c", &out[0], &out[1], &out[2], &tail) == 3 && out[0] >= 0 && out[1] >= 0 &&
         out[2] >= 0;
}

// Compares part by part and decides at the first difference, with equal versions counting as at
// most: {0,1,0} against {0,2,5} is true at the second part.
bool version_at_most(const int a[3], const int b[3]) {
  for (int i = 0; i < 3; i++)
    if (a[i] != b[i]) return a[i] < b[i];
  return true;
}

std::string hex(const unsigned char* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (size_t i = 0; i < size; i++) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  return out;
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  char text[256];
  va_list args;
  va_start(args, pattern);
  vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

}  // namespace

bool version_accepted(const BoardPolicy& policy, const std::string& version) {
  // A configured list is matched exactly, with no range. Without one, versions from 0.1.0 up to
  // this build's GAME_VERSION pass, both ends included, and a GAME_VERSION that does not parse
  // accepts nothing.
  if (!policy.acceptedVersions.empty()) {
    for (const std::string& v : policy.acceptedVersions)
      if (v == version) return true;
    return false;
  }
  int run[3], first[3] = {0, 1, 0}, ours[3];
  return parse_version(version, run) && parse_version(GAME_VERSION, ours) && version_at_most(first, run) &&
         version_at_most(run, ours);
}

Verdict verify_run(const std::string& body, const std::string& board, const std::string& day, int64_t submittedMs,
                   const BoardPolicy& policy, const LevelSections& sections, GridBlock& block,
                   DailyLevels* days, const CopyCheck& copyOf) {
  Replay replay;
  std::string reason;
  if (!decode_replay(reinterpret_cast<const uint8_t*>(body.data()), body.size(), replay, reason))
    return rejected("not a replay: " + reason);
  if (!version_accepted(policy, replay.gameVersion))
    return rejected("game version " + replay.gameVersion + " is not accepted by this board");
  // The header's tick count (the reader checked the frames hold exactly that
  // many): a long run is refused before it costs a re-simulation.
  uint32_t ticks = uint32_t(replay.inputs.size());
  // The message gives minutes as ticks times TICK_PERIOD divided by 60.
  if (ticks > policy.maxTicks)
    return rejected(format("%.1f minutes of play, more than the %.1f allowed", ticks * double(TICK_PERIOD) / 60.0,
                           policy.maxTicks * double(TICK_PERIOD) / 60.0));
  if (replay.debugCam) return rejected("the debug camera was on at the start");
  // Frames are numbered from 0 in these refusals, while the next loop numbers ticks from 1.
  for (size_t f = 0; f < replay.frames.size(); f++) {
    const ReplayFrame& frame = replay.frames[f];
    if (frame.tickCount == 0) continue;  // a speed key held while nothing ran changes nothing
    if (frame.slow) return rejected(format("slow motion in frame %zu, which runs ticks", f));
    if (frame.fast) return rejected(format("fast forward in frame %zu, which runs ticks", f));
  }
  for (size_t t = 0; t < replay.inputs.size(); t++)
    if (replay.inputs[t].toggleDebugCam) return rejected(format("the debug camera was toggled at tick %zu", t + 1));
  // A daily run must use that day's level state and arrive between the day's start and an hour
  // after its end: sent 24 h 59 min after the start it passes, at 25 h it is refused.
  if (board == "daily") {
    Day parsed;
    if (!parse_day(day.c_str(), parsed)) return rejected("no day named " + day);
    uint32_t want = daily_state(parsed);
    if (replay.seed != want)
      return rejected(format("the level's state %08x is not the %08x of day ", replay.seed, want) + day);
    int64_t start = day_start_ms(day);
    if (submittedMs < start) return rejected("sent before " + day + " began");
    if (submittedMs >= start + DAY_MS + DAILY_GRACE_MS)
      return rejected("sent after the runs of " + day + " closed (an hour after its end)");
  }
  if (copyOf) {
    std::string copy = copyOf(replay);
    if (!copy.empty()) return rejected(copy);
  }
  // Last because it re-runs the whole game; a pass reports the re-simulated ticks and distance,
  // not the replay's own claim.
  ReplayCheck check = simulate_board_run(replay, board == "daily", sections, block, days);
  if (!check.reproduced) return rejected("it does not reproduce: " + describe_check(replay, check));
  return Verdict{true, "", check.ticks, double(check.distance)};
}

bool valid_player_key(const std::string& key) {
  if (key.size() != 32) return false;
  for (char c : key)
    if (!isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string hex_hash(const std::string& bytes) {
  // Initialized once, by the static's initialization on the first call; a failure stops the
  // process rather than hashing with an unready library.
  static const bool ready = sodium_init() >= 0;
  if (!ready) abort();  // no source of the library's own state: nothing here can go on
  unsigned char out[crypto_generichash_BYTES];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
  return hex(out, sizeof out);
}

std::string run_id_of(const std::string& keyHash, const std::string& bodyHash) {
  // The prefix keeps run ids apart from other hashes of the same text; 24 hex digits keep 96 of
  // the hash's bits.
  return hex_hash("ostrel-run:" + keyHash + ":" + bodyHash).substr(0, 24);
}

int64_t day_start_ms(const std::string& day) {
  Day parsed;
  if (!parse_day(day.c_str(), parsed)) return -1;
  return unix_seconds_of_day(parsed) * 1000;
}

std::string utc_text(int64_t ms, const char* format) {
  time_t seconds = time_t(ms / 1000);
  struct tm t;
  gmtime_r(&seconds, &t);
  char text[64];
  strftime(text, sizeof text, format, &t);
  return text;
}

bool storable_run(const Replay& replay, std::string& reason) {
  if (!std::isfinite(replay.endDistance)) {
    reason = "its distance is not a number";
    return false;
  }
  // Every byte must lie in 0x20 to 0x7e; an empty version passes.
  for (char c : replay.gameVersion)
    if (c < 0x20 || c > 0x7e) {
      reason = "its game version is not printable text";
      return false;
    }
  return true;
}
