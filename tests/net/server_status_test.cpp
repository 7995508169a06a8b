// The game server's status answer in process: it tells the race actually
// running (track, stage, riders, laps or minutes, password, name and
// message of the day), is never larger than the query, is not given to a
// query cut short or to a flood, and does not touch the race.
#include <string>

#include <gtest/gtest.h>

#include "server_peers.h"
#include "testkit.h"

namespace {

class ServerStatusTest : public ::testing::Test, public ServerPeers {
 protected:
  void TearDown() override { stop_server(); }

  // Asks from `p` and reads the one answer (false when none came).
  bool ask(const Peer& p, ServerStatus* out, uint32_t nonce = 42) {
    const Datagram q = encode(StatusQuery{nonce});
    from(p, q);
    answers = replies(p);
    if (answers.size() != 1) return false;
    EXPECT_LE(answers[0].size(), static_cast<size_t>(q.size));
    return decode(answers[0].data(), static_cast<int>(answers[0].size()), out) && out->nonce == nonce;
  }

  std::vector<Bytes> answers;
};

TEST_F(ServerStatusTest, AnswerTellsTheRaceRunning) {
  ServerConfig config;
  config.name = "Flats by night";
  config.motd = "ride fair";
  config.password = "secret";
  config.max_riders = 8;
  config.laps = 2;
  config.minutes = 0;
  start_server(config, "flats");
  Peer& asker = peer("127.0.0.2");
  ServerStatus s;
  ASSERT_TRUE(ask(asker, &s));
  EXPECT_EQ(s.name, "Flats by night");
  EXPECT_EQ(s.motd, "ride fair");
  EXPECT_EQ(s.track, "flats");
  EXPECT_EQ(s.stage, STAGE_WARM_UP);
  EXPECT_TRUE(s.password);
  EXPECT_EQ(s.riders, 0);
  EXPECT_EQ(s.max_riders, 8);
  EXPECT_EQ(s.laps, 2);
  EXPECT_EQ(s.race_seconds, 0);
  EXPECT_EQ(s.protocol, SERVER_PROTOCOL);

  // Two riders: one only joined (not counted until it says who it is),
  // one through the handshake into the race.
  config.password.clear();
  config.gate_drop_seconds = 1;
  start_server(config, "flats");
  Peer& joined = peer();
  join(joined);
  Peer& rider = peer();
  race(rider, "crf250||||\n1\nA");
  ASSERT_TRUE(ask(asker, &s));
  EXPECT_FALSE(s.password);
  EXPECT_EQ(s.riders, 1);
  EXPECT_EQ(s.stage, STAGE_WARM_UP);
  // Past the gate drop the race is on.
  for (int k = 0; k < 8 && server.session.clock < server.session.gate_drop_tick; ++k) {
    now += 0.5;
    server_advance(now);
  }
  ASSERT_GE(server.session.clock, server.session.gate_drop_tick);
  ASSERT_TRUE(ask(asker, &s, 43));
  EXPECT_EQ(s.stage, STAGE_RACING);
}

TEST_F(ServerStatusTest, TimedRaceGivesItsMinutes) {
  ServerConfig config;
  config.minutes = 5;
  config.laps = 1;
  start_server(config, "flats");
  ServerStatus s;
  ASSERT_TRUE(ask(peer(), &s));
  EXPECT_EQ(s.race_seconds, 300);
  EXPECT_EQ(s.laps, 1);
}

TEST_F(ServerStatusTest, ShortQueriesAndFloodsGetNothingAndTheRaceGoesOn) {
  start_server(ServerConfig(), "flats");
  Peer& rider = peer();
  race(rider, "crf250||||\n1\nA");
  replies(rider);
  Peer& asker = peer("127.0.0.3");
  const Datagram q = encode(StatusQuery{1});
  for (int cut = 0; cut < q.size; ++cut) server_handle_datagram(asker.address, q.bytes, cut, now);
  EXPECT_TRUE(replies(asker).empty());
  // One host asking many times a second gets a bounded number of answers.
  for (int n = 0; n < 200; ++n) from(asker, q);
  const size_t answered = replies(asker).size();
  EXPECT_GE(answered, 1u);
  EXPECT_LE(answered, static_cast<size_t>(STATUS_HOST_BURST) + 1);
  EXPECT_GT(server.traffic.status_limited, 0u);
  // The rider is untouched: still racing, sent nothing because of it.
  EXPECT_EQ(server.clients[rider.slot].phase, PHASE_RACING);
  EXPECT_EQ(server_rider_count(), 1);
  EXPECT_TRUE(replies(rider).empty());
}

}  // namespace

namespace {

TEST(ServerListingConfig, ShippedExampleAndListingOptionsRead) {
  ServerConfig config;
  std::string error;
  const std::string example = testkit::read_file(testkit::fixtures_dir() + "/../../dist/systemd/example.conf");
  ASSERT_FALSE(example.empty());
  ASSERT_TRUE(read_server_config_text(example, &config, &error)) << error;
  EXPECT_EQ(config.port, 19801);
  EXPECT_EQ(config.name, "Dune Creek - 3 laps, all welcome");
  EXPECT_EQ(config.masters, std::vector<std::string>{"list.example.net"});
  // "master" repeats; "name" is cut to what a status answer carries; an
  // empty master is an error on its line.
  ASSERT_TRUE(read_server_config_text("master a.example\nmaster b.example:19999\nname " + std::string(200, 'x') + "\n",
                                      &config, &error));
  EXPECT_EQ(config.masters.size(), 3u);
  EXPECT_EQ(config.name.size(), static_cast<size_t>(STATUS_NAME_MAX));
  EXPECT_FALSE(read_server_config_text("port 19800\nmaster\n", &config, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

}  // namespace
