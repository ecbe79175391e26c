/*
 * Maintains the index that lets a tick skip far enemies. index_enemies cuts the lists into spans
 * and calls refresh_enemy_index, which fills each span's x ranges, the running bounds used to find
 * spans, and the decaying walkers. enemy_index_fits compares recorded list pointers and lengths,
 * and clear and copy keep allocated memory.
 */
#include "game/enemy_index.h"

#include <cmath>

#include "game/world.h"

void release_enemy_index(EnemyIndex& index) {
  list_free(index.spans);
  list_free(index.decaying);
  index = {};
}

void clear_enemy_index(EnemyIndex& index) {
  // Keeps the lists' memory aside while every other field is zeroed, then returns it emptied.
  List<EnemySpan> spans = index.spans;
  List<DecayingWalker> decaying = index.decaying;
  spans.len = 0;
  decaying.len = 0;
  index = {};
  index.spans = spans;
  index.decaying = decaying;
}

void copy_enemy_index(const World& from, World& to) {
  clear_enemy_index(to.enemyIndex);
  if (!enemy_index_fits(from)) return;
  List<EnemySpan> spans = to.enemyIndex.spans;
  List<DecayingWalker> decaying = to.enemyIndex.decaying;
  // The struct copy would share from's buffers, so to's own lists go back in and are filled by
  // value.
  to.enemyIndex = from.enemyIndex;
  to.enemyIndex.spans = spans;
  to.enemyIndex.decaying = decaying;
  list_copy(to.enemyIndex.spans, from.enemyIndex.spans);
  list_copy(to.enemyIndex.decaying, from.enemyIndex.decaying);
  // Points at to's lists so that enemy_index_fits holds for the copy.
  to.enemyIndex.ghostData = to.ghosts.data;
  to.enemyIndex.walkerData = to.walkers.data;
}

bool enemy_index_fits(const World& world) {
  const EnemyIndex& index = world.enemyIndex;
  return index.spans.len > 0 && index.ghostData == world.ghosts.data && index.ghostCount == world.ghosts.len &&
         index.walkerData == world.walkers.data && index.walkerCount == world.walkers.len;
}

void refresh_enemy_index(World& world) {
  EnemyIndex& index = world.enemyIndex;
  index.decaying.len = 0;
  list_reserve(index.decaying, 32);  // a few walkers at a time: the tick need not allocate
  bool finite = true;
  for (uint32_t s = 0; s < index.spans.len; s++) {
    EnemySpan& span = index.spans[s];
    // An empty run keeps +inf and -inf, which fmin and fmax pass over in the running values below.
    span.ghostMinX = span.walkerMinX = INFINITY;
    span.ghostMaxX = span.walkerMaxX = -INFINITY;
    for (uint32_t i = span.ghostBegin; i < span.ghostEnd; i++) {
      const Ghost& g = world.ghosts[i];
      finite = finite && std::isfinite(g.pos.x) && std::isfinite(g.pos.y);
      span.ghostMinX = std::fmin(span.ghostMinX, g.pos.x);
      span.ghostMaxX = std::fmax(span.ghostMaxX, g.pos.x);
    }
    for (uint32_t i = span.walkerBegin; i < span.walkerEnd; i++) {
      const Walker& w = world.walkers[i];
      finite = finite && std::isfinite(w.pos.x) && std::isfinite(w.pos.y);
      span.walkerMinX = std::fmin(span.walkerMinX, w.pos.x);
      span.walkerMaxX = std::fmax(span.walkerMaxX, w.pos.x);
      if (!plus_zero(w.attackTime)) list_add(index.decaying, DecayingWalker{i, s});
    }
  }
  // One non-finite position drops the whole index, leaving the world to be stepped without one.
  if (!finite) {
    release_enemy_index(index);
    return;
  }
  float ghostMax = -INFINITY, walkerMax = -INFINITY;
  // Running maximum from the front: span maxima 5, 3, 9 give 5, 5, 9, never decreasing, as the
  // search needs.
  for (EnemySpan& span : index.spans) {
    ghostMax = std::fmax(ghostMax, span.ghostMaxX);
    walkerMax = std::fmax(walkerMax, span.walkerMaxX);
    span.ghostMaxUpTo = ghostMax;
    span.walkerMaxUpTo = walkerMax;
  }
  float ghostMin = INFINITY, walkerMin = INFINITY;
  // s runs from len - 1 down to 0; minima taken from the back never decrease along the list
  // either.
  for (uint32_t s = index.spans.len; s-- > 0;) {
    EnemySpan& span = index.spans[s];
    ghostMin = std::fmin(ghostMin, span.ghostMinX);
    walkerMin = std::fmin(walkerMin, span.walkerMinX);
    span.ghostMinFrom = ghostMin;
    span.walkerMinFrom = walkerMin;
  }
  index.walkerDrift = 0;
  index.stale = false;
}

void index_enemies(World& world, const uint32_t* ghostEnds, const uint32_t* walkerEnds, uint32_t count) {
  EnemyIndex& index = world.enemyIndex;
  // The old index is freed first, so count 0 leaves the world without one.
  release_enemy_index(index);
  if (count == 0) return;
  // The last ends equal the lists' lengths, so every enemy lies in a span.
  CHECK(ghostEnds[count - 1] == world.ghosts.len && walkerEnds[count - 1] == world.walkers.len);
  list_reserve(index.spans, count);
  uint32_t ghostBegin = 0, walkerBegin = 0;
  for (uint32_t s = 0; s < count; s++) {
    CHECK(ghostEnds[s] >= ghostBegin && walkerEnds[s] >= walkerBegin);
    EnemySpan span = {};
    span.ghostBegin = ghostBegin;
    span.ghostEnd = ghostBegin = ghostEnds[s];
    span.walkerBegin = walkerBegin;
    span.walkerEnd = walkerBegin = walkerEnds[s];
    list_add(index.spans, span);
  }
  index.ghostData = world.ghosts.data;
  index.walkerData = world.walkers.data;
  index.ghostCount = world.ghosts.len;
  index.walkerCount = world.walkers.len;
  refresh_enemy_index(world);
}
