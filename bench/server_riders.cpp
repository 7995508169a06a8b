// The game server's work for 40 riders on "dunecreek", in process and on a
// simulated clock: each rider joins, starts from its gate and rides the
// straight lines through the timing gates at its own steady pace (50 to 70
// ft/s), sending a state every fourth tick and, behind the state that shows
// it, a claim for every gate its front wheel went through, and
// acknowledging the server's reliable messages; the server relays 32 times
// a second. What the server sends
// goes to a sink: the kernel's socket calls are not counted.
//
// Reported per second of race, as shares of one core: the whole server
// (server_pct), the checks that follow the riders (checks_pct: the same
// states and claims through the ride checks alone), and the server without
// them (before_checks_pct, the first less the second); crossings credited
// and refused, states refused.
//
// The game data comes from the build's game folder, or from BL_HOME when
// set. With BL_TRAFFIC_RECORDING=FILE the race is also recorded as
// bermline-server --record-traffic records one, for --replay.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/units.h"
#include "physics/bike.h"
#include "physics/bike_load.h"
#include "physics/bike_tick.h"
#include "protocol/messages.h"
#include "race/demo_frame.h"
#include "race/lap_timing.h"
#include "race/race_core.h"
#include "race/race_session.h"
#include "race/starting_gate.h"
#include "server/ride_check.h"
#include "server/server.h"
#include "server/traffic_record.h"
#include "testkit.h"
#include "track/timing_gates.h"
#include "track/track.h"

namespace {

constexpr int RIDERS = 40;
constexpr double RACE_SECONDS = 60;  // after the gate drop
constexpr double START = 1000;       // the simulated clock's start (s)

double cpu_seconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Rider {
  ServerAddress address;
  int32_t slot = -1;
  uint32_t key = 0;
  double speed = 60, along = 0;
  std::vector<Vec3> path;  // its start, then each gate's line in lap order
  int gates_passed = 0;
  std::vector<int32_t> log;
  DemoFrame shown;  // the state after the last tick
  std::vector<int32_t> acks;
  std::vector<RideClaim> unsent;  // crossings to claim after the next state
  int32_t claims_sent = 0;
  RideCheck check;  // the same states and claims through the checks alone
};

Rider riders[RIDERS];
Bike* model = nullptr;

Rider* rider_at(const ServerAddress& a) {
  for (Rider& r : riders)
    if (same_address(r.address, a)) return &r;
  return nullptr;
}

// What the server sends: the accept's slot and key, and reliable messages
// to acknowledge; the rest is thrown away.
void sink(const ServerAddress& to, const uint8_t* bytes, int length) {
  Rider* r = rider_at(to);
  if (!r) return;
  Accept accept;
  ServerReliable reliable;
  if (decode(bytes, length, &accept)) {
    r->slot = accept.slot;
    r->key = accept.key;
  } else if (decode(bytes, length, &reliable)) {
    r->acks.push_back(reliable.sequence);
  }
}

double simulated_now = START;

// A real server on the simulated clock, its sends going to the sink.
bool start_server() {
  ServerConfig config;
  config.data_dir = std::getenv("BL_HOME") ? std::getenv("BL_HOME") : testkit::game_dir();
  config.home_dir = testkit::scratch_dir("server-bench-home");
  config.port = 0;
  config.tracks = {"dunecreek"};
  config.laps = 1;
  config.races = 1;
  config.gate_drop_seconds = 2;
  config.seed = 12345;
  if (const char* recording = std::getenv("BL_TRAFFIC_RECORDING")) config.record_path = recording;
  simulated_now = START;
  set_server_clock([] { return simulated_now; });
  if (!server_start(config, nullptr, stderr)) return false;
  server.sink = sink;
  model = load_bike("crf250(2009)", RACE_SLOTS - 1, "1", nullptr, nullptr, nullptr, nullptr);
  return true;
}

void stop_server() {
  free_bike(model);
  model = nullptr;
  server_shut_down();
  server.sink = nullptr;
  set_server_clock(nullptr);
}

template <typename M>
void send(Rider& r, const M& m, double now) {
  const Datagram d = encode(m);
  record_datagram('i', r.address, d.bytes, d.size);
  server_handle_datagram(r.address, d.bytes, d.size, now);
}

ClientHeader head(const Rider& r, uint8_t type) { return {type, r.slot, r.key}; }

// Where a rider is `along` feet down its path, and which way it faces.
DemoFrame place(const Rider& r, double along) {
  size_t k = 1;
  for (; k + 1 < r.path.size() && along > length(r.path[k] - r.path[k - 1]); ++k) along -= length(r.path[k] - r.path[k - 1]);
  const Vec3 a = r.path[k - 1], b = r.path[k];
  const double leg = std::max(length(b - a), 1e-9);
  const Vec3 at = a + (b - a) * std::min(along / leg, 1.0);
  place_bike(*model, at.x, at.z, std::atan2(-(b.x - a.x), -(b.z - a.z)));
  return encode_frame(*model);
}

void BM_ServerForty(benchmark::State& state) {
  double server_cpu = 0, checks_cpu = 0;
  int credited = 0, refused = 0, states_refused = 0;
  for (auto _ : state) {
    if (!start_server()) {
      state.SkipWithError("the server did not start");
      return;
    }
    double now = START;
    record_pass(now);
    for (int k = 0; k < RIDERS; ++k) {
      Rider& r = riders[k];
      r = Rider();
      net_resolve(&r.address, ("127.0.0.1:" + std::to_string(40000 + k)).c_str(), 0);
      r.speed = 50 + 20.0 * k / RIDERS;
      send(r, ConnectRequest{}, now);
      send(r, ClientInfo{head(r, PACKET_CLIENT_INFO), 0, "crf250(2009)||||\n" + std::to_string(k + 1) + "\nrider"}, now);
      send(r, SessionAck{head(r, PACKET_TRACK_ACK), server.session.id}, now);
      send(r, RiderAck{head(r, PACKET_RIDER_ACK), server.session.id, NO_SLOT - 1}, now);
      send(r, SessionAck{head(r, PACKET_STARTED_ACK), server.session.id}, now);
      const StartPose start = start_pose(server.clients[r.slot].gate);
      r.path.push_back({start.x, 0, start.z});
      for (int p = 0; p < track().timing.first_lap_count; ++p) {
        const TimingGate& g = track().timing.gates[static_cast<size_t>(sequence_gate(p))];
        r.path.push_back({g.centre[0] + 3 * g.direction[0], 0, g.centre[2] + 3 * g.direction[2]});
      }
      r.shown = place(r, 0);
      start_ride_check(r.check, &model->info, r.path[0], server.session.gate_drop_tick);
      r.log.reserve(256);
    }
    const int32_t drop = server.session.gate_drop_tick;
    const int32_t end = drop + static_cast<int32_t>(RACE_SECONDS * TICKS_PER_SECOND);
    for (int32_t tick = 1; tick < end; ++tick) {
      now = simulated_now = START + tick * dt;
      // A pass of the server's loop: what arrived, then its ticks.
      record_pass(now);
      double began;
      for (Rider& r : riders) {
        if (tick % 4 == 0) {
          began = cpu_seconds();
          send(r, StateReport{head(r, PACKET_STATE), server.session.id, tick, tick, r.shown.bytes}, now);
          server_cpu += cpu_seconds() - began;
          began = cpu_seconds();
          states_refused += check_state(r.check, tick, r.shown.bytes, tick) != STATE_ACCEPTED;
          checks_cpu += cpu_seconds() - began;
          // The crossings this state shows, claimed behind it (a client
          // claims one the tick after; this one waits for its state, so the
          // server decides every claim as it comes).
          for (const RideClaim& c : r.unsent) {
            uint8_t claim[LAP_CLAIM_BYTES];
            encode(LapClaim{server.session.id, c.position, c.tick}, claim, sizeof claim);
            began = cpu_seconds();
            send(r, ClientReliable{head(r, PACKET_RELIABLE), r.claims_sent++, MESSAGE_LAPS, Payload(claim, sizeof claim)}, now);
            server_cpu += cpu_seconds() - began;
            began = cpu_seconds();
            add_claim(r.check, c.position, c.tick);
            checks_cpu += cpu_seconds() - began;
          }
          r.unsent.clear();
        }
        for (int32_t sequence : r.acks) {
          began = cpu_seconds();
          send(r, ClientAck{head(r, PACKET_ACK), sequence}, now);
          server_cpu += cpu_seconds() - began;
        }
        r.acks.clear();
        // This tick's ride, and the crossing the client would claim.
        if (tick > drop) r.along += r.speed * dt;
        r.shown = place(r, r.along);
        const int position = gate_crossed(r.gates_passed, r.log, frame_front_wheel(model->info, r.shown.bytes));
        if (position < 0) continue;
        store_crossing(r.gates_passed, r.log, position, tick);
        r.unsent.push_back({position, tick});
      }
      began = cpu_seconds();
      server_advance(now);
      server_cpu += cpu_seconds() - began;
      // The checks alone decide their claims as the server does, once a relay.
      if (tick % 4 != 0) continue;
      const double judging = cpu_seconds();
      for (Rider& r : riders) {
        int decided = 0;
        for (; decided < r.check.claim_count; ++decided)
          if (judge_claim(r.check, r.check.claims[decided], tick) == CLAIM_WAITING) break;
        std::copy(r.check.claims + decided, r.check.claims + r.check.claim_count, r.check.claims);
        r.check.claim_count -= decided;
      }
      checks_cpu += cpu_seconds() - judging;
    }
    credited = refused = 0;
    for (const Rider& r : riders) {
      const Bike* b = race.slot_bike[r.slot];
      credited += b ? b->gates_passed : 0;
    }
    refused = server.refusals.crossings;
    stop_server();
  }
  const double seconds = state.iterations() * (RACE_SECONDS + 2);
  state.counters["server_pct"] = 100 * server_cpu / seconds;
  state.counters["checks_pct"] = 100 * checks_cpu / seconds;
  state.counters["before_checks_pct"] = 100 * (server_cpu - checks_cpu) / seconds;
  state.counters["credited_positions"] = credited;
  state.counters["crossings_refused"] = refused;
  state.counters["states_refused"] = states_refused;
}
BENCHMARK(BM_ServerForty)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
