// Replays: the file format and its reader's refusals, recording a run frame by
// frame, the run's state hash, headless verification (golden replays, runs on
// several threads, a changed input found at its checkpoint).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/daily_level.h"
#include "replay/replay.h"
#include "game/replay_hash.h"
#include "replay/replay_verify.h"
#include "scripted_run.h"

namespace {

// A small complete replay: three frames, the last ending the run.
Replay small_replay() {
  Replay r = {};
  // Seed 0xDEADBEEF with the debug camera on, which the round-trip test reads back as true.
  start_replay(r, 0xDEADBEEF, true);
  TickInput a = {}, b = {}, c = {};
  a.mouseDx = -1;
  a.mouseDy = 64;  // the first value that needs two bytes
  a.toggleDebugCam = true;
  b.up = b.right = true;
  // Under the zigzag coding the format uses, these extremes map to the two largest 32-bit values,
  // the longest numbers a motion can take.
  b.mouseDx = INT32_MIN;
  b.mouseDy = INT32_MAX;
  c.left = c.down = true;
  // Frames are {tickCount, slow, fast, firstInput}, running 0 + 2 + 1 ticks: frame 1 takes a and b
  // from index 0, frame 2 takes c from index 2, so each of the three inputs is used once.
  r.frames = {{0, false, false, 0}, {2, true, false, 0}, {1, true, true, 2}};
  r.inputs = {a, b, c};
  r.ended = true;
  r.endHash = 0x0123456789ABCDEFull;
  // A negative, fractional distance checks that the float's sign and fraction survive the round
  // trip.
  r.endDistance = -12.75f;
  return r;
}

// TickInput is compared field by field, over the seven fields these tests set.
bool same_input(const TickInput& x, const TickInput& y) {
  return x.mouseDx == y.mouseDx && x.mouseDy == y.mouseDy && x.toggleDebugCam == y.toggleDebugCam && x.up == y.up &&
         x.left == y.left && x.down == y.down && x.right == y.right;
}

// Gives the decoder's reason on refusal and "accepted" otherwise, so a case that decodes when it
// should not fails its search for the reason.
std::string decode_reason(const std::string& bytes) {
  Replay r;
  std::string reason;
  bool ok = decode_replay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), r, reason);
  return ok ? "accepted" : reason;
}

// The checksum is the CRC-32 of every byte before the last four, stored in them low byte first;
// recomputing it lets a damaged field get past the checksum to the check aimed at that field.
void fix_checksum(std::string& bytes) {
  uint32_t crc = replay_crc32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 4);
  for (int i = 0; i < 4; i++) bytes[bytes.size() - 4 + i] = char(crc >> (8 * i));
}

// Writes v low byte first, the byte order of the header fields the cases change.
void put_u32_at(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) bytes[at + i] = char(v >> (8 * i));
}

}  // namespace

// --- The file format ---

TEST(ReplayFormat, WhatIsWrittenReadsBackTheSame) {
  Replay written = small_replay();
  written.checkpoints = {};  // three ticks: no checkpoint
  std::string bytes = encode_replay(written);
  Replay read;
  std::string reason;
  ASSERT_TRUE(decode_replay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), read, reason)) << reason;
  EXPECT_EQ(read.seed, written.seed);
  EXPECT_EQ(read.debugCam, true);
  EXPECT_EQ(read.gameVersion, GAME_VERSION);
  EXPECT_EQ(read.tickPeriod, TICK_PERIOD);
  EXPECT_TRUE(read.ended);
  EXPECT_EQ(read.endHash, written.endHash);
  EXPECT_EQ(read.endDistance, written.endDistance);
  ASSERT_EQ(read.frames.size(), written.frames.size());
  for (size_t f = 0; f < read.frames.size(); f++) {
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_EQ(read.frames[f].tickCount, written.frames[f].tickCount);
    EXPECT_EQ(read.frames[f].slow, written.frames[f].slow);
    EXPECT_EQ(read.frames[f].fast, written.frames[f].fast);
    EXPECT_EQ(read.frames[f].firstInput, written.frames[f].firstInput);
  }
  ASSERT_EQ(read.inputs.size(), written.inputs.size());
  for (size_t t = 0; t < read.inputs.size(); t++) EXPECT_TRUE(same_input(read.inputs[t], written.inputs[t])) << t;
  // The same replay always gives the same bytes.
  EXPECT_EQ(encode_replay(read), bytes);
}

TEST(ReplayFormat, AMinuteOfPlayIsWellUnder100kB) {
  // 3600 frames of 4 ticks, the mouse moving every frame by up to 200 pixels.
  Replay r = {};
  start_replay(r, 1, false);
  for (uint32_t f = 0; f < 3600; f++) {
    r.frames.push_back({4, false, false, uint32_t(r.inputs.size())});
    for (int t = 0; t < 4; t++) {
      TickInput in = {};
      // Only each frame's first tick moves the mouse, dx running from -200 to 199 and dy from -3
      // to 3; 3600 frames of 4 ticks make 14400 ticks.
      if (t == 0) in.mouseDx = int32_t(f % 400) - 200, in.mouseDy = int32_t(f % 7) - 3;
      r.inputs.push_back(in);
    }
  }
  // Room for the checkpoint hashes of 14400 ticks, (14400 - 1) / CHECKPOINT_TICKS of them; zeros
  // do, since only the size is measured.
  r.checkpoints.assign((r.inputs.size() - 1) / CHECKPOINT_TICKS, 0);
  r.ended = true;
  EXPECT_LT(encode_replay(r).size(), 100000u);
}

TEST(ReplayFormat, EachKindOfBadFileIsRefusedWithItsReason) {
  const std::string good = encode_replay(small_replay());
  const size_t body = REPLAY_HEADER_BYTES;  // no checkpoints: the frames follow the header
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    bool fixChecksum;
    const char* reason;
  };
  // Cases without fixChecksum must be refused before or at the checksum (magic word, length,
  // format version, the checksum itself). The others change a field behind a valid checksum, so
  // the decoder reaches that field's own check.
  const Case cases[] = {
      {"empty", [](std::string& b) { b.clear(); }, false, "not a replay"},
      {"a picture", [](std::string& b) { b = "GIF89a" + b.substr(6); }, false, "not a replay"},
      {"the magic word alone", [](std::string& b) { b.resize(8); }, false, "truncated"},
      {"half the header", [](std::string& b) { b.resize(40); }, false, "truncated"},
      {"the last byte missing", [](std::string& b) { b.pop_back(); }, false, "truncated"},
      {"a byte too many", [](std::string& b) { b.push_back(0); }, false, "corrupt"},
      {"another format version", [](std::string& b) { b[8] = 2; }, false,
       "format version 2, this game reads version 1"},
      {"a flipped bit", [&](std::string& b) { b[body + 1] ^= 4; }, false, "corrupt: checksum"},
      {"unknown flags", [](std::string& b) { b[10] = 6; }, true, "unknown flags"},
      {"text after the game version", [](std::string& b) { b[48 + 7] = 'i'; }, true, "zero-padded"},
      {"a game version without its end", [](std::string& b) { b.replace(48, 16, 16, 'v'); }, true, "zero-padded"},
      {"another tick period", [](std::string& b) { b[12] ^= 1; }, true, "ticks of"},
      {"too many ticks in a frame", [&](std::string& b) { b[body] = 51; }, true, "runs 51 ticks, at most 50"},
      {"unknown input bits", [&](std::string& b) { b[body + 2] = char(0x80); }, true, "unknown input bits"},
      {"fewer ticks announced", [](std::string& b) { put_u32_at(b, 24, 2); }, true, "more than the 2 ticks"},
      {"more ticks announced", [](std::string& b) { put_u32_at(b, 24, 4); }, true,
       "hold 3 ticks, the header announces 4"},
      {"no tick at all", [](std::string& b) { put_u32_at(b, 24, 0); }, true, "no tick recorded"},
      {"more frames announced", [](std::string& b) { put_u32_at(b, 20, 9); }, true, "the frames end at frame"},
      {"a checkpoint too many", [](std::string& b) { put_u32_at(b, 40, 1); }, false, "truncated"},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    if (c.fixChecksum) fix_checksum(bytes);
    // decode_reason runs a second time only to print what came back.
    EXPECT_NE(decode_reason(bytes).find(c.reason), std::string::npos)
        << c.name << ": got \"" << decode_reason(bytes) << "\", want \"" << c.reason << "\"";
  }
}

TEST(ReplayFormat, OverlongOrZeroMouseMotionIsCorrupt) {
  // The writer never stores a zero motion or pads a number with empty bytes;
  // a reader that took them would accept files no game wrote.
  Replay r = small_replay();
  r.frames = {{1, false, false, 0}};
  r.inputs = {TickInput{}};
  r.inputs[0].mouseDx = 1;  // zigzag 2: one byte
  const std::string good = encode_replay(r);
  // With one frame of one tick, the motion byte sits two bytes into the body. The assertion holds
  // that layout, so a format change fails here instead of damaging some other byte.
  const size_t motion = REPLAY_HEADER_BYTES + 2;
  ASSERT_EQ(uint8_t(good[motion]), 2);
  // 0x82 0x00 is 2 with an empty high group, FF FF FF FF 7F carries 35 bits, and a lone 0x82
  // announces a byte that is not there.
  struct Case {
    const char* name;
    std::string motionBytes;
  } cases[] = {
      {"zero", std::string(1, '\0')},
      {"padded with an empty byte", std::string("\x82\x00", 2)},
      {"more than 32 bits", std::string("\xFF\xFF\xFF\xFF\x7F", 5)},
      {"cut off by the end", std::string("\x82", 1)},
  };
  for (const auto& c : cases) {
    // Puts the case's bytes in place of the single motion byte, then sets the body length to the
    // two bytes before it plus the new motion, so only the motion's encoding is wrong.
    std::string bytes = good.substr(0, motion) + c.motionBytes + good.substr(motion + 1);
    put_u32_at(bytes, 44, uint32_t(2 + c.motionBytes.size()));  // body length
    fix_checksum(bytes);
    EXPECT_NE(decode_reason(bytes).find("corrupt"), std::string::npos) << c.name << ": " << decode_reason(bytes);
  }
}

TEST(ReplayFile, AFileThatCannotBeReadNamesItself) {
  Replay r;
  std::string reason;
  EXPECT_FALSE(read_replay_file("/nonexistent/run.replay", r, reason));
  // The reason starts with the path, so it shows which file failed.
  EXPECT_EQ(reason.rfind("/nonexistent/run.replay: cannot open", 0), 0u) << reason;
  // A folder: Linux opens it and fails the read, Windows fails the open.
  EXPECT_FALSE(read_replay_file("/tmp", r, reason));
  EXPECT_EQ(reason.rfind("/tmp: cannot ", 0), 0u) << reason;
}

// --- Recording ---

TEST(ReplayRecording, KeepsTheEndFrameUpToItsEndAndNothingAfter) {
  Replay r = {};
  start_replay(r, 7, false);
  FrameTicks ticks = {};
  ticks.count = 4;
  // Each of the four ticks gets its own motion, 1 to 4, so the inputs that are kept can be told
  // apart.
  for (int i = 0; i < 4; i++) ticks.inputs[i].mouseDx = i + 1;
  FrameStep running = {};
  running.ticksRun = 4;
  add_replay_frame(r, ticks, running);
  FrameStep ending = {};
  ending.ticksRun = 2;  // the run ended in the frame's second tick
  ending.ended = true;
  ending.endHash = 99;
  ending.endDistance = 3.5f;
  add_replay_frame(r, ticks, ending);
  add_replay_frame(r, ticks, running);  // the game-over screen goes on: not part of the run
  ASSERT_EQ(r.frames.size(), 2u);
  EXPECT_EQ(r.frames[1].tickCount, 2);
  // Only the first two of the ending frame's inputs are kept: 4 + 2 = 6 inputs, the last being
  // ticks.inputs[1] with motion 2.
  ASSERT_EQ(r.inputs.size(), 6u);
  EXPECT_EQ(r.inputs[5].mouseDx, 2);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.endHash, 99u);
  // replay_frame_ticks rebuilds frame 1's ticks from the stored inputs, its count cut to 2.
  FrameTicks back = replay_frame_ticks(r, 1);
  EXPECT_EQ(back.count, 2);
  EXPECT_EQ(back.inputs[1].mouseDx, 2);
}

// --- The run's state hash ---

TEST(RunStateHash, EveryPartOfTheRunsStateCounts) {
  World base = {};
  base.pos = {80, 60};
  base.vel = {1, 2};
  base.aim = {0, 1};
  base.camera = {80, 70};
  list_add(base.ghosts, Ghost{{10, 20}, 0.5f});
  list_add(base.walkers, Walker{{30, 40}, {31, 40}, 0.1f, 0, true});
  list_add(base.bullets, Bullet{{5, 6}, {7, 8}});
  const Rng rng = {42};
  const uint64_t reference = run_state_hash(base, rng);
  // "minus zero" leaves vel.x as it was and sets aim.x to -0.0f, equal to 0 as a float but with
  // another sign bit, so the hash must go by bits. The swapped-lists case moves a ghost's numbers
  // into a bullet, so the hash must also tell which list holds them.
  struct Case {
    const char* name;
    std::function<void(World&, Rng&)> change;
  } cases[] = {
      {"pos.x", [](World& w, Rng&) { w.pos.x = 80.00001f; }},
      {"vel.y", [](World& w, Rng&) { w.vel.y = -2; }},
      {"aim",
       [](World& w, Rng&) {
         w.aim = {0, -1};
       }},
      {"dead", [](World& w, Rng&) { w.dead = true; }},
      {"camera.y", [](World& w, Rng&) { w.camera.y = 71; }},
      {"generator", [](World&, Rng& r) { r.state = 43; }},
      {"ghost timer", [](World& w, Rng&) { w.ghosts[0].fireTimer = 0.25f; }},
      {"walker facing", [](World& w, Rng&) { w.walkers[0].facingRight = false; }},
      {"walker attack", [](World& w, Rng&) { w.walkers[0].attackTime = 0.3f; }},
      {"bullet vel", [](World& w, Rng&) { w.bullets[0].vel.x = -7; }},
      {"minus zero", [](World& w, Rng&) { w.vel.x = 1, w.aim.x = -0.0f; }},
      {"another bullet", [](World& w, Rng&) { list_add(w.bullets, Bullet{}); }},
      {"ghost and bullet swapped lists",
       [](World& w, Rng&) {
         list_remove(w.ghosts, 0);
         list_add(w.bullets, Bullet{{10, 20}, {0.5f, 0}});
       }},
  };
  for (const Case& c : cases) {
    // A copied World still shares its lists with base, so each case rebuilds them in storage of
    // its own and frees it afterwards, keeping every change away from base.
    World w = base;
    w.ghosts = {}, w.walkers = {}, w.bullets = {};
    for (const Ghost& g : base.ghosts) list_add(w.ghosts, g);
    for (const Walker& k : base.walkers) list_add(w.walkers, k);
    for (const Bullet& b : base.bullets) list_add(w.bullets, b);
    Rng r = rng;
    c.change(w, r);
    EXPECT_NE(run_state_hash(w, r), reference) << c.name;
    list_free(w.ghosts), list_free(w.walkers), list_free(w.bullets);
  }
  EXPECT_EQ(run_state_hash(base, rng), reference);  // and nothing else does
  list_free(base.ghosts), list_free(base.walkers), list_free(base.bullets);
}

// --- Headless verification ---

namespace {

struct GoldenLine {
  std::string name;
  uint32_t ticks;
  float distance;
  uint64_t hash;
};

// Skips blank lines and the '#' header that make_golden_replays writes. Each other line holds
// name, ticks, distance and a hex hash; a missing file gives no lines, which the count check then
// catches.
std::vector<GoldenLine> golden_lines() {
  std::ifstream in(std::string(GOLDEN_REPLAYS) + "/expected.txt");
  std::vector<GoldenLine> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    GoldenLine g;
    std::string hash;
    fields >> g.name >> g.ticks >> g.distance >> hash;
    g.hash = std::stoull(hash, nullptr, 16);
    lines.push_back(g);
  }
  return lines;
}

Replay read_golden(const std::string& name) {
  Replay r;
  std::string reason;
  std::string path = std::string(GOLDEN_REPLAYS) + "/" + name + ".replay";
  // A failed read is recorded and the unread replay is returned, so the test goes on and fails on
  // its results.
  EXPECT_TRUE(read_replay_file(path.c_str(), r, reason)) << reason;
  return r;
}

}  // namespace

// A change that alters the simulation's results fails here; if it is meant to,
// re-record them: cmake --build build --target golden_replays
TEST(GoldenReplays, ReproduceTheirRecordedEnds) {
  std::vector<GoldenLine> lines = golden_lines();
  // One line for each golden: ground, walkers, speeds and daily.
  ASSERT_EQ(lines.size(), 4u) << "tests/replays/expected.txt";
  for (const GoldenLine& g : lines) {
    SCOPED_TRACE(g.name);
    Replay r = read_golden(g.name);
    TestLevel level;
    // The inputs are re-run on the test level's sections, with level.block as the grid block.
    ReplayCheck check = simulate_replay(r, level.sections, level.block);
    EXPECT_TRUE(check.reproduced) << describe_check(r, check);
    EXPECT_EQ(check.ticks, g.ticks);
    // Exact equality, since a deterministic re-run must give the very float that was recorded.
    EXPECT_EQ(check.distance, g.distance);
    EXPECT_EQ(check.hash, g.hash) << std::hex << check.hash << " want " << g.hash;
    EXPECT_EQ(describe_check(r, check).rfind("replay ok: " + std::to_string(g.ticks) + " ticks", 0), 0u);
  }
}

// A real run of over a minute (tests/replays/minute.replay, recorded by
// make_minute_replay), the verification benchmark's too: it reproduces with
// the hash it recorded.
TEST(MinuteOfPlay, ReproducesWithItsRecordedHash) {
  Replay r = read_golden("minute");
  ASSERT_TRUE(r.ended);
  // At 250 ticks a second, 15000 ticks make a minute.
  EXPECT_GE(r.inputs.size(), 15000u);
  TestLevel level;
  ReplayCheck check = simulate_replay(r, level.sections, level.block);
  EXPECT_TRUE(check.reproduced) << describe_check(r, check);
  EXPECT_EQ(check.ticks, r.inputs.size());
  EXPECT_EQ(check.hash, r.endHash);
  // Every checkpoint agreed, so the last good tick is that of the last checkpoint: their count
  // times CHECKPOINT_TICKS.
  EXPECT_EQ(check.lastGoodTick, int64_t(r.checkpoints.size()) * CHECKPOINT_TICKS);
}

// The same minute stepped with the level's enemy index and without it (every
// enemy visited each tick) passes the same states at every checkpoint.
TEST(MinuteOfPlay, TheEnemyIndexChangesNoCheckpoint) {
  Replay r = read_golden("minute");
  TestLevel level;
  // Both generators start from the seed, but only rngs[0] is drawn from by the build.
  Rng rngs[2] = {{r.seed}, {r.seed}};
  World indexed = level.build(rngs[0]);
  World plain = indexed;  // the same lists, stepped in turn below: copy them
  // The plain world gets ghost and walker lists of its own and no enemy index; its bullet list
  // starts empty.
  plain.ghosts = {}, plain.walkers = {}, plain.bullets = {}, plain.enemyIndex = {};
  for (const Ghost& g : indexed.ghosts) list_add(plain.ghosts, g);
  for (const Walker& w : indexed.walkers) list_add(plain.walkers, w);
  // Copying after the build gives the plain world's generator the same post-build state as the
  // indexed one's.
  rngs[1] = rngs[0];
  ASSERT_TRUE(enemy_index_fits(indexed));
  // Without an index the plain world visits every enemy each tick, which is the path compared
  // here.
  ASSERT_FALSE(enemy_index_fits(plain));
  World* worlds[2] = {&indexed, &plain};
  bool debugCam[2] = {r.debugCam, r.debugCam};
  int64_t runTicks[2] = {0, 0};
  TickEvents events = {};
  size_t checkpoints = 0;
  for (size_t f = 0; f < r.frames.size(); f++) {
    uint64_t hashes[2] = {};
    bool ended[2] = {};
    for (int k = 0; k < 2; k++) {
      // Both worlds share one event list, emptied before each step.
      events.len = 0;
      FrameStep step = step_frame_headless(*worlds[k], rngs[k], debugCam[k], replay_frame_ticks(r, f), runTicks[k], events);
      runTicks[k] += step.ticksRun;
      // A frame with neither a checkpoint nor an end compares 0 with 0; otherwise both worlds must
      // give the same checkpoint or end hash.
      hashes[k] = step.checkpoint ? step.checkpointHash : step.ended ? step.endHash : 0;
      ended[k] = step.ended;
      // Counted for the indexed world only, so each checkpoint counts once.
      checkpoints += k == 0 && step.checkpoint;
    }
    ASSERT_EQ(hashes[0], hashes[1]) << "frame " << f;
    ASSERT_EQ(ended[0], ended[1]) << "frame " << f;
    if (ended[0]) break;
  }
  // Every checkpoint in the recording was reached and compared.
  EXPECT_EQ(checkpoints, r.checkpoints.size());
  list_free(events);
  release_world(plain);
  release_world(indexed);
}

// The level of the day is recorded from the day's state alone, so it verifies
// the same wherever the day's state is computed the same.
TEST(GoldenReplays, TheDailyOneIsOnTheDaysLevel) {
  Replay r = read_golden("daily");
  Day day;
  ASSERT_TRUE(parse_day("2026-12-17", day));
  EXPECT_EQ(r.seed, daily_state(day));
  EXPECT_FALSE(r.debugCam);
}

TEST(GoldenReplays, CoverSlowAndFastMotion) {
  Replay r = read_golden("speeds");
  bool slow = false, fast = false, both = false;
  for (const ReplayFrame& f : r.frames) {
    // Frames that run no tick are skipped, since their keys change nothing in the run.
    if (!f.tickCount) continue;
    slow = slow || (f.slow && !f.fast);
    fast = fast || (f.fast && !f.slow);
    both = both || (f.slow && f.fast);
  }
  // Slow alone, fast alone and both together must each appear in a frame that runs ticks.
  EXPECT_TRUE(slow && fast && both);
}

TEST(ReplayVerification, AChangedInputIsFoundAtItsCheckpoint) {
  Replay r = read_golden("walkers");
  // The nudge at tick 600 falls between the second and third checkpoints, so at least three must
  // exist.
  ASSERT_GE(r.checkpoints.size(), 3u);
  // Nudge the aim in tick 600: the states agree at tick 500 and differ from 750 on.
  r.inputs[600].mouseDx += 40;
  TestLevel level;
  ReplayCheck check = simulate_replay(r, level.sections, level.block);
  EXPECT_FALSE(check.reproduced);
  // A divergence shows only at a checkpoint, so the first bad tick reported is 750, not 600.
  EXPECT_EQ(check.firstBadTick, 750);
  EXPECT_EQ(check.lastGoodTick, 500);
  std::string line = describe_check(r, check);
  EXPECT_EQ(line.rfind("replay diverged: the state first differed at tick 750 (it agreed at tick 500)", 0), 0u) << line;
}

TEST(ReplayVerification, AScriptedRunVerifiesThroughItsFileAndOnSeveralThreadsAtOnce) {
  // Record headless, write the bytes, read them back, re-simulate: the same end.
  ScriptedRun live = run_script(
      5, false,
      [](int32_t frame, const World&) {
        // Slow motion in 10 of every 50 frames, dx cycling 0, 1, 2 and dy -1, for at most 2500
        // ticks.
        return ScriptFrame{frame % 50 < 10, false, frame % 3, -1};
      },
      2500);
  // The run must end within those 2500 ticks, or there is no end hash to compare.
  ASSERT_TRUE(live.replay.ended);
  std::string bytes = encode_replay(live.replay);
  Replay loaded;
  std::string reason;
  ASSERT_TRUE(decode_replay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), loaded, reason)) << reason;
  // Two threads and this one at the same time, sharing the sections: each
  // check has its own generator and grid block.
  TestLevel level;
  // Each check writes only its own block and result slot; all three share the sections.
  GridBlock blocks[3];
  ReplayCheck checks[3];
  std::thread a([&] { checks[0] = simulate_replay(loaded, level.sections, blocks[0]); });
  std::thread b([&] { checks[1] = simulate_replay(loaded, level.sections, blocks[1]); });
  checks[2] = simulate_replay(loaded, level.sections, blocks[2]);
  a.join();
  b.join();
  // Released only after both threads have joined, when no check can still be using a block.
  for (GridBlock& block : blocks) release_grid_block(block);
  for (const ReplayCheck& check : checks) {
    EXPECT_TRUE(check.reproduced) << describe_check(loaded, check);
    EXPECT_EQ(check.hash, live.replay.endHash);
    // The distance must match to the bit, not merely come close.
    EXPECT_EQ(check.distance, live.replay.endDistance);
  }
}
