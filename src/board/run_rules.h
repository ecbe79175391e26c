// What the board accepts: player names and keys, the hashes it keeps instead
// of keys, and the verdict on a submitted run (re-simulated with the game's
// own code). No storage, no network: the server and the tests call these.
//
//   Verdict v = verify_run(body, "daily", "2026-12-17", submittedMs, policy, sections, block);
//   if (!v.verified) puts(v.reason.c_str());
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "level/level.h"
#include "replay/board_rules.h"  // valid_player_name

struct DailyLevels;

const uint32_t DEFAULT_MAX_TICKS = 450000;            // 30 minutes of 0.004 s ticks
const int64_t DAILY_GRACE_MS = int64_t(3600) * 1000;  // a day's runs arrive up to an hour after its end
const int64_t DAY_MS = int64_t(86400) * 1000;

struct BoardPolicy {
  // Game versions whose runs count. Empty: every version from 0.1.0 up to
  // this build's, whose replays this build reproduces (results have not
  // changed since 0.1.0).
  std::vector<std::string> acceptedVersions;
  uint32_t maxTicks = DEFAULT_MAX_TICKS;
};

struct Verdict {
  bool verified;
  std::string reason;  // why not, when not
  uint32_t ticks;      // re-simulated, when verified
  double distance;     // meters, re-simulated, when verified
};

// Reads, checks and re-simulates a run, cheapest checks first. `board` is
// "daily" (with `day`, "YYYY-MM-DD") or "open"; `submittedMs` is when the
// server received it. `block` is the caller's own; so is `days`, which when
// given keeps the daily levels built for later runs of the same day.
// `copyOf`, when given, is asked after the cheap checks and before the
// re-simulation: a reason it returns ("a copy of run ID") rejects the run unplayed.
struct Replay;
using CopyCheck = std::function<std::string(const Replay&)>;
Verdict verify_run(const std::string& body, const std::string& board, const std::string& day, int64_t submittedMs,
                   const BoardPolicy& policy, const LevelSections& sections, GridBlock& block,
                   DailyLevels* days = nullptr, const CopyCheck& copyOf = nullptr);

bool version_accepted(const BoardPolicy& policy, const std::string& version);

struct Replay;
// Whether a replay that reads can be stored and ranked: its claimed distance a
// number (NaN has no place in a ranking, and SQLite stores it as NULL) and its
// version printable ASCII (PostgreSQL refuses text that is not UTF-8). The
// game never writes anything else. False with the reason otherwise.
bool storable_run(const Replay& replay, std::string& reason);

// 32 hex digits (128 random bits made by the game).
bool valid_player_key(const std::string& key);

// BLAKE2b-256 (libsodium's generic hash) of the bytes, in lower-case hex. A
// key has 128 random bits, so a fast hash keeps it safe; no password hash.
std::string hex_hash(const std::string& bytes);

// A run's id: made from its key's and body's hashes, so the same body sent
// again with the same key gets the same id on any server process.
std::string run_id_of(const std::string& keyHash, const std::string& bodyHash);

// Unix milliseconds of the first moment of "YYYY-MM-DD" (UTC); -1 when the
// text is no day.
int64_t day_start_ms(const std::string& day);

// Unix milliseconds as UTC text in a strftime format, e.g. "%Y-%m-%dT%H:%M:%SZ"
// (the API's), "%Y-%m-%d %H:%M:%S" (the admin's lists) or "%Y-%m-%d" (a day).
std::string utc_text(int64_t ms, const char* format);
