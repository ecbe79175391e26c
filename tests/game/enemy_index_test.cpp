// The enemy index: on hand-made worlds the tick that visits only the indexed
// enemies within reach leaves the same state after every tick as the plain
// loop over every enemy, kept here as the reference. The cases put enemies
// exactly at the skip distances and the ranges, at the edges of the indexed
// runs, walkers that walk out of their run's range, and attack poses that
// decay while the player is far.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/ghost_fire.h"
#include "game/replay_hash.h"
#include "game/sim_steps.h"

namespace {

const float tick = 0.004f;

// --- The reference: every enemy visited, every tick, in list order ---

void reference_ghost_step(World& world, Rng& rng, float h) {
  const Vec2 player = world.pos;
  for (Ghost& g : world.ghosts) {
    Vec2 delta = g.pos - player;
    if (dot(delta, delta) > 10001) continue;
    float d = length(delta);
    if (d > GHOST_RANGE) continue;
    g.fireTimer -= h / ghost_reload_slowness(d);
    if (g.fireTimer < 0) {
      g.fireTimer = GHOST_RELOAD_MAX - GHOST_RELOAD_SPREAD * random_unit(rng);
      Vec2 dir = normalize_or_zero(player - g.pos);
      list_add(world.bullets, Bullet{g.pos + GHOST_MUZZLE_OFFSET * dir, GHOST_BULLET_SPEED * dir});
    }
  }
}

void reference_walker_step(World& world, Rng& rng, float h, TickEvents& events) {
  float step = 10 * h;
  const Vec2 player = world.pos;
  for (Walker& w : world.walkers) {
    Vec2 delta = player - w.pos;
    if (dot(delta, delta) > 700) {
      w.attackTime = std::fmax(w.attackTime - h, 0.0f);
      continue;
    }
    float d = length(delta);
    if (!world.dead && w.attackTime == 0 && d < 5) {
      Vec2 n = normalize_or_zero(world.aim);
      world.vel.y = 0;
      world.vel.x -= 20 * n.x;
      world.vel.y = -20 * n.y;
      w.walkTime = 0;
      w.attackTime = 0.3f;
      add_event(events, TickEventKind::AddShake, 3);
      add_sound(events, (random_step(rng) & 1) ? Sound::WalkerHit2 : Sound::WalkerHit1, 0.5f);
    }
    w.attackTime = std::fmax(w.attackTime - h, 0.0f);
    if (w.attackTime != 0 || !(d < 25)) continue;
    if (w.pos.x > w.home.x - 12 && w.pos.x - 0.1f > player.x) {
      w.pos.x -= step;
      w.walkTime += h;
      w.facingRight = false;
    } else if (w.pos.x < w.home.x + 12 && player.x > w.pos.x + 0.1f) {
      w.pos.x += step;
      w.walkTime += h;
      w.facingRight = true;
    } else {
      w.walkTime = 0;
    }
  }
}

// --- The cases ---

struct EnemyRun {
  std::vector<Ghost> ghosts;
  std::vector<Walker> walkers;
};

struct Case {
  std::string name;
  std::vector<EnemyRun> runs;  // the indexed runs, in list order
  // Where the player is at each tick (teleported there: the steps under test
  // do not move it); the tick length; how many ticks.
  std::function<Vec2(int32_t)> player;
  std::function<float(int32_t)> length;
  int32_t ticks;
};

Walker walker_at(float x, float y) { return Walker{{x, y}, {x, y}, 0, 0, false}; }
Ghost ghost_at(float x, float y, float timer = 0.05f) { return Ghost{{x, y}, timer}; }
float fixed_tick(int32_t) { return tick; }
std::vector<Case> cases() {
  std::vector<Case> all;
  const float walkerSkip = std::sqrt(700.0f);
  const float ghostSkip = std::sqrt(10001.0f);

  // Ghosts at the skip distance (100^2 + 1^2 = 10001 exactly), at the range
  // (100) and a float step either side of both, each its own run, left and
  // right; the player stands still, then creeps away.
  {
    Case c{"ghosts at the skip distance and the range", {}, {}, fixed_tick, 1500};
    float px = 1000;
    for (float dx : {100.0f, ghostSkip, 101.99f, 102.0f, 102.01f})
      for (float x : {px + dx, px - dx})
        for (float at : {x, std::nextafter(x, 0.0f), std::nextafter(x, 3000.0f)})
          for (float dy : {0.0f, 1.0f, std::nextafter(1.0f, 2.0f)}) c.runs.push_back(EnemyRun{{ghost_at(at, 60 + dy)}, {}});
    c.player = [px](int32_t t) { return Vec2{t < 500 ? px : px + float(t - 500) * 0.001f, 60}; };
    all.push_back(c);
  }
  // Walkers at the skip distance, the notice range and the strike reach and
  // a float step either side, left and right, each run a single walker whose
  // range is its own position: the index's window edge is exactly there. The
  // player stands, then walks off.
  {
    Case c{"walkers at the skip distance, notice range and strike reach", {}, {}, fixed_tick, 1200};
    float px = 500;
    for (float dx : {walkerSkip, 25.0f, 5.0f, 27.99f, 28.0f, 28.01f})
      for (float x : {px + dx, px - dx})
        for (float at : {x, std::nextafter(x, 0.0f), std::nextafter(x, 3000.0f)})
          c.runs.push_back(EnemyRun{{}, {walker_at(at, 60)}});
    c.player = [px](int32_t t) { return Vec2{t < 300 ? px : px + float(t - 300) * 0.05f, 60}; };
    all.push_back(c);
  }
  // A walker follows the player out of its run's range (home +12 units),
  // then the player steps back to just within the skip distance of where it
  // now stands, far outside the range the walker was indexed at.
  {
    Case c{"a walker walks out of its run's range", {}, {}, fixed_tick, 1500};
    c.runs.push_back(EnemyRun{{}, {walker_at(100, 60)}});
    c.runs.push_back(EnemyRun{{ghost_at(160, 40)}, {walker_at(300, 60)}});
    c.player = [](int32_t t) {
      if (t < 600) return Vec2{120, 60};  // in notice range: it walks to home + 12
      if (t < 900) return Vec2{500, 60};  // gone: it stands
      return Vec2{112.0f + 24.0f + 14.0f * float(t - 900) / 600.0f, 60};  // from 24 to 38 units off
    };
    all.push_back(c);
  }
  // Struck, the player leaves at once: the walker's attack pose decays far
  // away; the player comes back while it still decays, and again after.
  {
    Case c{"attack poses decaying out of range", {}, {}, fixed_tick, 600};
    c.runs.push_back(EnemyRun{{ghost_at(40, 20)}, {walker_at(60, 60), walker_at(62, 60)}});
    c.runs.push_back(EnemyRun{{}, {}});
    c.runs.push_back(EnemyRun{{}, {walker_at(400, 60), Walker{{900, 60}, {900, 60}, 0, 0.25f, true}}});
    c.player = [](int32_t t) {
      if (t % 200 < 3) return Vec2{61, 61};   // struck
      if (t % 200 < 40) return Vec2{600, 61};  // far while the pose decays
      if (t % 200 < 50) return Vec2{70, 61};   // back within reach
      return Vec2{400, 61};
    };
    all.push_back(c);
  }
  // Attack poses of -0 and of a number far away: they change the first time
  // they decay and the index must not miss that.
  {
    Case c{"odd attack poses far away", {}, {}, fixed_tick, 100};
    c.runs.push_back(EnemyRun{{}, {Walker{{50, 60}, {50, 60}, 0, -0.0f, false}, Walker{{52, 60}, {52, 60}, 0, 1e-30f, false},
                              Walker{{54, 60}, {54, 60}, 0, 0.0f, false}}});
    c.player = [](int32_t t) { return Vec2{t < 50 ? 1000.0f : 53.0f, 60}; };
    all.push_back(c);
  }
  // The player's position is not a number for a while, and the tick length
  // is zero or negative for a few ticks: the tick falls back on every enemy.
  {
    Case c{"a player that is not a number, odd tick lengths", {}, {}, fixed_tick, 400};
    c.runs.push_back(EnemyRun{{ghost_at(90, 60)}, {walker_at(95, 60)}});
    c.runs.push_back(EnemyRun{{ghost_at(300, 60)}, {walker_at(305, 60), walker_at(320, 60)}});
    c.player = [](int32_t t) {
      if (t >= 100 && t < 110) return Vec2{NAN, 60};
      if (t >= 110 && t < 115) return Vec2{INFINITY, 60};
      return Vec2{t < 200 ? 100.0f : 310.0f, 60};
    };
    c.length = [](int32_t t) { return t >= 250 && t < 253 ? (t == 251 ? -tick : 0.0f) : tick; };
    all.push_back(c);
  }
  // A level in miniature: 60 runs of 30 units each, ghosts and walkers strewn
  // row by row (not in x order) within each; runs with nothing of one kind;
  // the player sweeps across it up and down at the speeds of play, the tick
  // length changing as with slow and fast motion.
  {
    Case c{"a level in miniature swept across", {}, {}, nullptr, 6000};
    Rng place = {77};
    for (int32_t s = 0; s < 60; s++) {
      EnemyRun run;
      float left = float(s) * 30;
      int32_t ghosts = s % 7 == 3 ? 0 : int32_t(random_step(place) % 5);
      int32_t walkers = s % 5 == 2 ? 0 : int32_t(random_step(place) % 4);
      for (int32_t row = 0; row < ghosts; row++)
        run.ghosts.push_back(ghost_at(left + 30 * random_unit(place), 10 + 12 * float(row), random_unit(place)));
      for (int32_t row = 0; row < walkers; row++) run.walkers.push_back(walker_at(left + 30 * random_unit(place), 60));
      c.runs.push_back(run);
    }
    c.player = [](int32_t t) {
      float x = t < 3000 ? 1.0f + 0.6f * float(t) : 1801.0f - 0.6f * float(t - 3000);
      return Vec2{x, 60 + 10 * std::sin(float(t) * 0.01f)};
    };
    c.length = [](int32_t t) { return (t / 500) % 3 == 1 ? 0.001f : (t / 500) % 3 == 2 ? 0.016f : tick; };
    all.push_back(c);
  }
  return all;
}

struct Side {
  World world = {};
  Rng rng = {4242};
  TickEvents events = {};
  ~Side() {
    list_free(events);
    free(world.grid.cells);
    release_world(world);
  }
};

void lay_out(Side& side, const Case& c, bool indexed) {
  World& w = side.world;
  w.grid.width = 1200;  // 2400 units, no ground: bullets fly until out of reach
  w.grid.height = 50;
  size_t values = size_t(w.grid.width) * w.grid.height * 3;
  w.grid.cells = static_cast<int32_t*>(malloc(sizeof(int32_t) * values));
  for (size_t i = 0; i < values; i++) w.grid.cells[i] = -1;
  w.aim = {0.6f, 0.8f};
  std::vector<uint32_t> ghostEnds, walkerEnds;
  for (const EnemyRun& run : c.runs) {
    for (const Ghost& g : run.ghosts) list_add(w.ghosts, g);
    for (const Walker& wk : run.walkers) list_add(w.walkers, wk);
    ghostEnds.push_back(w.ghosts.len);
    walkerEnds.push_back(w.walkers.len);
  }
  if (indexed) index_enemies(w, ghostEnds.data(), walkerEnds.data(), uint32_t(ghostEnds.size()));
}

std::string events_text(const TickEvents& events) {
  std::string text;
  for (const TickEvent& e : events) {
    uint32_t bits;
    memcpy(&bits, &e.value, sizeof bits);
    text += std::to_string(int(e.kind)) + ":" + std::to_string(int(e.sound)) + ":" + std::to_string(bits) + " ";
  }
  return text;
}

TEST(EnemyIndex, TheTickLeavesTheStateThePlainLoopDoesAfterEveryTick) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Side indexed, plain;
    lay_out(indexed, c, true);
    lay_out(plain, c, false);
    ASSERT_TRUE(enemy_index_fits(indexed.world));
    int32_t strikes = 0, shots = 0;
    for (int32_t t = 0; t < c.ticks; t++) {
      float h = c.length ? c.length(t) : tick;
      for (Side* side : {&indexed, &plain}) {
        side->world.pos = side->world.camera = c.player(t);
        side->events.len = 0;
      }
      uint32_t bulletsBefore = plain.world.bullets.len;
      ghost_step(indexed.world, indexed.rng, h);
      reference_ghost_step(plain.world, plain.rng, h);
      if (plain.world.bullets.len > bulletsBefore) shots++;
      bullet_step(indexed.world, h, indexed.events);
      bullet_step(plain.world, h, plain.events);
      walker_step(indexed.world, indexed.rng, h, indexed.events);
      reference_walker_step(plain.world, plain.rng, h, plain.events);
      for (const TickEvent& e : plain.events) strikes += e.kind == TickEventKind::AddShake && e.value == 3;
      ASSERT_EQ(run_state_hash(indexed.world, indexed.rng), run_state_hash(plain.world, plain.rng)) << "tick " << t;
      ASSERT_EQ(events_text(indexed.events), events_text(plain.events)) << "tick " << t;
    }
    // Every case makes the enemies act at all: the comparison is not of idle worlds.
    EXPECT_GT(strikes + shots, 0);
  }
}

// A world whose enemies were stepped outside the index is indexed afresh
// before the next indexed tick; a world whose lists are no longer the
// indexed ones is stepped over every enemy.
TEST(EnemyIndex, FitsOnlyTheListsItIndexed) {
  Side side;
  Case c{"", {EnemyRun{{ghost_at(10, 10)}, {walker_at(20, 60)}}, EnemyRun{{ghost_at(200, 10)}, {}}}, nullptr, nullptr, 0};
  lay_out(side, c, true);
  EXPECT_TRUE(enemy_index_fits(side.world));
  side.world.walkers.len--;
  EXPECT_FALSE(enemy_index_fits(side.world));
  side.world.walkers.len++;
  EXPECT_TRUE(enemy_index_fits(side.world));
  World copy = {};
  copy.ghosts = side.world.ghosts;  // the same records in another list: not indexed
  copy.walkers = side.world.walkers;
  EXPECT_FALSE(enemy_index_fits(copy));
  // An enemy at a position that is not a number leaves the world unindexed.
  Side odd;
  Case bad{"", {EnemyRun{{ghost_at(NAN, 10)}, {}}}, nullptr, nullptr, 0};
  lay_out(odd, bad, true);
  EXPECT_FALSE(enemy_index_fits(odd.world));
}

}  // namespace
