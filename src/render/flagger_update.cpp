/*
 * Drives three kinds of track billboards from the race state. The track form of update_flaggers
 * returns at once without timing gates. Otherwise it moves and retextures the start animation
 * billboard, picks the lap board picture, and switches each corner flagger between its normal and
 * caution textures. The argument-free form fills a FlaggerRace from the global race and clock.
 * Billboards are addressed by index, and an index outside the table skips that billboard.
 * lap_board_lap, start_frame and start_travel hold the arithmetic.
 */
#include "render/flagger_update.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/race_clock.h"
#include "core/units.h"
#include "race/race_session.h"
#include "track/track.h"

namespace {

Billboard* billboard_at(TrackScenery& scenery, int index) {
  if (index < 0 || index >= static_cast<int>(scenery.billboards.size())) return nullptr;
  return &scenery.billboards[static_cast<size_t>(index)];
}

void update_start_animation(Track& t, const FlaggerRace& r) {
  const StartAnimation& a = t.scenery.start_animation;
  Billboard* b = billboard_at(t.scenery, a.billboard);
  if (!b) return;
  const double seconds = r.clock * dt;
  // The signal is floored to a whole second. A signal at 2.7 s gives frame changes at 2.1, 2.4 and
  // 3.0 s, with travel starting at 3.0 s.
  const double signal = std::floor(r.start_signal_tick * dt);
  const double f = start_travel(seconds, signal, a.duration);
  const float x = static_cast<float>(a.rest[0] + f * (a.end[0] - a.rest[0]));
  const float lift = static_cast<float>(a.rest[1] + f * (a.end[1] - a.rest[1]));
  const float z = static_cast<float>(a.rest[2] + f * (a.end[2] - a.rest[2]));
  // The rest and end heights are lifts above the ground, as when the
  // billboard was created, so the animation starts exactly where it stood.
  b->x = x;
  b->z = z;
  // The height is taken again from the terrain at the new x and z, so the billboard follows the
  // ground while it moves.
  b->y = TerrainHeightAt(t.terrain, x, z) + lift;
  b->texture = a.textures[start_frame(seconds, signal, a.duration)];
}

void update_lap_board(Track& t, const FlaggerRace& r) {
  const LapBoard& board = t.scenery.lap_board;
  Billboard* b = billboard_at(t.scenery, board.billboard);
  if (!b) return;
  const int lap = lap_board_lap(r.leader_gates_passed, t.timing.first_lap_count, t.timing.normal_lap_count);
  int picture = 0;
  // The finish check comes first, so when the halfway lap equals finish_lap - 1, picture 2 wins
  // over 1.
  if (lap >= r.finish_lap) picture = 3;
  else if (lap == r.finish_lap - 1) picture = 2;
  else if (lap == r.halfway_lap) picture = 1;
  b->texture = board.textures[picture];
}

void update_corner_flaggers(Track& t, RiderLookup riders) {
  const TrackTiming& timing = t.timing;
  const int first = timing.first_lap_count;
  const int normal = timing.normal_lap_count;
  std::array<bool, MAX_TIMING_GATES> marked{};
  for (int slot = 0; slot < RACE_SLOTS; ++slot) {
    const RiderSnapshot& s = riders(slot);
    if (!s.present || !s.crashed) continue;
    int p = s.gates_passed;
    if (p < 0) continue;
    // Positions past the first lap fold back into one normal lap of the sequence. With first 5 and
    // normal 4, position 11 becomes 5 + 6 % 4 = 7.
    if (p >= first && normal > 0) p = first + (p - first) % normal;
    if (p >= static_cast<int>(timing.lap_sequence.size())) continue;
    const int32_t entry = timing.lap_sequence[static_cast<size_t>(p)];
    // Entries at or above GATE_NO_SEGMENT carry that offset, so it is removed to get the gate
    // index.
    const int32_t gate = entry >= GATE_NO_SEGMENT ? entry - GATE_NO_SEGMENT : entry;
    if (gate >= 0 && gate < MAX_TIMING_GATES) marked[static_cast<size_t>(gate)] = true;
  }
  for (const Flagger& f : t.scenery.flaggers) {
    Billboard* b = billboard_at(t.scenery, f.billboard);
    if (!b) continue;
    bool caution = false;
    // A flagger shows caution when any of its sections is a gate where some crashed rider
    // currently stands in the sequence.
    for (int section : f.sections)
      if (section >= 0 && section < MAX_TIMING_GATES && marked[static_cast<size_t>(section)]) caution = true;
    b->texture = caution ? f.caution_texture : f.normal_texture;
  }
}

}  // namespace

int lap_board_lap(int leader_gates_passed, int first_lap_count, int normal_lap_count) {
  if (leader_gates_passed + 1 < first_lap_count) return 0;
  if (normal_lap_count <= 0) return 1;
  // With first 5 and normal 4, gates 2 give 0, gates 3 to 6 give 1, and gates 7 give 2. The board
  // turns at first - 1 + k * normal. With no normal lap it stays at 1 after the first lap.
  return (leader_gates_passed - first_lap_count + 1) / normal_lap_count + 1;
}

int start_frame(double seconds, double signal_second, float duration) {
  if (seconds < signal_second + 0.1) return 0;
  if (seconds < signal_second + 0.4) return 1;
  if (seconds < signal_second + 1) return 2;
  if (seconds >= signal_second + 1 + duration) return 4;
  return 3;
}

double start_travel(double seconds, double signal_second, float duration) {
  const double moving = seconds - (signal_second + 1);
  // A duration of 0 (or less) from the file: the billboard jumps to its end.
  if (!(duration > 0)) return moving >= 0 ? 1.0 : 0.0;
  // Travel is 0 before the motion starts and 1 once the duration has passed.
  return std::clamp(moving / duration, 0.0, 1.0);
}

void update_flaggers(Track& t, const FlaggerRace& race_state, RiderLookup riders) {
  if (t.timing.gates.empty()) return;
  update_start_animation(t, race_state);
  update_lap_board(t, race_state);
  update_corner_flaggers(t, riders);
}

void update_flaggers() {
  FlaggerRace r;
  r.clock = race_clock;
  r.start_signal_tick = race.start_signal_tick;
  // The leader is the first live standings entry. Without standings the board reads 0 gates, which
  // shows lap 0.
  r.leader_gates_passed = race.results.standings_count > 0 ? race.results.standings[0].gates_passed : 0;
  r.finish_lap = race.finish_lap;
  r.halfway_lap = race.halfway_lap;
  update_flaggers(track(), r, rider_snapshot);
}
