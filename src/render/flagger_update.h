// The flaggers' pictures follow the race: the start animation runs off the
// start signal, the lap board shows the leader's lap, and a corner flagger
// waves caution while a rider it watches is down. Run once per drawn frame
// before the billboards are ordered; writes billboard positions and
// textures in the track's scenery.
#pragma once

#include <cstdint>

#include "race/rider_snapshot.h"

struct Track;

// What the flaggers read of the race.
struct FlaggerRace {
  int32_t clock = 0;              // race ticks since the reset
  int32_t start_signal_tick = 0;  // the tick the start signal shows
  int32_t leader_gates_passed = 0;
  int32_t finish_lap = 0;
  int32_t halfway_lap = 0;
};

// Where riders are read from: a slot's last published state.
using RiderLookup = const RiderSnapshot& (*)(int slot);

// The lap number the board shows for the leader's gates passed: it turns
// one gate before the lap line (0 during the first lap).
int lap_board_lap(int leader_gates_passed, int first_lap_count, int normal_lap_count);

// The start animation's picture (0 .. 4: frames 1, 2, 3, moving, final) at
// `seconds` of race time, and how far it has moved from its rest point
// (0 .. 1), for a start signal at `signal_second` (whole seconds).
int start_frame(double seconds, double signal_second, float duration);
double start_travel(double seconds, double signal_second, float duration);

// Updates the start animation, the lap board and the corner flaggers of
// `t`. Nothing happens on a track without timing gates.
void update_flaggers(Track& t, const FlaggerRace& race_state, RiderLookup riders = rider_snapshot);

// The same for the loaded track and the running race.
void update_flaggers();
