// The hand-over from the simulation and the composition to the app: the tick
// only asks (events), the app plays the sounds, applies the shake and prints
// the debug lines; the composition's cues; the record a run's end raises.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/tick_events_play.h"
#include "game/sim.h"
#include "host/sound_player.h"

namespace {

// One request to the sound player. The equality compares the volume exactly, so EXPECT_EQ can
// match whole lists of requests.
struct Heard {
  Sound sound;
  float volume;
  bool operator==(const Heard& o) const { return sound == o.sound && volume == o.volume; }
};
std::vector<Heard> heard;
// Records every request in the order it arrives.
void hear(Sound sound, float volume) { heard.push_back({sound, volume}); }

struct TickEventsPlay : testing::Test {
  void SetUp() override {
    heard.clear();
    // Each test starts with an empty list and the recorder installed. TearDown removes it so it
    // does not outlive the fixture.
    set_sound_player(hear);
  }
  void TearDown() override { set_sound_player(nullptr); }
};

}  // namespace

// Row 30 of a 10 by 50 grid is marked as ground with the player half a unit above it, so one tick
// of 0.004 ends the run. The tick must leave only four events behind, in order; it hears and
// prints nothing, and it toggles the flag itself.
TEST_F(TickEventsPlay, TheTickAsksAndTheAppPlays) {
  World world = {};
  std::vector<int32_t> cells(10 * 50 * 3, -1);
  world.grid = {cells.data(), 10, 50};
  // Each cell holds three ints. Column c of row 30 sits at (300 + c) * 3 + 2; for c = 0 that is
  // 902.
  for (int c = 0; c < 10; c++) cells[(30 * 10 + c) * 3 + 2] = 1;  // ground at y = 60
  world.pos = world.camera = world.origin = {10, 59.5f};
  Rng rng = {1};
  bool flag = false;
  TickInput input = {};
  input.toggleDebugCam = true;
  TickEvents events = {};
  testing::internal::CaptureStdout();
  run_tick(world, rng, flag, input, 0.004f, events);
  std::string printedByTick = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(world.dead);
  EXPECT_TRUE(heard.empty()) << "the tick played a sound itself";
  EXPECT_EQ(printedByTick, "");
  EXPECT_TRUE(flag);
  const TickEventKind want[] = {TickEventKind::PlaySound, TickEventKind::PlaySound, TickEventKind::SetShake,
                                TickEventKind::DebugCamToggled};
  ASSERT_EQ(events.len, 4u);
  // The kinds are compared as ints so a mismatch prints as a number.
  for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(int(events[i].kind), int(want[i])) << i;
  float shake = 7;
  testing::internal::CaptureStdout();
  play_tick_events(events, shake);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "debugCam = true\n");
  // SetShake replaces the starting 7 with 20 instead of adding to it.
  EXPECT_EQ(shake, 20.0f);
  EXPECT_EQ(heard, (std::vector<Heard>{{Sound::Gunshot, 2.0f}, {Sound::Lose, 1.0f}}));
  list_free(events);
}

TEST_F(TickEventsPlay, ShakeChangesApplyInTheOrderAskedWithAndWithoutTheApp) {
  struct Case {
    std::vector<TickEvent> events;
    float want;
  } cases[] = {
      {{{TickEventKind::SetShake, Sound::Music, 20}, {TickEventKind::AddShake, Sound::Music, 3}}, 23},
      {{{TickEventKind::AddShake, Sound::Music, 3}, {TickEventKind::SetShake, Sound::Music, 20}}, 20},
      {{{TickEventKind::AddShake, Sound::Music, 0.25f}, {TickEventKind::AddShake, Sound::Music, 3}}, 8.25f},
  };
  // From 5: set 20 then add 3 gives 23, add 3 then set 20 gives 20, and adding 0.25 and 3 gives
  // 8.25. Playing the events and the headless apply must reach the same value.
  for (const Case& c : cases) {
    TickEvents events = {};
    for (const TickEvent& e : c.events) list_add(events, e);
    float played = 5, headless = 5;
    play_tick_events(events, played);
    apply_tick_shake(events, headless);
    EXPECT_EQ(played, c.want);
    EXPECT_EQ(headless, c.want) << "a headless run ends with another shake than the window";
    list_free(events);
  }
  // None of the shake events may have played a sound.
  EXPECT_TRUE(heard.empty());
}

TEST_F(TickEventsPlay, FrameCuesPlayTheGunshotsThenTheMusic) {
  // A count of 2 with music gives two gunshots at volume 1, then the music at 0.15.
  play_frame_cues({2, true});
  EXPECT_EQ(heard, (std::vector<Heard>{{Sound::Gunshot, 1.0f}, {Sound::Gunshot, 1.0f}, {Sound::Music, 0.15f}}));
  heard.clear();
  play_frame_cues({});
  EXPECT_TRUE(heard.empty());
}

TEST(DebugFlags, ToggleAndSaySo) {
  bool flag = false;
  testing::internal::CaptureStdout();
  // Each toggle prints the flag's name and its new value.
  toggle_debug_flag("debugDraw", flag);
  EXPECT_TRUE(flag);
  toggle_debug_flag("debugDraw", flag);
  EXPECT_FALSE(flag);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "debugDraw = true\ndebugDraw = false\n");
}

TEST(RaiseRecord, KeepsTheLongestRun) {
  const struct {
    float before, distance, after;
  } cases[] = {
      {50, -10, 50},    // a run left of the start does not lower a positive record
      {NAN, -10, -10},  // a first run takes its distance, even a negative one
      {5, 20, 20},      // a better run raises it
      {30, 20, 30},     // a worse one keeps it
  };
  for (const auto& c : cases) {
    float record = c.before;
    raise_record(record, c.distance);
    EXPECT_EQ(record, c.after) << "record " << c.before << ", distance " << c.distance;
  }
}
