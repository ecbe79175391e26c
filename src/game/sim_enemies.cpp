// Ghosts fire at the player, faster the closer it is; walkers pace near home,
// follow a player that comes near and hurl it off against its aim.
#include <cmath>

#include "game/ghost_fire.h"
#include "game/sim_steps.h"

static const float strikeReach = 5;      // units, centre to centre
static const float strikeSpeed = 20;     // units/s given against the aim
static const float attackPose = 0.3f;    // seconds
static const float noticeRange = 25;     // units
static const float patrolLimit = 12;     // units either side of home.x
static const float walkerSpeed = 10;     // units/s
static const float deadZone = 0.1f;      // units; closer than this in x it stands

// Every tick visits every enemy of the 200000-unit level; the squared
// distances below only skip the far ones early. Their thresholds lie above the
// ranges, so every decision near a range is still taken on the exact distance.
static const float ghostSkipSq = 10001;  // > 100^2
static const float walkerSkipSq = 700;   // > 25^2

void ghost_step(World& world, Rng& rng, float h) {
  for (Ghost& g : world.ghosts) {
    Vec2 delta = g.pos - world.pos;
    if (dot(delta, delta) > ghostSkipSq) continue;
    float d = length(delta);
    if (d > GHOST_RANGE) continue;
    g.fireTimer -= h / ghost_reload_slowness(d);
    if (g.fireTimer < 0) {
      g.fireTimer = GHOST_RELOAD_MAX - GHOST_RELOAD_SPREAD * random_unit(rng);
      Vec2 dir = normalize_or_zero(world.pos - g.pos);
      list_add(world.bullets, Bullet{g.pos + GHOST_MUZZLE_OFFSET * dir, GHOST_BULLET_SPEED * dir});
    }
  }
}

void walker_step(World& world, Rng& rng, float h, TickEvents& events) {
  float step = walkerSpeed * h;
  for (Walker& w : world.walkers) {
    Vec2 delta = world.pos - w.pos;
    if (dot(delta, delta) > walkerSkipSq) {
      w.attackTime = std::fmax(w.attackTime - h, 0.0f);
      continue;
    }
    float d = length(delta);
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
    }
    w.attackTime = std::fmax(w.attackTime - h, 0.0f);
    if (w.attackTime != 0 || !(d < noticeRange)) continue;
    if (w.pos.x > w.home.x - patrolLimit && w.pos.x - deadZone > world.pos.x) {
      w.pos.x -= step;
      w.walkTime += h;
      w.facingRight = false;
    } else if (w.pos.x < w.home.x + patrolLimit && world.pos.x > w.pos.x + deadZone) {
      w.pos.x += step;
      w.walkTime += h;
      w.facingRight = true;
    } else {
      w.walkTime = 0;
    }
  }
}
