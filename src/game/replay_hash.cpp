/*
 * A small Hasher folds 32-bit words in FNV-1a fashion. run_state_hash feeds it the player, the
 * camera, the generator state and every ghost, walker and bullet, with floats taken by their raw
 * bits.
 */
#include "game/replay_hash.h"

#include <cstring>

namespace {

struct Hasher {
  uint64_t value = 14695981039346656037ull;  // FNV offset basis
  // XOR, then multiply, wrapping modulo 2^64.
  void word(uint32_t w) { value = (value ^ w) * 1099511628211ull; }
  void number(float f) {
    uint32_t bits;
    // memcpy takes the bits without breaking aliasing rules.
    memcpy(&bits, &f, sizeof bits);
    word(bits);
  }
  void point(Vec2 v) {
    number(v.x);
    number(v.y);
  }
};

}  // namespace

uint64_t run_state_hash(const World& world, const Rng& rng) {
  Hasher h;
  h.point(world.pos);
  h.point(world.vel);
  h.point(world.aim);
  h.word(world.dead ? 1 : 0);
  h.point(world.camera);
  h.word(rng.state);
  // Each length marks where its list ends, so items cannot shift between lists unnoticed.
  h.word(world.ghosts.len);
  for (const Ghost& g : world.ghosts) {
    h.point(g.pos);
    h.number(g.fireTimer);
  }
  h.word(world.walkers.len);
  for (const Walker& w : world.walkers) {
    h.point(w.home);
    h.point(w.pos);
    h.number(w.walkTime);
    h.number(w.attackTime);
    h.word(w.facingRight ? 1 : 0);
  }
  h.word(world.bullets.len);
  for (const Bullet& b : world.bullets) {
    h.point(b.pos);
    h.point(b.vel);
  }
  return h.value;
}
