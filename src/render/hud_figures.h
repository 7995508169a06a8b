// What the heads-up display and the results board show, worked out without
// drawing: the riders' timing read from the race, the pitboard's texts and
// gap, the lapping warning, the gear indicator's picture, the tachometer
// needle and the lean angle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "race/race_setup.h"
#include "race/standings.h"

struct RiderSnapshot;

// One rider's timing. The log points into the race's own record, so a
// table is good until the next tick.
struct RiderTiming {
  bool present = false;
  bool finished = false;
  int gates_passed = 0;
  const int32_t* ticks = nullptr;  // crossing tick per sequence position, -1 = missed
  int tick_count = 0;
  int laps = 0;                  // completed
  int32_t last_lap_ticks = 0;    // 0 = none
  int best_lap = 0;              // lap number, 0 = none
  int32_t best_lap_ticks = 0;
  const char* number = "";

  // Log entry p, -1 when missing.
  int32_t tick(int position) const;
};

struct RaceTiming {
  RiderTiming riders[RACE_SLOTS];
  const StandingsEntry* standings = nullptr;
  int standings_count = 0;
  const StandingsEntry* final_standings = nullptr;
  int final_standings_count = 0;
  bool results_final = false;
  int first_lap_count = 0, normal_lap_count = 0;
  int32_t now = 0;  // the race clock
  int32_t gate_drop_tick = 0;
  bool time_trial = false;
  int32_t time_trial_last_lap = 0, time_trial_best_lap = 0;
  // The timing gate at a sequence position (null: positions a whole lap
  // apart are the same gate).
  int (*gate_of)(int position) = nullptr;
};

// The race as it stands.
void read_race_timing(RaceTiming* timing);

// The entry of `slot` in a running order, or -1.
int standings_index(const StandingsEntry* list, int count, int slot);

// Laps completed by a rider at `gates_passed`.
int laps_at(const RaceTiming& timing, int gates_passed);

// Seconds to the rider just ahead in the standings (negative), or for the
// leader to the second (positive), at the last timing position both have
// passed; 0 with fewer than two riders or a missing tick.
double pitboard_gap(const RaceTiming& timing, int slot);

struct PitboardText {
  char number[16] = {};
  char place[32] = {};  // "L%d P%d", or "P%d" in a time trial
  char gap[32] = {};    // "%+.1f"
  char last[48] = {};   // "Last - m:ss.t", empty without a lap
  char best[48] = {};   // "Best - m:ss.t", empty without a best lap
};
void pitboard_text(const RaceTiming& timing, int slot, PitboardText* out);

// The numbers of the riders about to lap the viewed one: each rider ahead
// in the standings, a lap or more ahead, that crossed the viewed rider's
// last gate less than 3 s after it did, while that crossing is at most
// 15 s old. " 12  7 " and so on; empty when nobody is. Returns the length.
int lapping_banner(const RaceTiming& timing, int slot, char* out, size_t size);

// "m:ss.t" with the tenths truncated.
void format_tenths(int32_t ticks, char* out, size_t size);
// "m:ss.mmm" with the milliseconds truncated.
void format_thousandths(int32_t ticks, char* out, size_t size);

// The gear indicator's picture: 0 to 5 the gears, 7 backing up, 8 when the
// rider is down (6, neutral, never shows: the gearbox has none).
constexpr int GEAR_STATE_BACKING = 7, GEAR_STATE_DOWN = 8;
int gear_indicator_state(const RiderSnapshot& rider);

// The tachometer needle's turn, clockwise from straight up, in degrees:
// -135 at 0 rpm, +135 at 16,000 rpm.
double needle_degrees(double rpm);

// The angle between the frame's up direction and the ground's normal,
// in the frame's own axes (positive: the ground's up lies to the frame's
// +x side). `frame` is the frame's orientation (w, x, y, z).
double lean_angle(const double frame[4], const float ground_normal[3]);
