// A race on loopback against the real bermline-server: an honest headless
// rider (bermline-sim --connect, the coach, on a lossy and lagging link)
// and three forging clients run here: one stands at its gate and claims
// every gate, one teleports from gate to gate, one rides the gates' path
// three times faster than any bike. None of them gets a crossing credited
// on the lap line, the two that send states no bike can ride are
// disconnected with the reason, and the honest rider finishes and wins.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/units.h"
#include "loopback_kit.h"
#include "net/udp.h"
#include "physics/bike.h"
#include "physics/bike_load.h"
#include "physics/bike_tick.h"
#include "protocol/messages.h"
#include "race/demo_frame.h"
#include "race/starting_gate.h"
#include "race_kit.h"
#include "server/ride_check.h"
#include "testkit.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include "track/track_load.h"

extern char** environ;

namespace {

// Starts a program with its output into a file.
pid_t spawn(const std::vector<std::string>& args, const std::string& out_path) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

enum Forgery { CLAIMS_UNRIDDEN_GATES, TELEPORTS, RIDES_TOO_FAST };

// A client that speaks the protocol correctly and lies about its rider.
struct Forger {
  Forgery forgery = CLAIMS_UNRIDDEN_GATES;
  std::string name, number;
  int socket = -1;
  ServerAddress server;
  int32_t slot = -1, gate = NO_SLOT, session = 0, gate_drop = 0, server_tick = 0, tick = 0;
  uint32_t key = 0;
  bool racing = false, gone = false;
  int32_t next_sequence = 0, next_claim = 0, last_claim_tick = 0;
  std::string last_text;
  double along = 0;  // feet along the gates' path (rides too fast)

  ClientHeader head(uint8_t type) const { return {type, slot, key}; }
  template <typename M>
  void send(const M& m) {
    const Datagram d = encode(m);
    net_send(socket, d.bytes, static_cast<size_t>(d.size), server);
  }
  void claim(int32_t position, int32_t at) {
    uint8_t payload[LAP_CLAIM_BYTES];
    encode(LapClaim{session, position, at}, payload, sizeof payload);
    send(ClientReliable{head(PACKET_RELIABLE), next_sequence++, MESSAGE_LAPS, Payload(payload, sizeof payload)});
    last_claim_tick = at;
  }
};

class ForgingRace : public race_kit::RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    write_track();
    select_flats();
    ASSERT_NE(LoadTrack("flats"), 0);
    model = load_bike("crf250(2009)", RACE_SLOTS - 1, "1", nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    free_bike(model);
    RaceTest::TearDown();
  }
  DemoFrame frame_at(double x, double z, double heading = 0) {
    place_bike(*model, x, z, heading);
    return encode_frame(*model);
  }
  Vec3 gate_line(int position) {
    const TimingGate& g = track().timing.gates[static_cast<size_t>(sequence_gate(position))];
    return {g.centre[0] + 2 * g.direction[0], 0, g.centre[2] + 2 * g.direction[2]};
  }

  // What the forger hears: the handshake, the clock, reliable messages.
  void hear(Forger& f) {
    uint8_t buffer[MAX_DATAGRAM + 1];
    ServerAddress from;
    for (int n; (n = net_receive(f.socket, buffer, sizeof buffer, &from)) >= 0;) {
      Accept accept;
      RaceAnnouncement race;
      StartRace start;
      ClockTick clock;
      StateRelay relay;
      ServerReliable reliable;
      ServerText text;
      if (decode(buffer, n, &accept) && f.slot < 0) {
        f.slot = accept.slot;
        f.key = accept.key;
        f.send(ClientInfo{f.head(PACKET_CLIENT_INFO), 0, "crf250(2009)||||\n" + f.number + "\n" + f.name});
      } else if (decode(buffer, n, &race)) {
        f.session = race.session;
        f.gate_drop = race.gate_drop_tick;
        f.send(SessionAck{f.head(PACKET_TRACK_ACK), f.session});
      } else if (decode(buffer, n, &start)) {
        f.gate = start.gate;
        f.send(SessionAck{f.head(PACKET_STARTED_ACK), f.session});
      } else if (decode(buffer, n, &clock)) {
        f.server_tick = std::max(f.server_tick, clock.server_tick);
        f.racing = true;
      } else if (decode(buffer, n, &relay)) {
        f.server_tick = std::max(f.server_tick, relay.server_tick);
      } else if (decode(buffer, n, &reliable)) {
        f.send(ClientAck{f.head(PACKET_ACK), reliable.sequence});
      } else if (decode(buffer, n, &text)) {
        f.last_text = std::string(text.text);
      } else if (buffer[0] == PACKET_RIDER) {
        f.send(RiderAck{f.head(PACKET_RIDER_ACK), f.session, NO_SLOT - 1});
      } else if (buffer[0] == PACKET_DISCONNECTED) {
        f.gone = true;
      }
    }
  }

  // A state every fourth tick of the server's clock, and the forger's claims.
  void lie(Forger& f) {
    if (!f.racing || f.gone || f.gate >= NO_SLOT || f.server_tick < f.tick + 4) return;
    f.tick = f.server_tick;
    const StartPose home = start_pose(f.gate);
    DemoFrame frame = frame_at(home.x, home.z, home.heading);
    const int lap_line = track().timing.first_lap_count - 1;
    if (f.tick > f.gate_drop) {
      if (f.forgery == CLAIMS_UNRIDDEN_GATES) {
        // At the gate all race; a gate claimed every two seconds.
        if (f.next_claim <= lap_line && f.tick - f.last_claim_tick > 2 * TICKS_PER_SECOND) f.claim(f.next_claim++, f.tick - 1);
      } else if (f.forgery == TELEPORTS) {
        // At the next gate's line in every state, each claimed.
        const int position = f.next_claim % (lap_line + 1);
        const Vec3 at = gate_line(position);
        frame = frame_at(at.x, at.z);
        f.claim(f.next_claim++, f.tick - 1);
      } else {
        // Along the straight lines between the gates at three times the
        // fastest bike's top speed, each gate claimed on reaching it.
        f.along += 3 * ride_limits().top_speed * 4 * dt;
        double left = f.along;
        int position = 0;
        Vec3 from{home.x, 0, home.z};
        for (; position <= lap_line; ++position) {
          const Vec3 to = gate_line(position);
          const double leg = length(to - from);
          if (left < leg) break;
          left -= leg;
          from = to;
        }
        const Vec3 to = gate_line(std::min(position, lap_line));
        const Vec3 at = position > lap_line ? from : from + (to - from) * (left / std::max(length(to - from), 1e-9));
        frame = frame_at(at.x, at.z);
        for (; f.next_claim < position; ++f.next_claim) f.claim(f.next_claim, f.tick - 1);
      }
    }
    f.send(StateReport{f.head(PACKET_STATE), f.session, f.server_tick, f.tick, frame.bytes});
  }

  Bike* model = nullptr;
};

// The number and the laps of each result row.
std::vector<std::pair<std::string, int>> numbers_and_laps(const std::string& out) {
  std::vector<std::pair<std::string, int>> rows;
  for (const std::string& text : result_rows(out)) {
    std::istringstream row(text);
    std::string number, bar, bike, bar2;
    int laps = -1;
    row >> number >> bar >> bike >> bar2 >> laps;
    rows.emplace_back(number, laps);
  }
  return rows;
}

TEST_F(ForgingRace, NoForgerGetsALapAndTheHonestRiderWins) {
  const std::string home = testkit::scratch_dir("forging");
  const std::string port = std::to_string(free_port());
  const std::string data = folders->data;
  const pid_t server_pid = spawn({"timeout", "200", BL_BERMLINE_SERVER, "--data", data, "--home", home + "server", "--port", port,
                                  "--tracks", "flats", "--laps", "1", "--races", "1", "--gate-drop", "8", "--finish-wait",
                                  "5", "--max-minutes", "2"},
                                 home + "server.out");
  ASSERT_GT(server_pid, 0);
  usleep(500 * 1000);
  const pid_t sim_pid = spawn({"timeout", "190", BL_BERMLINE_SIM, "--data", data, "--home", home + "sim", "--track", "flats",
                               "--connect", "127.0.0.1:" + port, "--max-seconds", "180", "--fake-lag", "200", "--fake-loss",
                               "10"},
                              home + "sim.out");
  ASSERT_GT(sim_pid, 0);

  Forger forgers[3];
  const Forgery kinds[3] = {CLAIMS_UNRIDDEN_GATES, TELEPORTS, RIDES_TOO_FAST};
  const char* names[3] = {"Claimer", "Teleporter", "Speeder"};
  for (int k = 0; k < 3; ++k) {
    forgers[k].forgery = kinds[k];
    forgers[k].name = names[k];
    forgers[k].number = std::to_string(91 + k);
  }
  ServerAddress loopback;
  net_resolve(&loopback, "127.0.0.1", 0);
  for (Forger& f : forgers) {
    f.socket = net_open_bound(0, &loopback);
    ASSERT_EQ(net_resolve(&f.server, ("127.0.0.1:" + port).c_str(), 0), 1);
  }
  // The forgers join once the honest rider has its gate, and then lie
  // until the server has ended its one race (bounded by its own timeout).
  bool joined = false;
  int status = -1;
  const auto begun = std::chrono::steady_clock::now();
  while (waitpid(server_pid, &status, WNOHANG) == 0) {
    if (!joined && testkit::read_file(home + "server.out").find("racing from gate 0") != std::string::npos) {
      for (Forger& f : forgers) f.send(ConnectRequest{});
      joined = true;
    }
    for (Forger& f : forgers) {
      hear(f);
      lie(f);
    }
    usleep(2000);
    if (std::chrono::steady_clock::now() - begun > std::chrono::seconds(240)) {
      kill(server_pid, SIGTERM);
      waitpid(server_pid, &status, 0);
      break;
    }
  }
  int sim_status = -1;
  waitpid(sim_pid, &sim_status, 0);
  for (Forger& f : forgers) net_close(f.socket);

  const std::string out = testkit::read_file(home + "server.out");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  ASSERT_TRUE(joined) << out;
  const auto rows = numbers_and_laps(out);
  ASSERT_EQ(rows.size(), 4u) << out;
  // The honest rider first with its lap; every forger without one.
  EXPECT_EQ(rows[0].second, 1) << out;
  EXPECT_NE(rows[0].first.rfind("9", 0), 0u) << out;
  for (const auto& [number, laps] : rows) EXPECT_TRUE(number.rfind("9", 0) != 0 || laps == 0) << number << "\n" << out;
  // Refused with reasons in the log, the two sending impossible states
  // told why and disconnected; the honest rider never refused.
  EXPECT_NE(out.find("(Claimer): crossing 0 (gate 0) at tick "), std::string::npos) << out;
  EXPECT_NE(out.find("(Teleporter) dropped: kept sending states no bike can ride"), std::string::npos) << out;
  EXPECT_NE(out.find("(Speeder) dropped: kept sending states no bike can ride"), std::string::npos) << out;
  EXPECT_EQ(forgers[1].last_text.rfind("Disconnected: states no bike can ride", 0), 0u) << forgers[1].last_text;
  EXPECT_EQ(forgers[2].last_text.rfind("Disconnected: states no bike can ride", 0), 0u) << forgers[2].last_text;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_FALSE(line.find("(coach ") != std::string::npos && line.find("refused") != std::string::npos) << line;
  EXPECT_NE(out.find("refusals: crossings_refused="), std::string::npos) << out;
  EXPECT_EQ(out.find("crossings_refused=0 "), std::string::npos) << out;
}

}  // namespace
