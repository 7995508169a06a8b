// The server's checks on the flats, in process: states no bike can ride are
// not relayed and a rider who keeps sending them is disconnected with the
// reason; a client flooding datagrams and a host flooding connect requests
// are cut down while the other riders go on; each race ends with a report
// of what was refused.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "core/units.h"
#include "physics/bike.h"
#include "physics/bike_load.h"
#include "physics/bike_tick.h"
#include "race/starting_gate.h"
#include "race_kit.h"
#include "server_peers.h"
#include "track/track_load.h"

namespace {

class ServerChecks : public race_kit::FlatsRace, public ServerPeers {
 protected:
  void SetUp() override {
    FlatsRace::SetUp();
    ASSERT_NE(LoadTrack("flats"), 0);
    ServerConfig config;
    config.gate_drop_seconds = 30;  // the race is not built while these run
    start_server(config);
    log = std::tmpfile();
    server.out = log;
    model = load_bike("crf250(2009)", RACE_SLOTS - 1, "1", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(model, nullptr);
  }
  void TearDown() override {
    free_bike(model);
    server.out = nullptr;
    std::fclose(log);
    stop_server();
    FlatsRace::TearDown();
  }
  // A state of a bike standing at (x, z).
  DemoFrame frame_at(double x, double z) {
    place_bike(*model, x, z, 0);
    return encode_frame(*model);
  }
  DemoFrame at_start(const Peer& p) {
    const StartPose s = start_pose(server.clients[p.slot].gate);
    return frame_at(s.x, s.z);
  }
  void state(const Peer& p, int32_t tick, const DemoFrame& f) {
    from(p, encode(StateReport{head(p, PACKET_STATE), server.session.id, server.session.clock, tick, f.bytes}));
  }
  // Moves the server's clock on by a relay (four ticks).
  void next_relay() {
    now += 4 * dt;
    server_advance(now);
  }
  std::string log_text() {
    std::fflush(log);
    std::rewind(log);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, log)) > 0) text.append(buffer, n);
    return text;
  }

  std::FILE* log = nullptr;
  Bike* model = nullptr;
};

TEST_F(ServerChecks, StatesNoBikeCanRideAreNotRelayedAndARiderWhoKeepsSendingThemIsDropped) {
  Peer& cheat = peer();
  race(cheat, "crf250(2009)||||\n7\nCheat");
  Peer& other = peer();
  race(other, "crf250(2009)||||\n8\nOther");
  state(cheat, server.session.clock, at_start(cheat));
  next_relay();
  replies(other);
  // From here every state is a hundred feet from the last: teleports.
  int sent = 0;
  for (; sent < 60 && server.clients[cheat.slot].phase == PHASE_RACING; ++sent) {
    state(cheat, server.session.clock, frame_at(100 + (sent % 2) * 300, 100));
    state(other, server.session.clock, at_start(other));
    next_relay();
  }
  EXPECT_GT(sent, static_cast<int>(STRIKE_LIMIT));
  EXPECT_LT(sent, 60);
  EXPECT_EQ(server.clients[cheat.slot].phase, PHASE_FREE);
  EXPECT_EQ(server.clients[other.slot].phase, PHASE_RACING);
  EXPECT_EQ(server.refusals.clients_dropped, 1);
  EXPECT_GE(server.refusals.states, static_cast<int>(STRIKE_LIMIT));
  // The cheat heard why; the other rider only ever saw it at its start.
  std::string why;
  for (const Bytes& b : replies(cheat))
    if (b[0] == PACKET_TEXT) why.assign(b.begin() + 1, b.end());
  EXPECT_EQ(why.rfind("Disconnected: states no bike can ride (", 0), 0u) << why;
  int relayed = 0;
  for (const Bytes& b : replies(other)) {
    StateRelay relay;
    if (!decode(b.data(), static_cast<int>(b.size()), &relay)) continue;
    for (int k = 0; k < relay.count && k < relay.records_held; ++k) relayed += static_cast<int>(state_record(relay, k).value & 63) == cheat.slot;
  }
  EXPECT_EQ(relayed, 0);
  EXPECT_NE(log_text().find("(Cheat): state refused: moved "), std::string::npos) << log_text();
}

TEST_F(ServerChecks, AFloodingClientIsCutToASaneRateAndTheOthersRideOn) {
  Peer& flood = peer();
  race(flood, "crf250(2009)||||\n7\nFlood");
  Peer& rider = peer();
  race(rider, "crf250(2009)||||\n8\nRider");
  // Five seconds' worth of what a rider sends, in one instant.
  for (int k = 0; k < 5000; ++k) from(flood, encode(ClientAck{head(flood, PACKET_ACK), k}));
  // (The handshake took a few of its tokens.)
  EXPECT_NEAR(static_cast<double>(server.refusals.datagrams_limited), 5000 - CLIENT_DATAGRAM_BURST, 8);
  state(rider, server.session.clock, at_start(rider));
  EXPECT_EQ(server.clients[rider.slot].state_tick, server.session.clock);
  // A second later the flooding client is heard again, at the rate.
  now += 1;
  const uint64_t before = server.refusals.datagrams_limited;
  for (int k = 0; k < 300; ++k) from(flood, encode(ClientAck{head(flood, PACKET_ACK), k}));
  EXPECT_EQ(server.refusals.datagrams_limited - before, static_cast<uint64_t>(300 - CLIENT_DATAGRAMS_PER_SECOND));
  EXPECT_NE(log_text().find("(Flood) sends too many datagrams"), std::string::npos);
}

TEST_F(ServerChecks, AHostFloodingConnectRequestsIsNotAnsweredAndOthersStillJoin) {
  ServerConfig config;
  config.max_riders = RACE_SLOTS;
  start_server(config);
  int answered = 0;
  for (int k = 0; k < 60; ++k) {
    Peer& p = peer("127.0.0.1");
    from(p, encode(ConnectRequest{}));
    answered += !replies(p).empty();
  }
  // Slots taken but never described are held to a few a host, the rest of
  // the requests get no answer at all (not even "full").
  EXPECT_EQ(answered, HALF_OPEN_PER_HOST);
  EXPECT_EQ(server.refusals.connects_limited, static_cast<uint64_t>(60 - HALF_OPEN_PER_HOST));
  Peer& elsewhere = peer("127.0.0.2");
  join(elsewhere);
  EXPECT_EQ(elsewhere.slot, HALF_OPEN_PER_HOST);
}

TEST_F(ServerChecks, EachRaceEndsWithAReportOfWhatWasRefused) {
  Peer& a = peer();
  race(a, "crf250(2009)||||\n7\nAlex");
  state(a, server.session.clock, at_start(a));
  next_relay();
  // A crossing of a gate it never went near, and a state far away.
  uint8_t claim[LAP_CLAIM_BYTES];
  encode(LapClaim{server.session.id, 0, server.session.clock}, claim, sizeof claim);
  from(a, encode(ClientReliable{head(a, PACKET_RELIABLE), 0, MESSAGE_LAPS, Payload(claim, sizeof claim)}));
  for (int k = 0; k < 3; ++k) {
    next_relay();
    state(a, server.session.clock, at_start(a));
  }
  state(a, server.session.clock + 1, frame_at(450, 450));
  server.session.over = true;
  next_relay();
  const std::string text = log_text();
  EXPECT_NE(text.find("rider 0 (Alex): crossing 0 (gate 0) at tick "), std::string::npos) << text;
  EXPECT_NE(text.find("refused: its states do not go through gate 0 near tick"), std::string::npos) << text;
  EXPECT_NE(text.find("refusals: crossings_refused=1 states_refused=1 clients_dropped=0"), std::string::npos) << text;
}

}  // namespace
