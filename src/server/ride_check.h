// Following a rider through the states it sends. Each state is held
// against what a bike can do: its tick near the server's clock, its place
// within reach of the last one at the fastest bike's speed, and the
// rider's speed over the last second below any bike's top speed; a state
// that fails is refused. The accepted states are the path the rider rode.
// A crossing the rider claims is credited only when the race's own lap
// timing would take that position next after the rider's credited ones and
// the path, tick by tick between its states, is through that position's
// gate near the claimed tick. Nothing here allocates once a race is set up.
#pragma once

#include <cstdint>
#include <vector>

#include "core/units.h"
#include "core/vec3.h"
#include "race/rescue_rule.h"

struct BikeInfo;

// The limits, from the fastest bike's top speed (ft/s).
struct RideLimits {
  double top_speed = 0;
  double jump_speed = 0;       // between two states (crashes, landings)
  double sustained_speed = 0;  // over the speed window (downhill, a shove)
  double rescue_reach = 0;     // from where a rider stood to where it is put (ft)
};
const RideLimits& ride_limits();

// Ticks a state may be ahead of the server's clock or behind it (a client
// on a machine too busy to keep up falls seconds behind).
constexpr int32_t STATE_TICKS_AHEAD = 32;
constexpr int32_t STATE_TICKS_BEHIND = 1280;
// A claimed crossing is credited when the path is through the gate at most
// this many ticks before or after the claimed tick.
constexpr int32_t CLAIM_TICKS_NEAR = 8;
// A claim the states never came near is refused after this many ticks of
// the server's clock beyond the claimed tick.
constexpr int32_t CLAIM_PATIENCE_TICKS = STATE_TICKS_BEHIND + 256;
// The path between states is a little off the rider's own: the gates are
// widened by this much for it (ft).
constexpr float GATE_MARGIN = 2.0f;
// Refused states in a row that agree with each other: the rider was put
// somewhere else, and is followed from there.
constexpr int ELSEWHERE_STATES = 8;
// A rider that stood still about as long as a robot does before its rescue
// (a second less: states are lost, and the server's view of the spot is not
// the robot's) and is then put no further on than a rescue puts it was
// rescued: the way from where it stood to where it was put counts as
// ridden, as the game's own lap timing counts it, so a robot put back into
// a gate keeps that crossing. Standing still that long never pays: the way
// is no longer than a bike rides in a fifth of the time.
constexpr int32_t RESCUED_AFTER_TICKS = RESCUE_STILL_TICKS - TICKS_PER_SECOND;

constexpr int RIDE_PATH = 128;   // accepted states kept (four seconds)
constexpr int RIDE_CLAIMS = 16;  // claims waiting for the states that decide them

enum StateVerdict { STATE_ACCEPTED, STATE_AHEAD, STATE_BEHIND, STATE_JUMP, STATE_TOO_FAST };
enum ClaimVerdict { CLAIM_WAITING, CLAIM_CREDITED, CLAIM_REFUSED };

// An accepted state: its tick, the frame body's place and the front wheel's
// (the wheel the gates test), which stretch of path it belongs to, whether
// that stretch had left every gate by then, and whether the path to it from
// the one before is trusted: no state was refused between them or in the
// second before (a ride that is only now and then impossible is not
// followed through the gates).
struct RidePoint {
  int32_t tick = 0;
  Vec3 position, wheel;
  int stretch = 0;
  bool clear = false;
  bool trusted = false;
};

struct RideClaim {
  int32_t position = 0;
  int32_t tick = 0;
};

struct RideCheck {
  const BikeInfo* bike = nullptr;
  // Where the rider starts (before its first state) and the tick from which
  // it may move away.
  Vec3 start;
  int32_t start_tick = 0;
  RidePoint path[RIDE_PATH];
  int path_count = 0, path_next = 0;
  // A new stretch (the first state, or after a rider was put elsewhere) is
  // not a ride through a gate it starts in: it counts once clear of all.
  int stretch = 0;
  bool clear = false;
  bool refused_since = false;  // a state was refused since the newest point
  int32_t refused_tick = 0;    // of the newest refused state
  // Refused states that agree with each other, elsewhere.
  RidePoint elsewhere;
  int elsewhere_count = 0;
  // The spot the rider has stayed near since `still_since`.
  Vec3 still_at;
  int32_t still_since = 0;
  // The credited crossings.
  int gates_passed = 0;
  std::vector<int32_t> log;
  RideClaim claims[RIDE_CLAIMS];
  int claim_count = 0;
  char why[128] = "";  // the reason for the last refusal
};

// Room for a race of `laps` laps (once; kept from race to race).
void reserve_ride_check(RideCheck& r, int laps);
// A new race: the rider of this bike model starts at `start` (x, z) and
// may leave it from `start_tick` (the gate drop).
void start_ride_check(RideCheck& r, const BikeInfo* bike, const Vec3& start, int32_t start_tick);

// A state newer than the last accepted one, at the rider's tick, with the
// server's clock at `server_tick`; an accepted one extends the path.
StateVerdict check_state(RideCheck& r, int32_t tick, const uint8_t* frame, int32_t server_tick);

// Queues a claim (false when too many wait).
bool add_claim(RideCheck& r, int32_t position, int32_t tick);
// Decides a claim if it can be (the server's clock at `server_tick`): a
// credited one joins the credited crossings; r.why says why a refused one was.
ClaimVerdict judge_claim(RideCheck& r, const RideClaim& claim, int32_t server_tick);
