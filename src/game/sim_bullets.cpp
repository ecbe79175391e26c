// Bullets in flight: motion, reach, ground, player hits and shield rebounds;
// and the shield's shape, shared with the frame composition.
#include <cmath>

#include "game/measures.h"
#include "game/shield.h"
#include "game/sim_steps.h"
#include "portable_math.h"

static const float cruiseSpeed = 16;     // units/s the bullets relax toward
static const float excessDecay = 0.4f;   // share of the excess speed left after one game second
// log2(double(excessDecay)), for excessDecay^h = 2^(h * log2 excessDecay).
static const double log2ExcessDecay = -1.321928073389531;
static const float reach = 160;          // units from the camera; twice the canvas width
static const float nudgeFactor = 0.05f;  // share of the bullet's velocity a player hit passes on
static const float bulletMass = 5;
static const float playerMass = 50;
static const float inverseMassSum = 0.22f;  // 1/5 + 1/50

Quad shield_quad(const World& world) {
  Vec2 n = normalize_or_zero(world.aim);
  Vec2 centre = world.pos + 2 * n;       // two units in front of the player
  Vec2 across = 2.5f * Vec2{n.y, -n.x};  // half of the 5-unit width
  Vec2 along = 0.25f * n;                // half of the 0.5-unit thickness
  return {{centre + across - along, centre + across + along, centre - across + along, centre - across - along}};
}

// Whether every corner of the other shape lies strictly on the outer side of
// the edge a -> b.
static bool edge_separates(Vec2 a, Vec2 b, const Vec2 (&other)[4]) {
  for (const Vec2& q : other)
    if (!((q.y - a.y) * (b.x - a.x) - (q.x - a.x) * (b.y - a.y) > 0)) return false;
  return true;
}

// Separating edges on two convex quadrilaterals; shapes that only touch
// overlap.
static bool bullet_hits_shield(Vec2 bulletPos, const Quad& quad) {
  float x = bulletPos.x, y = bulletPos.y;
  const Vec2 square[4] = {{x + 0.5f, y + 0.5f}, {x + 0.5f, y - 0.5f}, {x - 0.5f, y - 0.5f}, {x - 0.5f, y + 0.5f}};
  const Vec2 shield[4] = {quad.corner[2], quad.corner[1], quad.corner[0], quad.corner[3]};
  for (int i = 0; i < 4; i++)
    if (edge_separates(shield[i], shield[(i + 1) % 4], square)) return false;
  for (int i = 0; i < 4; i++)
    if (edge_separates(square[i], square[(i + 1) % 4], shield)) return false;
  return true;
}

// The shield's corners' bounds, for a quick test that a bullet's square is
// clear of it. The square's edges lie along the axes, so when every corner of
// the shield is beyond one of them (as the same float sums give that edge),
// that edge separates the shapes in bullet_hits_shield as well: the quick
// test says "clear" only where the full one says "no hit".
struct ShieldBounds {
  float minX, maxX, minY, maxY;
  bool finite;
};

static ShieldBounds shield_bounds(const Quad& quad) {
  ShieldBounds b = {quad.corner[0].x, quad.corner[0].x, quad.corner[0].y, quad.corner[0].y, true};
  for (const Vec2& c : quad.corner) {
    b.finite = b.finite && std::isfinite(c.x) && std::isfinite(c.y);
    b.minX = std::fmin(b.minX, c.x);
    b.maxX = std::fmax(b.maxX, c.x);
    b.minY = std::fmin(b.minY, c.y);
    b.maxY = std::fmax(b.maxY, c.y);
  }
  return b;
}

static bool square_clear_of_shield(Vec2 bulletPos, const ShieldBounds& shield) {
  float x = bulletPos.x, y = bulletPos.y;
  // Within a million units the square's sides are apart and every difference
  // below keeps its sign.
  if (!shield.finite || !(std::fabs(x) < 1e6f && std::fabs(y) < 1e6f)) return false;
  return shield.minX > x + 0.5f || shield.maxX < x - 0.5f || shield.minY > y + 0.5f || shield.maxY < y - 0.5f;
}

static bool bullet_hits_player(Vec2 bulletPos, Vec2 playerPos) {
  return bulletPos.y + 0.5f > playerPos.y - PLAYER_HALF_SIZE.y &&
         bulletPos.x + 0.5f > playerPos.x - PLAYER_HALF_SIZE.x &&
         playerPos.x + PLAYER_HALF_SIZE.x > bulletPos.x - 0.5f && playerPos.y + PLAYER_HALF_SIZE.y > bulletPos.y - 0.5f;
}

void bullet_step(World& world, float h, TickEvents& events) {
  List<Bullet>& bullets = world.bullets;
  // The game's own exp2, not powf: C libraries differ in powf's last bit for
  // some inputs, and a replay must end the same on every system.
  float decay = float(portable_exp2(double(h) * log2ExcessDecay));
  // The shield only moves with the aim and the player, which no bullet step
  // changes before it is used: every rebound below takes the aim as it is.
  Quad quad = shield_quad(world);
  ShieldBounds shieldBounds = shield_bounds(quad);
  uint32_t i = 0;
  while (i < bullets.len) {
    Bullet& b = bullets[i];
    float speed = length(b.vel);
    float relaxed = (speed - cruiseSpeed) * decay + cruiseSpeed;
    b.vel = speed == 0 ? Vec2{0, 0} : (b.vel / speed) * relaxed;
    b.pos += h * b.vel;

    bool removed = false;
    if (length(b.pos - world.camera) > reach) {
      removed = true;
    } else if (box_hits_ground(world.grid, b.pos.x - 0.5f, b.pos.y - 0.5f, 1, 1)) {
      removed = true;
    } else if (bullet_hits_player(b.pos, world.pos)) {
      // A hit on the body only nudges the player: part of the relative
      // velocity, plus a push away from the bullet.
      world.vel += nudgeFactor * (b.vel - world.vel);
      Vec2 away = normalize_or_zero(world.pos - b.pos);
      float push = std::fmax(dot(away, b.vel), 0.0f);
      world.vel += nudgeFactor * push * away;
      removed = true;
    } else if (!square_clear_of_shield(b.pos, shieldBounds) && bullet_hits_shield(b.pos, quad) &&
               dot(b.vel - world.vel, world.aim) < 0) {
      // Elastic collision along the shield normal, restitution 1.
      Vec2 n = normalize_or_zero(world.aim);
      float impulse = -2 * dot(b.vel - world.vel, n) / inverseMassSum;
      b.vel += n * (impulse / bulletMass);
      world.vel -= n * (impulse / playerMass);
      add_event(events, TickEventKind::AddShake, impulse * 0.01f);
      add_sound(events, Sound::HitShield, std::sqrt(impulse) * 0.051f);
    }
    // Swap-remove puts the last bullet here: visit this index again.
    if (removed)
      list_remove(bullets, i);
    else
      i++;
  }
}
