// The server following a rider through its states. An honest ride (the
// coach's lap of the flats, recorded as a client sends it: a state every
// fourth tick and a claim for every crossing) on a lossy, lagging link is
// never refused and every crossing it claims is credited; forged rides are
// refused: claims of gates never ridden, a lap claimed faster than it was
// ridden, teleports, riding faster than any bike, a clock far ahead. A
// robot rescued into a gate keeps the crossing.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "autopilot/coach.h"
#include "core/race_clock.h"
#include "core/units.h"
#include "physics/bike.h"
#include "race/demo_frame.h"
#include "race/lap_timing.h"
#include "race/race_session.h"
#include "race/starting_gate.h"
#include "race_kit.h"
#include "server/ride_check.h"
#include "track/track.h"

namespace {

struct SentState {
  int32_t tick;
  DemoFrame frame;
};

// What a client sends of its rider: states and claimed crossings.
struct Ride {
  std::vector<SentState> states;
  std::vector<RideClaim> claims;
};

struct Outcome {
  int states_refused = 0;
  int credited = 0, refused = 0;
  std::vector<int32_t> credited_positions;
  long allocations = 0;  // while the server followed the ride
};

// How the link and the server's clock treat a ride: every tenth state lost
// (and every fifth claim sent again a second later), the client's clock
// `behind` ticks behind the server's.
struct Link {
  bool lossy = true;
  int32_t behind = 30;
};

class RideCheckTest : public race_kit::FlatsRace {
 protected:
  // The coach's ride of one lap from gate place 0, as its client sends it.
  void ride_a_lap() {
    ASSERT_EQ(start_race(flats_race({SLOT_HUMAN}, 1)), 1);
    Bike& b = *race.slot_bike[0];
    bike = b.info;
    drop = race.gate_drop_tick;
    const StartPose pose = start_pose(0);
    start = {pose.x, 0, pose.z};
    for (int t = 0; t < 90 * TICKS_PER_SECOND && !b.finished; ++t) {
      if (race_clock % 4 == 0) honest.states.push_back({race_clock, encode_frame(b)});
      const int before = b.gates_passed;
      drive_coaches();
      race_tick();
      if (b.gates_passed != before) honest.claims.push_back({b.gates_passed - 1, crossing_tick(b, b.gates_passed - 1)});
    }
    ASSERT_TRUE(b.finished) << "the coach should ride a lap of the flats";
  }

  // The server's side: states and claims in the order they arrive, the
  // claims decided as the server decides them.
  Outcome follow(const Ride& ride, const Link& link, RideCheck& r) {
    start_ride_check(r, &bike, start, drop);
    Outcome out;
    struct Arrival {
      int32_t at;  // the server's clock
      const SentState* state;
      const RideClaim* claim;
    };
    std::vector<Arrival> arrivals;
    for (size_t k = 0; k < ride.states.size(); ++k)
      if (!link.lossy || k % 10 != 9) arrivals.push_back({ride.states[k].tick + link.behind, &ride.states[k], nullptr});
    for (size_t k = 0; k < ride.claims.size(); ++k) {
      const int32_t resent = link.lossy && k % 5 == 4 ? 128 : 0;
      arrivals.push_back({ride.claims[k].tick + 1 + link.behind + resent, nullptr, &ride.claims[k]});
    }
    std::stable_sort(arrivals.begin(), arrivals.end(), [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
    auto settle = [&](int32_t clock, bool over) {
      int decided = 0;
      for (; decided < r.claim_count; ++decided) {
        const ClaimVerdict v = judge_claim(r, r.claims[decided], clock);
        if (v == CLAIM_WAITING && !over) break;
        if (v == CLAIM_CREDITED) {
          ++out.credited;
          out.credited_positions.push_back(r.claims[decided].position);
        } else {
          ++out.refused;
        }
      }
      std::copy(r.claims + decided, r.claims + r.claim_count, r.claims);
      r.claim_count -= decided;
    };
    out.credited_positions.reserve(ride.claims.size());
    int32_t newest = 0;
    allocation_counter::start();
    for (const Arrival& a : arrivals) {
      if (a.state && a.state->tick > newest) {
        if (check_state(r, a.state->tick, a.state->frame.bytes, a.at) == STATE_ACCEPTED) newest = a.state->tick;
        else ++out.states_refused;
      }
      if (a.claim) {
        EXPECT_TRUE(add_claim(r, a.claim->position, a.claim->tick));
      }
      settle(a.at, false);
    }
    settle(arrivals.empty() ? 0 : arrivals.back().at + 1, true);
    out.allocations = allocation_counter::stop();
    return out;
  }

  // A frame of the rider's bike with its frame body moved to (x, z).
  DemoFrame frame_at(const DemoFrame& like, double x, double z) {
    Bike& b = *race.slot_bike[0];
    apply_frame(b, like.bytes, DEMO_VERSION, 1);
    const Vec3 p = body_position(b.frame);
    for (int k = 0; k < BODY_COUNT; ++k) {
      const Vec3 q = body_position(bike_body(b, k));
      dBodySetPosition(bike_body(b, k), q.x - p.x + x, q.y, q.z - p.z + z);
    }
    return encode_frame(b);
  }

  Ride honest;
  BikeInfo bike;
  int32_t drop = 0;
  Vec3 start;
};

TEST_F(RideCheckTest, AnHonestRideIsCreditedAndForgedOnesAreRefused) {
  ride_a_lap();
  ASSERT_GE(honest.claims.size(), 4u);
  const int lap_line = track().timing.first_lap_count - 1;

  // Forgeries of the honest ride.
  auto standing = [&] {
    Ride r = honest;
    for (SentState& s : r.states) s.frame = honest.states.front().frame;
    return r;
  };
  auto earlier_claims = [&] {
    Ride r = honest;
    for (RideClaim& c : r.claims) c.tick -= 2 * TICKS_PER_SECOND;
    return r;
  };
  auto teleports = [&] {
    // Every state after the drop is at the next gate's line.
    Ride r = honest;
    int next = 0;
    for (SentState& s : r.states) {
      if (s.tick <= drop) continue;
      const TimingGate& g = track().timing.gates[static_cast<size_t>(sequence_gate(next++ % 4))];
      s.frame = frame_at(s.frame, g.centre[0] + g.direction[0], g.centre[2] + g.direction[2]);
    }
    return r;
  };
  auto ten_times_as_fast = [&] {
    // The coach's path in a tenth of its time: a lap no bike can ride
    // (under four seconds: 520 ft at 142 ft/s), crossings claimed to match.
    Ride r;
    int after_drop = 0;
    for (const SentState& s : honest.states) {
      if (s.tick <= drop) r.states.push_back(s);
      else if (after_drop++ % 10 == 0) r.states.push_back({drop + (s.tick - drop) / 10, s.frame});
    }
    for (RideClaim c : honest.claims) r.claims.push_back({c.position, drop + (c.tick - drop) / 10});
    return r;
  };
  auto waits_in_a_gate = [&] {
    // Teleported into the lap line's gate after the last crossing before
    // it, and waiting there long enough to be followed from there.
    Ride r = honest;
    const int32_t at = honest.claims[honest.claims.size() - 2].tick + 8;
    const TimingGate& g = track().timing.gates[static_cast<size_t>(sequence_gate(lap_line))];
    for (SentState& s : r.states)
      if (s.tick >= at) s.frame = frame_at(s.frame, g.centre[0] + 3 * g.direction[0], g.centre[2] + 3 * g.direction[2]);
    return r;
  };

  // Stands still for `still` ticks where it was half a second before the
  // lap line (or, `from_afar`, at the ground's corner furthest from the lap
  // line's gate, having got there), then is put into the lap line's gate,
  // as a robot's rescue puts it, and claims the crossing there (the finish
  // of this one-lap race).
  auto put_into_the_lap_line = [&](int32_t still, bool from_afar) {
    size_t lap = 0;
    while (honest.claims[lap].position != lap_line) ++lap;
    size_t stood = 0;
    while (honest.states[stood + 1].tick <= honest.claims[lap].tick - TICKS_PER_SECOND / 2) ++stood;
    Ride r;
    r.states.assign(honest.states.begin(), honest.states.begin() + static_cast<long>(stood) + 1);
    r.claims.assign(honest.claims.begin(), honest.claims.begin() + static_cast<long>(lap));
    const TimingGate& g = track().timing.gates[static_cast<size_t>(sequence_gate(lap_line))];
    const DemoFrame& like = honest.states[stood].frame;
    const double extent = track().terrain.extent;
    const double far_x = g.centre[0] < extent / 2 ? extent : 0, far_z = g.centre[2] < extent / 2 ? extent : 0;
    EXPECT_GT(std::hypot(far_x - g.centre[0], far_z - g.centre[2]), ride_limits().rescue_reach + 2 * GATE_MARGIN);
    const DemoFrame standing = from_afar ? frame_at(like, far_x, far_z) : like;
    int32_t t = honest.states[stood].tick;
    for (const int32_t until = t + still; t < until;) r.states.push_back({t += 4, standing});
    r.claims.push_back({lap_line, t + 3});
    const DemoFrame in_gate = frame_at(like, g.centre[0] + 3 * g.direction[0], g.centre[2] + 3 * g.direction[2]);
    for (int k = 0; k < 2 * ELSEWHERE_STATES; ++k) r.states.push_back({t += 4, in_gate});
    return r;
  };

  struct Case {
    const char* name;
    std::function<Ride()> forge;
    Link link;
    bool states_refused;
    bool all_credited;  // else none of the lap line
  };
  const Case cases[] = {
      {"honest on a lossy, lagging link", [&] { return honest; }, {}, false, true},
      {"honest on a perfect link", [&] { return honest; }, {false, 0}, false, true},
      {"stands at the start and claims every gate", standing, {}, false, false},
      {"claims every crossing two seconds early", earlier_claims, {}, false, false},
      {"teleports from gate to gate", teleports, {}, true, false},
      {"claims a lap no bike can ride", ten_times_as_fast, {}, true, false},
      {"waits inside the lap line's gate", waits_in_a_gate, {}, true, false},
      {"runs its clock far ahead of the server's", [&] { return honest; }, {true, -2 * STATE_TICKS_AHEAD}, true, false},
      // A robot's rescue into a gate keeps the crossing; standing still
      // shorter, or a way longer than a rescue's, does not.
      {"rescued into the lap line's gate", [&] { return put_into_the_lap_line(RESCUE_STILL_TICKS, false); }, {}, false, true},
      {"stands still too briefly before it is put into the lap line's gate",
       [&] { return put_into_the_lap_line(RESCUED_AFTER_TICKS - 2 * TICKS_PER_SECOND, false); }, {}, true, false},
      {"put into the lap line's gate from further than a rescue",
       [&] { return put_into_the_lap_line(RESCUE_STILL_TICKS, true); }, {}, true, false},
  };
  RideCheck r;
  reserve_ride_check(r, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ride ride = c.forge();
    const Outcome out = follow(ride, c.link, r);
    // The server allocates nothing per packet, whatever the packets say.
    EXPECT_EQ(out.allocations, 0);
    if (c.all_credited) {
      EXPECT_EQ(out.credited, static_cast<int>(ride.claims.size()));
      EXPECT_EQ(out.refused, 0);
    } else {
      EXPECT_EQ(std::count(out.credited_positions.begin(), out.credited_positions.end(), lap_line), 0);
      EXPECT_GT(out.refused, 0);
    }
  }
}

}  // namespace
