// What the race asks of the network client while connected to a game
// server: the remote riders' received states, the local rider's warm-up
// (no gate of its own: others shown a second late, collisions off), how
// old each rider's last state is, and the state history that demo
// recording reads. Every entry starts as the offline answer; the network
// layer installs its own table.
#pragma once

#include <cstdint>

#include "race/demo_frame.h"

struct RaceNetworkHooks {
  // Connected to a server with a race of its own running.
  bool (*online)() = [] { return false; };
  // The local rider has no gate yet (warm-up).
  bool (*warming_up)() = [] { return false; };
  // The first step of a connected tick: remote riders take their states
  // (warm-up: from the history a second back; racing: extrapolated).
  void (*remote_riders)() = [] {};
  // Ticks since a slot's newest received state (large when none came).
  int32_t (*state_age)(int slot) = [](int) { return INT32_MAX; };
  // A slot's state at a tick from the received-state history.
  DemoFrame (*history_frame)(int slot, int32_t tick) = [](int, int32_t) { return DemoFrame{}; };
};

void set_race_network_hooks(const RaceNetworkHooks& hooks);
const RaceNetworkHooks& race_network_hooks();

// A remote rider silent this long no longer holds up the result, and no
// longer collides with the local rider.
constexpr int32_t REMOTE_SILENCE_TICKS = 128;
// A connected recording lags the race by this many ticks.
constexpr int32_t CONNECTED_RECORDING_LAG = 127;
