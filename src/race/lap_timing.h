// Lap timing: which timing gate a rider must cross next, when a crossing
// counts, the log of crossing ticks, laps and the finish. Sequence
// positions count gates over the whole race (the first lap's entries,
// then the normal lap's, repeated); see track/timing_gates.h.
#pragma once

#include <cstdint>
#include <vector>

#include "core/vec3.h"

struct Bike;

// Laps completed with the rider at `gates_passed`; 0 without timing gates.
int completed_laps(const Bike& b);

// Log entry p, -1 when p lies outside the log.
int32_t crossing_tick(const Bike& b, int position);

// The sequence search of one tick: the position whose gate a front wheel
// at `wheel` is through, for a rider whose next position is `gates_passed`
// with this log of crossing ticks; -1 when none. The gates of positions
// gates_passed + i are tried for i = -3, -2, 0, 1, 2 (one behind is never
// tried again; one further behind only to credit a missed gate), and an
// uncredited lap line can be neither skipped nor passed. `margin` (ft)
// widens every gate (a server following a rider through its states).
int gate_crossed(int gates_passed, const std::vector<int32_t>& log, const Vec3& wheel, float margin = 0.0f);
// Whether that search would take `position` for a wheel through its gate
// alone: the order of the laps allows crossing it next.
bool crossing_in_order(int gates_passed, const std::vector<int32_t>& log, int position);

// Stores a crossing: log entry `position` gets the tick (positions skipped
// on the way stay -1) and the progress moves past it. The one way every
// crossing is kept: timed here, from the server, or credited by the server.
void store_crossing(int& gates_passed, std::vector<int32_t>& log, int position, int32_t tick);
void store_crossing(Bike& b, int position, int32_t tick);

// The sequence positions a race of `laps` laps can reach, with the room a
// timed race keeps: the most a crossing from the network may name.
int crossing_positions_max(int laps);

// Ticks of lap n (1 .. completed laps): from the gate drop for lap 1, else
// from the previous lap line; 0 when n is out of range or a tick is missing.
int32_t lap_ticks(const Bike& b, int lap);
// The same in seconds; n < 0 means the last completed lap.
float lap_time(const Bike& b, int lap);

// The fastest lap with a valid time among laps 2 and later (ties keep the
// earlier); 0 when fewer than two laps are complete.
int best_lap(const Bike& b);

// The sequence position of the finish line of the race's finish lap (0
// when finish_lap is 0).
int64_t finish_line_position();

// Whether the rider has finished, deciding it (and marking the bike) from
// the leader's finish-line crossing when its own crossings were not
// processed here.
bool is_finished(Bike& b);

// The per-tick crossing step for one rider, after its dynamics step; a
// crossing is stamped with `tick`.
void process_gates(Bike& b, int32_t tick);

// Sets the rider's progress and shortens its log to at most that many
// entries (the time trial's restarts).
void set_gates_passed(Bike& b, int gates_passed);

// Room in the log for a race of this many laps, so that crossings do not
// allocate while the race runs.
void reserve_timing_log(Bike& b, int laps);
