// How opaque each slot's bike is drawn. Replayed riders (demo ghosts
// offline, other players online) must not block the player's view: offline
// they fade out as they come close to the local rider's bike; online a
// player whose states stopped arriving is hidden.
#pragma once

#include "race/race_setup.h"
#include "race/rider_snapshot.h"

// What decides the fading besides the riders themselves.
struct GhostView {
  // The ghost fade distance setting, feet: fully opaque from here on, gone
  // at half of it and closer. 0 (or less) turns the fading off.
  double fade_distance = 10;
  bool connected = false;  // riding on a server
  int viewed_slot = -1;    // the bike the camera follows
  // Online: seconds since each slot's last received state (null: all fresh).
  const double* state_age = nullptr;
};

// A replayed slot is hidden online once its last state is this old.
constexpr double GHOST_STALE_SECONDS = 1.0;

// Where riders are read from: a slot's last published state.
using RiderLookup = const RiderSnapshot& (*)(int slot);

// The alpha of every slot this frame: 1 = drawn opaque with the others,
// below 1 = drawn translucent after the billboards, 0 = not drawn (also for
// empty slots).
void compute_ghost_alpha(const GhostView& view, float alpha[RACE_SLOTS], RiderLookup riders = rider_snapshot);
