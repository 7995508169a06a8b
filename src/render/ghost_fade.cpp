#include "render/ghost_fade.h"

#include <algorithm>

#include "race/race_session.h"

namespace {

bool replayed(const RiderSnapshot& s) { return s.control == CONTROL_EXTERNAL; }

// Offline: the first slot with a bike of its own (the player or a robot),
// or -1 when every bike is replayed.
int local_rider(RiderLookup riders) {
  for (int slot = 0; slot < RACE_SLOTS; ++slot) {
    const RiderSnapshot& s = riders(slot);
    if (s.present && !replayed(s)) return slot;
  }
  return -1;
}

}  // namespace

void compute_ghost_alpha(const GhostView& view, float alpha[RACE_SLOTS], RiderLookup riders) {
  for (int slot = 0; slot < RACE_SLOTS; ++slot) alpha[slot] = riders(slot).present ? 1.0f : 0.0f;

  if (view.connected) {
    if (!view.state_age) return;
    for (int slot = 0; slot < RACE_SLOTS; ++slot) {
      const RiderSnapshot& s = riders(slot);
      if (s.present && replayed(s) && slot != view.viewed_slot && view.state_age[slot] >= GHOST_STALE_SECONDS)
        alpha[slot] = 0.0f;
    }
    return;
  }

  // A fade distance of 0 leaves no room to fade in: ghosts stay opaque, as
  // the smallest setting suggests (the fade shrinks towards nothing).
  const double fade = view.fade_distance;
  if (!(fade > 0)) return;
  const int local = local_rider(riders);
  if (local < 0) return;
  const Vec3 here = riders(local).position[BODY_FRAME];
  const double half = fade / 2;
  for (int slot = 0; slot < RACE_SLOTS; ++slot) {
    const RiderSnapshot& s = riders(slot);
    if (!s.present || !replayed(s)) continue;
    const double distance = length(s.position[BODY_FRAME] - here);
    alpha[slot] = static_cast<float>(std::clamp((distance - half) / (fade - half), 0.0, 1.0));
  }
}
