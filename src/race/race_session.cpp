/*
 * Owns the single race session and empties its slots, releasing a slot's engine voice before its
 * bike is freed.
 */
#include "race/race_session.h"

#include <algorithm>

#include "physics/bike.h"
#include "physics/bike_load.h"
#include "race/demo_playback.h"
#include "race/race_hooks.h"
#include "race/standings.h"

RaceSession race;

// Every slot starts as CONTROL_EXTERNAL, the same value free_slot leaves behind.
RaceSession::RaceSession() { std::fill(std::begin(slot_control), std::end(slot_control), static_cast<int>(CONTROL_EXTERNAL)); }

void free_slot(int slot) {
  // Only a slot that holds a bike has a voice to release.
  if (race.slot_bike[slot]) engine_voice_hooks().release(slot);
  free_bike(race.slot_bike[slot]);
  race.slot_bike[slot] = nullptr;
  race.slot_control[slot] = CONTROL_EXTERNAL;
  race.slot_rider[slot] = RiderIdentity{};
}

void clear_race_session() {
  for (int slot = 0; slot < RACE_SLOTS; ++slot) free_slot(slot);
  // Only this path empties the lineup; end_race_session keeps it but resets the standings and
  // closes the demo files.
  std::fill(std::begin(race.lineup), std::end(race.lineup), SLOT_EMPTY);
}

void end_race_session() {
  reset_standings();
  for (int slot = 0; slot < RACE_SLOTS; ++slot) free_slot(slot);
  close_demo_files();
}

int race_bikes(Bike* out[RACE_SLOTS]) {
  int count = 0;
  // Bikes are packed in slot order with gaps skipped, so an index into out is not a slot number.
  for (Bike* b : race.slot_bike)
    if (b) out[count++] = b;
  return count;
}
