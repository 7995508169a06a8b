/*
 * Tracks each rider's progress through a race-long sequence of timing-gate positions and times
 * laps from it. Each tick, process_gates runs search_crossing around the rider's next position.
 * store_crossing then writes the tick into the bike's crossing log and sets gates_passed. The lap,
 * best-lap and finish checks read that log back, where -1 marks a position not credited. Positions
 * run through the first lap's f entries and then repeat the normal lap's n, so lap lines fall at
 * f-1, f-1+n, and so on. The search, completed_laps, is_finished and process_gates return early
 * when has_timing fails, which keeps the modulo by n away from zero.
 */
#include "race/lap_timing.h"

#include <algorithm>

#include "core/grow_array.h"
#include "core/race_clock.h"
#include "core/run_settings.h"
#include "core/units.h"
#include "physics/bike.h"
#include "platform/base/log.h"
#include "race/race_hooks.h"
#include "race/race_session.h"
#include "race/standings.h"
#include "track/timing_gates.h"
#include "track/track.h"

namespace {

// The positive normal lap count required here is what keeps the modulo in is_lap_line and the lap
// arithmetic below from dividing by zero.
bool has_timing() { return !track().timing.gates.empty() && track().timing.first_lap_count > 0 && track().timing.normal_lap_count > 0; }

bool is_lap_line(int position) {
  // With f = 5 and n = 4, positions 4, 8 and 12 are lap lines; 3 gives -1, and 6 leaves a
  // remainder of 2.
  int from_first_line = position - track().timing.first_lap_count + 1;
  return from_first_line >= 0 && from_first_line % track().timing.normal_lap_count == 0;
}

bool crossed(int position, const Vec3& wheel, float margin) {
  // A position that sequence_gate maps outside the track's gate list never counts as crossed.
  int gate = sequence_gate(position);
  if (gate < 0 || gate >= static_cast<int>(track().timing.gates.size())) return false;
  return in_gate(track().timing.gates[static_cast<size_t>(gate)], static_cast<float>(wheel.x), static_cast<float>(wheel.z),
                 margin);
}

int32_t logged_tick(const std::vector<int32_t>& log, int position) {
  if (position < 0 || position >= static_cast<int>(log.size())) return -1;
  return log[static_cast<size_t>(position)];
}

// The search window around the next gate: three behind (never the one just
// behind), the gate itself and two beyond.
constexpr int SEARCH_OFFSETS[] = {-3, -2, 0, 1, 2};

// The sequence search over the positions whose gate the rider is through.
template <typename Through>
int search_crossing(int gates_passed, const std::vector<int32_t>& log, Through through) {
  if (!has_timing()) return -1;
  // missing turns true once any position tried so far, this one included, is uncredited, so a
  // behind position is taken only after a gap in the log. With gates_passed 10 and only entry 8 at
  // -1, a wheel through gate 7 is passed over, but a wheel through gate 8 returns 8.
  bool missing = false;
  for (int i : SEARCH_OFFSETS) {
    int o = gates_passed + i;
    if (o < 0) continue;
    // Positions past the end of the log also read as -1.
    bool uncredited = logged_tick(log, o) == -1;
    missing = missing || uncredited;
    if (through(o)) {
      // A gate behind counts only to credit a gate that was missed.
      if (missing || i >= 0) return o;
      // Crossing a credited gate behind again does not move the rider back; the search goes on to
      // the next offset.
      continue;
    }
    // A lap line can be neither skipped nor passed while it is uncredited.
    if (is_lap_line(o) && uncredited) return -1;
  }
  return -1;
}

}  // namespace

int gate_crossed(int gates_passed, const std::vector<int32_t>& log, const Vec3& wheel, float margin) {
  return search_crossing(gates_passed, log, [&](int o) { return crossed(o, wheel, margin); });
}

bool crossing_in_order(int gates_passed, const std::vector<int32_t>& log, int position) {
  // The predicate accepts only `position`, so the search answers as if the wheel were through that
  // gate alone.
  return position >= 0 && search_crossing(gates_passed, log, [&](int o) { return o == position; }) == position;
}

void store_crossing(int& gates_passed, std::vector<int32_t>& log, int position, int32_t tick) {
  if (position < 0) return;
  // Skipped positions stay -1; a log that cannot grow keeps the crossing
  // unstored, the progress still moves on.
  bool stored = true;
  while (stored && static_cast<int>(log.size()) <= position) stored = grow_push(log, -1);
  if (stored) log[static_cast<size_t>(position)] = tick;
  // Progress is set, not advanced: storing a position behind gates_passed moves the rider back to
  // just past it, and later log entries stay as they were.
  gates_passed = position + 1;
}

void store_crossing(Bike& b, int position, int32_t tick) { store_crossing(b.gates_passed, b.crossing_ticks, position, tick); }

int crossing_positions_max(int laps) {
  const TrackTiming& t = track().timing;
  // With f = 5, n = 4 and 3 laps this gives 5 + 4 * 44 = 181; negative lap counts count as 0.
  return std::max(t.first_lap_count + t.normal_lap_count * (std::max(laps, 0) + 41), 0);
}

int completed_laps(const Bike& b) { return has_timing() ? laps_completed_at(b.gates_passed) : 0; }

int32_t crossing_tick(const Bike& b, int position) { return logged_tick(b.crossing_ticks, position); }

int32_t lap_ticks(const Bike& b, int lap) {
  if (lap < 1 || lap > completed_laps(b)) return 0;
  int32_t end = crossing_tick(b, lap_finish_position(lap));
  // Lap 3, for example, runs from the tick at lap_finish_position(2) to the tick at
  // lap_finish_position(3).
  int32_t start = lap == 1 ? race.gate_drop_tick : crossing_tick(b, lap_finish_position(lap - 1));
  // A missing tick on either end gives 0 rather than a difference taken against -1.
  if (end == -1 || start == -1) return 0;
  return end - start;
}

float lap_time(const Bike& b, int lap) {
  if (lap < 0) lap = completed_laps(b);
  return static_cast<float>(lap_ticks(b, lap) * dt);
}

int best_lap(const Bike& b) {
  int best = 0;
  int32_t best_ticks = 0;
  // Laps with a missing tick are skipped before lap_ticks is called, because its 0 for them would
  // otherwise win the minimum. Lap 1, timed from the gate drop, is never considered.
  for (int lap = 2; lap <= completed_laps(b); ++lap) {
    if (crossing_tick(b, lap_finish_position(lap)) == -1 || crossing_tick(b, lap_finish_position(lap - 1)) == -1) continue;
    int32_t ticks = lap_ticks(b, lap);
    if (best == 0 || ticks < best_ticks) {
      best = lap;
      best_ticks = ticks;
    }
  }
  return best;
}

int64_t finish_line_position() {
  if (race.finish_lap == 0) return 0;
  // With f = 5, n = 4 and finish_lap 3 this is 5 + 8 - 1 = 12, a lap line; the product is taken in
  // 64 bits.
  return track().timing.first_lap_count + static_cast<int64_t>(track().timing.normal_lap_count) * (race.finish_lap - 1) - 1;
}

bool is_finished(Bike& b) {
  if (b.finished) return true;
  if (!has_timing() || race.results.standings_count == 0) return false;
  const StandingsEntry& leader = race.results.standings[0];
  const Bike* leader_bike = race.slot_bike[leader.slot];
  int64_t line = finish_line_position();
  // The leader must already be past the line, with gates_passed above it, and have a tick logged
  // there.
  if (!leader_bike || line >= leader.gates_passed) return false;
  int32_t leader_tick = crossing_tick(*leader_bike, static_cast<int>(line));
  if (leader_tick == -1) return false;
  const int f = track().timing.first_lap_count, n = track().timing.normal_lap_count;
  // This is the rider's latest lap line below gates_passed: with f = 5, n = 4 and gates_passed 11
  // it is 4 + 4 * 1 = 8. A rider short of the first lap line has its position-0 tick compared
  // instead.
  int last_lap_line = b.gates_passed < f ? 0 : f - 1 + n * ((b.gates_passed - f) / n);
  // A -1 or a tick before the leader's finish means the rider has not reached a lap line since the
  // leader finished.
  if (crossing_tick(b, last_lap_line) < leader_tick) return false;
  b.finished = true;
  return true;
}

void process_gates(Bike& b, int32_t tick) {
  if (!has_timing() || b.finished) return;
  const AutopilotHooks& lines = autopilot_hooks();
  // The line sample runs every tick for an unfinished rider, whether or not a gate is crossed.
  lines.line_sample(b);
  // Going back to a missed gate moves the rider's progress back to it.
  const int position = gate_crossed(b.gates_passed, b.crossing_ticks, body_position(b.front_wheel));
  if (position < 0) return;
  store_crossing(b, position, tick);
  if (run_settings.debug_level >= 1)
    voxa_log("Rider %s crossed gate %d of the race at %.3f s\n", b.number, position + 1, (tick - race.gate_drop_tick) * dt);
  lines.line_crossing(b, position);

  const int f = track().timing.first_lap_count, n = track().timing.normal_lap_count;
  // gates_passed was just set to position + 1, so this holds exactly when the stored position is a
  // lap line, including a missed one credited on the way back.
  bool lap_complete = b.gates_passed >= f && (b.gates_passed - f) % n == 0;
  if (lap_complete) {
    int leader_gates = race.results.standings_count > 0 ? race.results.standings[0].gates_passed : 0;
    // Standings are read before update_standings below, so this is the leader's progress as of the
    // last update; once the leader is past the finish line, each rider is finished at its next lap
    // line.
    bool leader_still_racing = finish_line_position() >= leader_gates;
    if (!leader_still_racing || completed_laps(b) >= race.finish_lap) b.finished = true;
  }
  update_standings(race_clock);
  lines.clear_slow_down(b);
}

void set_gates_passed(Bike& b, int gates_passed) {
  b.gates_passed = gates_passed;
  // This only shrinks the log: a log no longer than gates_passed is left as it is, and a negative
  // value empties it.
  if (static_cast<int>(b.crossing_ticks.size()) > gates_passed) b.crossing_ticks.resize(static_cast<size_t>(std::max(gates_passed, 0)));
}

void reserve_timing_log(Bike& b, int laps) {
  if (!has_timing()) return;
  constexpr int64_t MOST_RESERVED = 4096;
  // With f = 5, n = 4 and 10 laps this reserves 45 entries. At least one lap is counted, the
  // product is taken in 64 bits and the request is capped at 4096.
  int64_t wanted = track().timing.first_lap_count + static_cast<int64_t>(track().timing.normal_lap_count) * std::max(laps, 1);
  b.crossing_ticks.reserve(static_cast<size_t>(std::min(wanted, MOST_RESERVED)));
}
