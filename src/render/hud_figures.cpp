/*
 * Turns the race's state into the figures the heads-up display shows, without drawing anything.
 * read_race_timing copies the standings, lap settings, clock and each slot's bike data into a
 * RaceTiming, whose per-rider tick log points into that bike's own crossing record. The pitboard
 * text, gap and lapping banner then read only that snapshot, finding riders with standings_index
 * and their crossings with RiderTiming::tick. The last functions map a rider snapshot to the gear
 * picture, engine speed to needle degrees, and an orientation plus a ground normal to a lean
 * angle.
 */
#include "render/hud_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/race_clock.h"
#include "core/units.h"
#include "physics/bike.h"
#include "race/lap_timing.h"
#include "race/race_session.h"
#include "race/rider_snapshot.h"
#include "render/scene_camera.h"
#include "track/timing_gates.h"
#include "track/track.h"

namespace {

// These are the 3 s lapping window and the 15 s age limit, converted to race ticks.
constexpr int32_t LAPPING_WINDOW_TICKS = 3 * TICKS_PER_SECOND;
constexpr int32_t LAPPING_FRESH_TICKS = 15 * TICKS_PER_SECOND;

// Without gate_of, two positions count as the same gate when both are at or past the end of the
// first lap and differ by whole laps. With first 5 and n 3, positions 4 and 7 match, but 3 and 6
// do not.
bool same_gate(const RaceTiming& timing, int a, int b) {
  if (timing.gate_of) return timing.gate_of(a) == timing.gate_of(b);
  const int n = timing.normal_lap_count;
  return n > 0 && a >= timing.first_lap_count - 1 && b >= timing.first_lap_count - 1 && (b - a) % n == 0;
}

// Appends with snprintf's rules, never past the end.
void append(char* out, size_t size, size_t* used, const char* text) {
  if (*used >= size) return;
  const int n = std::snprintf(out + *used, size - *used, "%s", text);
  // snprintf returns the length it wanted, so used is capped at size - 1. After a truncation,
  // later appends only rewrite the final NUL.
  if (n > 0) *used = std::min(size - 1, *used + static_cast<size_t>(n));
}

}  // namespace

// A null log and an out-of-range position both read as -1, like a missed crossing.
int32_t RiderTiming::tick(int position) const {
  if (!ticks || position < 0 || position >= tick_count) return -1;
  return ticks[position];
}

void read_race_timing(RaceTiming* t) {
  const RaceResults& results = race.results;
  t->standings = results.standings;
  t->standings_count = results.standings_count;
  t->final_standings = results.final_standings;
  t->final_standings_count = results.final_standings_count;
  t->results_final = results.results_final;
  t->first_lap_count = track().timing.first_lap_count;
  t->normal_lap_count = track().timing.normal_lap_count;
  t->now = race_clock;
  t->gate_drop_tick = race.gate_drop_tick;
  t->time_trial = race.time_trial;
  t->time_trial_last_lap = results.time_trial_last_lap;
  t->time_trial_best_lap = results.time_trial_best_lap;
  // Tables filled here always carry sequence_gate, so same_gate's lap arithmetic is not used for
  // them.
  t->gate_of = sequence_gate;
  for (int slot = 0; slot < RACE_SLOTS; ++slot) {
    RiderTiming& r = t->riders[slot];
    Bike* b = race.slot_bike[slot];
    // Each slot is reset first, so an empty slot keeps present false and a null log.
    r = RiderTiming{};
    if (!b) continue;
    r.present = true;
    // Riders timed elsewhere are judged by the leader's finish here.
    r.finished = is_finished(*b);
    r.gates_passed = b->gates_passed;
    // This pointer into the bike's vector stays valid only while that vector is unchanged.
    r.ticks = b->crossing_ticks.data();
    r.tick_count = static_cast<int>(b->crossing_ticks.size());
    r.laps = completed_laps(*b);
    r.last_lap_ticks = lap_ticks(*b, r.laps);
    r.best_lap = best_lap(*b);
    r.best_lap_ticks = r.best_lap ? lap_ticks(*b, r.best_lap) : 0;
    r.number = b->number;
  }
}

// This is a linear search, and a null list finds nothing.
int standings_index(const StandingsEntry* list, int count, int slot) {
  for (int k = 0; list && k < count; ++k)
    if (list[k].slot == slot) return k;
  return -1;
}

int laps_at(const RaceTiming& timing, int gates_passed) {
  const int f = timing.first_lap_count, n = timing.normal_lap_count;
  // With first 5 and n 3, 4 gates give 0 laps, 5 to 7 give 1, and 8 gives 2.
  if (f <= 0 || n <= 0 || gates_passed < f) return 0;
  return (gates_passed - f) / n + 1;
}

double pitboard_gap(const RaceTiming& timing, int slot) {
  const int i = standings_index(timing.standings, timing.standings_count, slot);
  if (i < 0 || timing.standings_count < 2) return 0;
  const StandingsEntry& self = timing.standings[i];
  const StandingsEntry& other = timing.standings[i == 0 ? 1 : i - 1];
  // The last position both riders have passed is compared.
  const int position = std::min(self.gates_passed, other.gates_passed) - 1;
  if (position < 0) return 0;
  const int32_t mine = timing.riders[self.slot].tick(position);
  const int32_t theirs = timing.riders[other.slot].tick(position);
  if (mine < 0 || theirs < 0) return 0;
  // The leader compares against a rider behind, so the value is positive; anyone else compares
  // against the rider ahead, whose earlier tick makes it negative.
  return (theirs - mine) * dt;
}

void format_tenths(int32_t ticks, char* out, size_t size) {
  // Working in 64 bits keeps ticks * 10 from overflowing, and negative ticks show as 0. For
  // example, 754 tenths prints "1:15.4".
  const int64_t tenths = static_cast<int64_t>(std::max(ticks, 0)) * 10 / TICKS_PER_SECOND;
  std::snprintf(out, size, "%d:%02d.%d", static_cast<int>(tenths / 600), static_cast<int>(tenths / 10 % 60),
                static_cast<int>(tenths % 10));
}

void format_thousandths(int32_t ticks, char* out, size_t size) {
  // For example, 75432 ms prints "1:15.432".
  const int64_t ms = static_cast<int64_t>(std::max(ticks, 0)) * 1000 / TICKS_PER_SECOND;
  std::snprintf(out, size, "%d:%02d.%03d", static_cast<int>(ms / 60000), static_cast<int>(ms / 1000 % 60),
                static_cast<int>(ms % 1000));
}

void pitboard_text(const RaceTiming& timing, int slot, PitboardText* out) {
  *out = PitboardText{};
  const RiderTiming& rider = timing.riders[std::clamp(slot, 0, RACE_SLOTS - 1)];
  std::snprintf(out->number, sizeof out->number, "%s", rider.number ? rider.number : "");
  // A slot missing from the standings gives position 0.
  const int position = standings_index(timing.standings, timing.standings_count, slot) + 1;
  if (timing.time_trial)
    std::snprintf(out->place, sizeof out->place, "P%d", position);
  else
    // The lap in progress; a finished rider has none, and shows its last.
    std::snprintf(out->place, sizeof out->place, "L%d P%d", rider.finished ? rider.laps : rider.laps + 1, position);
  // A missing gap prints "+0.0".
  std::snprintf(out->gap, sizeof out->gap, "%+.1f", pitboard_gap(timing, slot));
  // A time trial shows the race-wide lap times instead of the rider's own.
  const int32_t last = timing.time_trial ? timing.time_trial_last_lap : rider.last_lap_ticks;
  const int32_t best = timing.time_trial ? timing.time_trial_best_lap : rider.best_lap_ticks;
  char time[24];
  if (last > 0) {
    format_tenths(last, time, sizeof time);
    std::snprintf(out->last, sizeof out->last, "Last - %s", time);
  }
  if (best > 0) {
    format_tenths(best, time, sizeof time);
    std::snprintf(out->best, sizeof out->best, "Best - %s", time);
  }
}

int lapping_banner(const RaceTiming& timing, int slot, char* out, size_t size) {
  if (size == 0) return 0;
  out[0] = 0;
  size_t used = 0;
  const int i = standings_index(timing.standings, timing.standings_count, slot);
  const int n = timing.normal_lap_count;
  // The leader (index 0) and a slot not in the standings get no warning.
  if (i <= 0 || n <= 0) return 0;
  const RiderTiming& viewed = timing.riders[slot];
  const int here = viewed.gates_passed - 1;
  const int32_t crossed = viewed.tick(here);
  if (here < 0 || crossed < 0 || timing.now - crossed > LAPPING_FRESH_TICKS) return 0;
  for (int k = 0; k < i; ++k) {
    const RiderTiming& other = timing.riders[timing.standings[k].slot];
    // The other rider's latest pass of this gate, a whole number of laps on.
    const int laps_on = (other.gates_passed - 1 - here) / n;
    if (laps_on < 1) continue;
    const int there = here + laps_on * n;
    if (!same_gate(timing, here, there)) continue;
    const int32_t behind = other.tick(there) - crossed;
    if (other.tick(there) < 0 || behind < 0 || behind >= LAPPING_WINDOW_TICKS) continue;
    // Each number is padded with a space on both sides, so two riders read " 12  7 ".
    append(out, size, &used, " ");
    append(out, size, &used, other.number ? other.number : "");
    append(out, size, &used, " ");
  }
  return static_cast<int>(used);
}

int gear_indicator_state(const RiderSnapshot& rider) {
  // Crashing outranks backing up, and backing up outranks the gear.
  if (rider.crashed) return GEAR_STATE_DOWN;
  if (rider.controls.back_up > 0.5) return GEAR_STATE_BACKING;
  return std::clamp(rider.gear, 0, 5);
}

// 0 rpm gives -135, 8000 gives 0, and 16000 gives 0.375 * 360 = 135.
double needle_degrees(double rpm) { return (rpm * 0.000046875 - 0.375) * 360; }

double lean_angle(const double frame[4], const float n[3]) {
  double m[9];
  quaternion_matrix(frame, m);
  // The normal in the frame's axes: the rotation's transpose.
  const double x = m[0] * n[0] + m[3] * n[1] + m[6] * n[2];
  const double y = m[1] * n[0] + m[4] * n[1] + m[7] * n[2];
  // The third component is dropped. The result is 0 when the normal has only a positive y
  // component and π/2 when it has only a positive x component.
  return std::atan2(x, y);
}
