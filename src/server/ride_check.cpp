#include "server/ride_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/units.h"
#include "physics/bike_setup.h"
#include "race/demo_frame.h"
#include "race/lap_timing.h"
#include "track/timing_gates.h"
#include "track/track.h"

namespace {

// A state's place is quantised and a crashing bike flails: this much more
// than the speed allows is never refused (ft).
constexpr double JUMP_SLACK = 6;
constexpr double SPEED_SLACK = 6;
// The speed is taken over the spans of the last second of at least
// SPEED_SPAN_MIN ticks.
constexpr int32_t SPEED_WINDOW = 128;
constexpr int32_t SPEED_SPAN_MIN = 24;
// How far from its starting place the first state may be at the gate drop
// (ft): the place is on the start line, the frame body sits behind it.
constexpr double START_SLACK = 20;

double horizontal(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Path point k, oldest first.
const RidePoint& path_at(const RideCheck& r, int k) {
  return r.path[(r.path_next + RIDE_PATH - r.path_count + k) % RIDE_PATH];
}
const RidePoint& newest(const RideCheck& r) { return path_at(r, r.path_count - 1); }

bool within_reach(const RidePoint& from, int32_t tick, const Vec3& position) {
  const double seconds = std::max(tick - from.tick, 1) * dt;
  return length(position - from.position) <= ride_limits().jump_speed * seconds + JUMP_SLACK;
}

bool in_any_gate(const Vec3& wheel) {
  for (const TimingGate& g : track().timing.gates)
    if (in_gate(g, static_cast<float>(wheel.x), static_cast<float>(wheel.z), GATE_MARGIN)) return true;
  return false;
}

void extend_path(RideCheck& r, int32_t tick, const Vec3& position, const Vec3& wheel, bool joined) {
  // A robot stays within its still distance of a spot; the server's spot is
  // one of its states, so it allows twice that.
  if (r.path_count == 0 || horizontal(position, r.still_at) > 2 * RESCUE_STILL_FT) {
    r.still_at = position;
    r.still_since = tick;
  }
  r.clear = r.clear || !in_any_gate(wheel);
  const bool trusted = joined && !r.refused_since && tick - r.refused_tick > SPEED_WINDOW;
  r.path[r.path_next] = {tick, position, wheel, r.stretch, r.clear, trusted};
  r.refused_since = false;
  r.path_next = (r.path_next + 1) % RIDE_PATH;
  r.path_count = std::min(r.path_count + 1, RIDE_PATH);
  r.elsewhere_count = 0;
}

void begin_stretch(RideCheck& r, int32_t tick, const Vec3& position, const Vec3& wheel) {
  ++r.stretch;
  r.clear = false;
  extend_path(r, tick, position, wheel, false);
}

// The rider's speed since the newest accepted state, and over every span
// of the current stretch's last second, up to this state, is one a bike can
// ride (spans too short for a steady speed are not judged).
bool speed_ridable(RideCheck& r, int32_t tick, const Vec3& position) {
  for (int k = r.path_count - 1; k >= 0; --k) {
    const RidePoint& p = path_at(r, k);
    if (p.stretch != r.stretch || (k < r.path_count - 1 && p.tick < tick - SPEED_WINDOW)) break;
    if (tick - p.tick < SPEED_SPAN_MIN) continue;
    const double seconds = (tick - p.tick) * dt, distance = length(position - p.position);
    if (distance <= ride_limits().sustained_speed * seconds + SPEED_SLACK) continue;
    std::snprintf(r.why, sizeof r.why, "%.0f ft/s over %.2f s, faster than any bike (%.0f ft/s)", distance / seconds, seconds,
                  ride_limits().top_speed);
    return false;
  }
  return true;
}

// Whether a state out of reach of the newest is a rescue: the rider stood
// still since the gate drop about as long as a robot does before one, and
// is put no further on than a rescue puts it.
bool rescued(const RideCheck& r, const Vec3& position) {
  const RidePoint& stood = newest(r);
  return stood.tick - std::max(r.still_since, r.start_tick) >= RESCUED_AFTER_TICKS &&
         horizontal(position, stood.position) <= ride_limits().rescue_reach;
}

// A refused state out of reach: one more that agrees with the ones before
// it, riding no faster than a bike (the rider is somewhere else now), or
// the first of a new run.
bool followed_elsewhere(RideCheck& r, int32_t tick, const Vec3& position, const Vec3& wheel) {
  const bool agrees = r.elsewhere_count > 0 && within_reach(r.elsewhere, tick, position) &&
                      length(position - r.elsewhere.position) <=
                          ride_limits().sustained_speed * (tick - r.elsewhere.tick) * dt + SPEED_SLACK;
  if (!agrees) {
    r.elsewhere.tick = tick;
    r.elsewhere.position = position;
    r.elsewhere_count = 0;
  }
  if (++r.elsewhere_count < ELSEWHERE_STATES) return false;
  begin_stretch(r, tick, position, wheel);
  return true;
}

StateVerdict refuse(RideCheck& r, int32_t tick, StateVerdict why) {
  r.refused_since = true;
  r.refused_tick = tick;
  return why;
}

// Whether the path, tick by tick between trusted states, is through the
// gate of `position` at a state tick in [from, to] on a stretch clear of
// the gates it began in. A state shows the rider after the tick before its
// own.
bool path_through_gate(const RideCheck& r, int position, int32_t from, int32_t to) {
  const int gate = sequence_gate(position);
  if (gate < 0 || gate >= static_cast<int>(track().timing.gates.size())) return false;
  const TimingGate& g = track().timing.gates[static_cast<size_t>(gate)];
  for (int k = 0; k + 1 < r.path_count; ++k) {
    const RidePoint &a = path_at(r, k), &b = path_at(r, k + 1);
    if (!b.trusted || !a.clear) continue;
    for (int32_t t = std::max(a.tick, from); t <= std::min(b.tick, to); ++t) {
      const Vec3 w = a.wheel + (b.wheel - a.wheel) * (static_cast<double>(t - a.tick) / (b.tick - a.tick));
      if (in_gate(g, static_cast<float>(w.x), static_cast<float>(w.z), GATE_MARGIN)) return true;
    }
  }
  return false;
}

}  // namespace

const RideLimits& ride_limits() {
  static const RideLimits limits = [] {
    RideLimits l;
    l.top_speed = fastest_top_speed();
    l.jump_speed = 2 * l.top_speed;
    l.sustained_speed = 1.25 * l.top_speed;
    // A rescue puts a robot on its racing line at most its reach further on
    // from the line's place nearest the robot, which stood within its still
    // distance of it.
    l.rescue_reach = l.top_speed * RESCUE_REACH_TICKS * dt + 2 * RESCUE_STILL_FT + JUMP_SLACK;
    return l;
  }();
  return limits;
}

void reserve_ride_check(RideCheck& r, int laps) {
  r.log.reserve(static_cast<size_t>(std::min(crossing_positions_max(laps), 4096)));
}

void start_ride_check(RideCheck& r, const BikeInfo* bike, const Vec3& start, int32_t start_tick) {
  r.bike = bike;
  r.start = start;
  r.start_tick = start_tick;
  r.path_count = r.path_next = 0;
  r.stretch = 0;
  r.clear = false;
  r.refused_since = false;
  r.refused_tick = -(1 << 30);  // none yet
  r.elsewhere_count = 0;
  r.still_since = start_tick;
  r.gates_passed = 0;
  r.log.clear();
  r.claim_count = 0;
  r.why[0] = 0;
}

StateVerdict check_state(RideCheck& r, int32_t tick, const uint8_t* frame, int32_t server_tick) {
  if (tick > server_tick + STATE_TICKS_AHEAD) {
    std::snprintf(r.why, sizeof r.why, "tick %d is %d ahead of the server's clock", tick, tick - server_tick);
    return refuse(r, tick, STATE_AHEAD);
  }
  if (tick < server_tick - STATE_TICKS_BEHIND) {
    std::snprintf(r.why, sizeof r.why, "tick %d is %d behind the server's clock", tick, server_tick - tick);
    return refuse(r, tick, STATE_BEHIND);
  }
  const Vec3 position = frame_position(frame);
  const Vec3 wheel = r.bike ? frame_front_wheel(*r.bike, frame) : position;
  // The first state is at the rider's starting place, or as far from it as
  // the time since the gate drop allows; later ones within reach of the last.
  const bool following = r.path_count > 0;
  const double from_start = horizontal(position, r.start);
  const bool reachable = following ? within_reach(newest(r), tick, position)
                                   : from_start <= START_SLACK + ride_limits().jump_speed * std::max(tick - r.start_tick, 0) * dt;
  if (!reachable && following && rescued(r, position)) {
    // The way from where it stood to where it was put is ridden; its speed
    // is judged from where it was put.
    ++r.stretch;
    extend_path(r, tick, position, wheel, true);
    return STATE_ACCEPTED;
  }
  if (!reachable) {
    if (following)
      std::snprintf(r.why, sizeof r.why, "moved %.0f ft in %d ticks", length(position - newest(r).position), tick - newest(r).tick);
    else
      std::snprintf(r.why, sizeof r.why, "first state %.0f ft from its starting place", from_start);
    if (followed_elsewhere(r, tick, position, wheel)) return STATE_ACCEPTED;
    return refuse(r, tick, STATE_JUMP);
  }
  if (!following) {
    begin_stretch(r, tick, position, wheel);
    return STATE_ACCEPTED;
  }
  if (!speed_ridable(r, tick, position)) return refuse(r, tick, STATE_TOO_FAST);
  extend_path(r, tick, position, wheel, true);
  return STATE_ACCEPTED;
}

bool add_claim(RideCheck& r, int32_t position, int32_t tick) {
  if (r.claim_count == RIDE_CLAIMS) return false;
  r.claims[r.claim_count++] = {position, tick};
  return true;
}

ClaimVerdict judge_claim(RideCheck& r, const RideClaim& claim, int32_t server_tick) {
  if (!crossing_in_order(r.gates_passed, r.log, claim.position)) {
    std::snprintf(r.why, sizeof r.why, "not the next crossing in lap order (after %d)", r.gates_passed - 1);
    return CLAIM_REFUSED;
  }
  const int32_t from = claim.tick + 1 - CLAIM_TICKS_NEAR, to = claim.tick + 1 + CLAIM_TICKS_NEAR;
  if (path_through_gate(r, claim.position, from, to)) {
    store_crossing(r.gates_passed, r.log, claim.position, claim.tick);
    return CLAIM_CREDITED;
  }
  // Decided once the path has been followed beyond the claimed tick, or
  // when no state came near it.
  const bool followed_past = r.path_count > 0 && newest(r).tick > to;
  if (!followed_past && server_tick <= claim.tick + CLAIM_PATIENCE_TICKS) return CLAIM_WAITING;
  if (followed_past)
    std::snprintf(r.why, sizeof r.why, "its states do not go through gate %d near tick %d", sequence_gate(claim.position),
                  claim.tick);
  else
    std::snprintf(r.why, sizeof r.why, "no state came near tick %d", claim.tick);
  return CLAIM_REFUSED;
}
