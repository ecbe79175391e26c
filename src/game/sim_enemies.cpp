// Ghosts fire at the player, faster the closer it is; walkers pace near home,
// follow a player that comes near and hurl it off against its aim.
#include <cmath>

#include "game/enemy_index.h"
#include "game/ghost_fire.h"
#include "game/sim_steps.h"

static const float strikeReach = 5;      // units, centre to centre
static const float strikeSpeed = 20;     // units/s given against the aim
static const float attackPose = 0.3f;    // seconds
static const float noticeRange = 25;     // units
static const float patrolLimit = 12;     // units either side of home.x
static const float walkerSpeed = 10;     // units/s
static const float deadZone = 0.1f;      // units; closer than this in x it stands

// The squared distances below skip the far enemies; their thresholds lie above
// the ranges, so every decision near a range is still taken on the exact
// distance.
static const float ghostSkipSq = 10001;  // > 100^2
static const float walkerSkipSq = 700;   // > 25^2
// How far in x the enemy index looks either side of the player: beyond the
// skip distances (100.005 and 26.46 units) by more than float rounding at the
// level's far end can blur, so every enemy it leaves out would have been
// skipped by the tests above.
static const float ghostReachX = 102;
static const float walkerReachX = 28;

// One ghost within the skip distance: counts down and fires. Kept out of the
// loops below so that they stay a few instructions a ghost (inlined, the
// compiler keeps each ghost's position in registers for the rare shot and
// pays for it on every ghost).
__attribute__((noinline)) static void ghost_near(World& world, Rng& rng, Ghost& g, Vec2 player, float h) {
  Vec2 delta = g.pos - player;
  float d = length(delta);
  if (d > GHOST_RANGE) return;
  g.fireTimer -= h / ghost_reload_slowness(d);
  if (g.fireTimer < 0) {
    g.fireTimer = GHOST_RELOAD_MAX - GHOST_RELOAD_SPREAD * random_unit(rng);
    Vec2 dir = normalize_or_zero(player - g.pos);
    list_add(world.bullets, Bullet{g.pos + GHOST_MUZZLE_OFFSET * dir, GHOST_BULLET_SPEED * dir});
  }
}

static inline void ghost_visit(World& world, Rng& rng, Ghost& g, Vec2 player, float h) {
  Vec2 delta = g.pos - player;
  if (dot(delta, delta) > ghostSkipSq) return;
  ghost_near(world, rng, g, player, h);
}

static bool finite_point(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The first span whose enemies (of the kind maxUpTo names) may lie at x >= lo:
// every span before it lies wholly left of lo.
static uint32_t first_span(const List<EnemySpan>& spans, float EnemySpan::*maxUpTo, float lo) {
  uint32_t begin = 0, end = spans.len;
  while (begin < end) {
    uint32_t mid = begin + (end - begin) / 2;
    if (spans.data[mid].*maxUpTo < lo)
      begin = mid + 1;
    else
      end = mid;
  }
  return begin;
}

void ghost_step(World& world, Rng& rng, float h) {
  const Vec2 player = world.pos;  // the player does not move during this step
  if (!enemy_index_fits(world) || !finite_point(player)) {
    for (Ghost& g : world.ghosts) ghost_visit(world, rng, g, player, h);
    return;
  }
  const List<EnemySpan>& spans = world.enemyIndex.spans;
  Ghost* ghosts = world.ghosts.data;
  float lo = player.x - ghostReachX, hi = player.x + ghostReachX;
  for (uint32_t s = first_span(spans, &EnemySpan::ghostMaxUpTo, lo); s < spans.len && spans.data[s].ghostMinFrom <= hi;
       s++) {
    const EnemySpan& span = spans.data[s];
    if (span.ghostMinX > hi || span.ghostMaxX < lo) continue;
    for (uint32_t i = span.ghostBegin; i < span.ghostEnd; i++) ghost_visit(world, rng, ghosts[i], player, h);
  }
}

// One walker's step; true when it struck the player.
static inline bool walker_visit(World& world, Rng& rng, Walker& w, Vec2 player, float step, float h,
                                TickEvents& events) {
  Vec2 delta = player - w.pos;
  if (dot(delta, delta) > walkerSkipSq) {
    w.attackTime = std::fmax(w.attackTime - h, 0.0f);
    return false;
  }
  float d = length(delta);
  bool struck = false;
  if (!world.dead && w.attackTime == 0 && d < strikeReach) {
    // Aiming down launches the player up; horizontal speed is kept.
    Vec2 n = normalize_or_zero(world.aim);
    world.vel.y = 0;
    world.vel.x -= strikeSpeed * n.x;
    world.vel.y = -strikeSpeed * n.y;
    w.walkTime = 0;
    w.attackTime = attackPose;
    add_event(events, TickEventKind::AddShake, 3);
    add_sound(events, (random_step(rng) & 1) ? Sound::WalkerHit2 : Sound::WalkerHit1, 0.5f);
    struck = true;
  }
  w.attackTime = std::fmax(w.attackTime - h, 0.0f);
  if (w.attackTime != 0 || !(d < noticeRange)) return struck;
  if (w.pos.x > w.home.x - patrolLimit && w.pos.x - deadZone > player.x) {
    w.pos.x -= step;
    w.walkTime += h;
    w.facingRight = false;
  } else if (w.pos.x < w.home.x + patrolLimit && player.x > w.pos.x + deadZone) {
    w.pos.x += step;
    w.walkTime += h;
    w.facingRight = true;
  } else {
    w.walkTime = 0;
  }
  return struck;
}

// Far from the player a walker only lets its attack pose decay, and only the
// decaying ones are visited; near it every walker of the spans within reach
// takes its whole step, in list order.
static void walker_step_indexed(World& world, Rng& rng, float h, TickEvents& events) {
  EnemyIndex& index = world.enemyIndex;
  float step = walkerSpeed * h;
  const Vec2 player = world.pos;
  Walker* walkers = world.walkers.data;
  index.pass++;
  float reach = walkerReachX + index.walkerDrift;
  float lo = player.x - reach, hi = player.x + reach;
  float drift = index.walkerDrift;
  for (uint32_t s = first_span(index.spans, &EnemySpan::walkerMaxUpTo, lo);
       s < index.spans.len && index.spans.data[s].walkerMinFrom <= hi; s++) {
    EnemySpan& span = index.spans.data[s];
    if (span.walkerMinX > hi || span.walkerMaxX < lo) continue;
    span.visitedPass = index.pass;
    for (uint32_t i = span.walkerBegin; i < span.walkerEnd; i++) {
      Walker& w = walkers[i];
      bool listed = !plus_zero(w.attackTime);
      if (walker_visit(world, rng, w, player, step, h, events) && !listed)
        list_add(index.decaying, DecayingWalker{i, s});
      // Those that walked out of the span's range widen the reach from the next tick on.
      if (w.pos.x < span.walkerMinX) drift = std::fmax(drift, span.walkerMinX - w.pos.x);
      if (w.pos.x > span.walkerMaxX) drift = std::fmax(drift, w.pos.x - span.walkerMaxX);
    }
  }
  index.walkerDrift = drift;
  uint32_t k = 0;
  while (k < index.decaying.len) {
    DecayingWalker e = index.decaying.data[k];
    Walker& w = walkers[e.walker];
    if (index.spans.data[e.span].visitedPass != index.pass) w.attackTime = std::fmax(w.attackTime - h, 0.0f);
    if (plus_zero(w.attackTime))
      list_remove(index.decaying, k);
    else
      k++;
  }
}

void walker_step(World& world, Rng& rng, float h, TickEvents& events) {
  EnemyIndex& index = world.enemyIndex;
  if (index.stale && enemy_index_fits(world)) refresh_enemy_index(world);
  // A tick length of zero or less would change far walkers that stand still.
  if (enemy_index_fits(world) && finite_point(world.pos) && h > 0 && std::isfinite(h)) {
    walker_step_indexed(world, rng, h, events);
    return;
  }
  float step = walkerSpeed * h;
  const Vec2 player = world.pos;  // as in ghost_step: the walkers move, the player does not
  for (Walker& w : world.walkers) walker_visit(world, rng, w, player, step, h, events);
  if (index.spans.len) index.stale = true;
}
