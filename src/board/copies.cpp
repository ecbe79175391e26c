/*
 * Implements the copy rule declared in copies.h, with no state. copy_print writes the seed and
 * each tick's motion as little-endian words up to the COPY_MIN_MOTIONS-th moving tick, then hashes
 * them. runs_are_copies walks both input lists in step from the first tick for as long as their
 * motions match.
 */
#include "board/copies.h"

#include <cstdint>

#include "board/run_rules.h"
#include "replay/replay.h"

namespace {

bool moved(const TickInput& input) { return input.mouseDx != 0 || input.mouseDy != 0; }

void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out.push_back(char((v >> (8 * i)) & 0xff));
}

}  // namespace

std::string copy_print(const Replay& replay) {
  std::string bytes;
  put_u32(bytes, replay.seed);
  size_t motions = 0;
  for (const TickInput& input : replay.inputs) {
    // Every tick up to the last motion counted, still ones included: the
    // stretch of a copy is equal tick for tick.
    put_u32(bytes, uint32_t(input.mouseDx));
    put_u32(bytes, uint32_t(input.mouseDy));
    // Still ticks before that motion are written too, so two prints match only when their
    // stretches match tick for tick.
    if (moved(input) && ++motions == COPY_MIN_MOTIONS) return hex_hash(bytes);
  }
  return "";
}

bool runs_are_copies(const Replay& a, const Replay& b) {
  if (a.seed != b.seed) return false;
  size_t shorter = a.inputs.size() < b.inputs.size() ? a.inputs.size() : b.inputs.size();
  size_t same = 0, motions = 0;
  while (same < shorter && a.inputs[same].mouseDx == b.inputs[same].mouseDx &&
         a.inputs[same].mouseDy == b.inputs[same].mouseDy) {
    if (moved(a.inputs[same])) motions++;
    same++;
  }
  // For example, with 1000 ticks in the shorter run, at least 900 leading ticks must match.
  return motions >= COPY_MIN_MOTIONS && double(same) >= COPY_SHARE * double(shorter);
}
