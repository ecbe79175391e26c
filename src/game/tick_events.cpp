/*
 * Folds the shake changes from a list of tick events into a single shake value.
 */
#include "game/tick_events.h"

void apply_tick_shake(const TickEvents& events, float& shake) {
  for (const TickEvent& event : events) {
    if (event.kind == TickEventKind::AddShake) shake += event.value;
    // A SetShake discards earlier changes, but later adds still stack: add 3, set 20, add 1 gives
    // 21.
    if (event.kind == TickEventKind::SetShake) shake = event.value;
  }
}
