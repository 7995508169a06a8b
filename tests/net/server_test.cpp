// The server's packet handling, in process, against client sockets on
// loopback: joining, a full server, the password, the handshake to the
// start, and packets that must be refused or ignored.
#include <string>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "core/race_clock.h"
#include "protocol/password_proof.h"
#include "server_peers.h"

namespace {

class ServerTest : public ::testing::Test, public ServerPeers {
 protected:
  void SetUp() override { start(ServerConfig()); }
  void TearDown() override { stop_server(); }
  void start(const ServerConfig& config) { start_server(config); }
};

TEST_F(ServerTest, JoinsUpToTheLimitThenSaysFull) {
  ServerConfig config;
  config.max_riders = 2;
  start(config);
  Peer& a = peer();
  join(a);
  Peer& b = peer();
  join(b);
  EXPECT_EQ(a.slot, 0);
  EXPECT_EQ(b.slot, 1);
  EXPECT_NE(a.key, b.key);
  Peer& c = peer();
  from(c, encode(ConnectRequest{}));
  const std::vector<Bytes> got = replies(c);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], Bytes{PACKET_FULL});
  // A repeated connect gets the same slot and key back.
  const uint32_t key = a.key;
  join(a);
  EXPECT_EQ(a.slot, 0);
  EXPECT_EQ(a.key, key);
  EXPECT_EQ(server_rider_count(), 2);
}

TEST_F(ServerTest, WrongPasswordProofIsTurnedAway) {
  ServerConfig config;
  config.password = "secret";
  start(config);
  Peer& a = peer();
  join(a);
  info(a, 12345, "crf250||||\n1\nA");
  const std::vector<Bytes> got = replies(a);
  EXPECT_TRUE(has_type(got, PACKET_TEXT));
  EXPECT_TRUE(has_type(got, PACKET_DISCONNECTED));
  EXPECT_EQ(server_rider_count(), 0);

  Peer& b = peer();
  join(b);
  info(b, password_proof("secret", b.key), "crf250||||\n2\nB");
  const std::vector<Bytes> welcome = replies(b);
  EXPECT_TRUE(has_type(welcome, PACKET_RACE));
  EXPECT_EQ(server.clients[b.slot].rider.name, "B");
}

TEST_F(ServerTest, HandshakeDescribesTheOthersThenStartsInJoinOrder) {
  Peer& a = peer();
  join(a);
  info(a, 0, "crf250||||\n1\nA");
  Peer& b = peer();
  join(b);
  info(b, 0, "kx125||||\n2\nB");
  replies(a);
  replies(b);
  const int32_t session = server.session.id;
  // B acknowledges the track: A's description comes, then the start after
  // B has it.
  ack(b, PACKET_TRACK_ACK, session);
  std::vector<Bytes> got = replies(b);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][0], PACKET_RIDER);
  EXPECT_EQ(get_u32(&got[0][5]), 0u);
  EXPECT_EQ(std::string(got[0].begin() + 9, got[0].end()), "crf250||||\n1\nA");
  from(b, encode(RiderAck{head(b, PACKET_RIDER_ACK), session, 0}));
  got = replies(b);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][0], PACKET_START);
  EXPECT_EQ(get_u32(&got[0][5]), 0u);  // first to start: gate 0
  // A wrong session is ignored.
  ack(a, PACKET_TRACK_ACK, session + 5);
  EXPECT_TRUE(replies(a).empty());
  ack(a, PACKET_TRACK_ACK, session);
  from(a, encode(RiderAck{head(a, PACKET_RIDER_ACK), session, 1}));
  got = replies(a);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back()[0], PACKET_START);
  EXPECT_EQ(get_u32(&got.back()[5]), 1u);

  // Started: the clock runs from here.
  ack(b, PACKET_STARTED_ACK, session);
  EXPECT_TRUE(server.session.clock_running);
  EXPECT_TRUE(has_type(replies(b), PACKET_CLOCK));
}

TEST_F(ServerTest, ForeignAndMalformedPacketsChangeNothing) {
  Peer& a = peer();
  join(a);
  info(a, 0, "crf250||||\n1\nA");
  Peer& b = peer();
  join(b);
  info(b, 0, "crf250||||\n2\nB");
  replies(a);
  replies(b);
  // Every packet of B with A's slot, with a wrong key, or from a stranger's
  // address is ignored; A stays as it was.
  const uint64_t ignored = server.traffic.ignored;
  from(b, encode(Goodbye{{PACKET_DISCONNECT, a.slot, b.key}}));
  from(a, encode(Goodbye{{PACKET_DISCONNECT, a.slot, a.key ^ 1}}));
  Peer& stranger = peer();
  from(stranger, encode(Goodbye{head(a, PACKET_DISCONNECT)}));
  EXPECT_EQ(server.traffic.ignored, ignored + 3);
  EXPECT_EQ(server_rider_count(), 2);
  // Every cut of every packet type: nothing crashes or joins or leaves.
  for (uint8_t type = 0; type < 20; ++type) {
    if (type == PACKET_CONNECT || type == PACKET_DISCONNECT) continue;  // whole at 1 and 9 bytes
    Datagram w;
    PacketWriter(w).byte(type).i32(a.slot).i32(static_cast<int32_t>(a.key)).i32(server.session.id).i32(0).i32(0).i32(0);
    for (int cut = 1; cut < w.size; ++cut) server_handle_datagram(a.address, w.bytes, cut, now);
  }
  EXPECT_EQ(server_rider_count(), 2);
  EXPECT_EQ(server.clients[a.slot].rider.name, "A");
}

TEST_F(ServerTest, AFloodOfChatIsBoundedAndSilentClientsAreDropped) {
  Peer& a = peer();
  join(a);
  info(a, 0, "crf250||||\n1\nA");
  Peer& b = peer();
  join(b);
  info(b, 0, "crf250||||\n2\nB");
  // A floods chat that B never acknowledges: B's queue stays bounded and
  // B is dropped rather than the server growing without end.
  for (int seq = 0; seq < 500; ++seq) {
    from(a, encode(ClientReliable{head(a, PACKET_RELIABLE), seq, MESSAGE_CHAT, Payload(reinterpret_cast<const uint8_t*>("spam"), 4)}));
    ASSERT_LE(server.clients[b.slot].reliable.size(), SERVER_OUT_QUEUE);
  }
  EXPECT_EQ(server.clients[b.slot].phase, PHASE_FREE);
  // A keeps acknowledging nothing either and falls silent: dropped after 10 s.
  now += 5;
  server_advance(now);
  EXPECT_EQ(server_rider_count(), 0);  // A's queue overflowed too
  Peer& c = peer();
  join(c);
  EXPECT_EQ(server_rider_count(), 1);
  now += 11;
  server_advance(now);
  EXPECT_EQ(server_rider_count(), 0);
}

// The server counts its own ticks: the game's race clock, which a client in
// the same process races by, is left alone.
TEST_F(ServerTest, TheServerKeepsItsOwnClock) {
  race(peer(), "crf250||||\n1\nA");
  ASSERT_TRUE(server.session.clock_running);
  race_clock = -5;
  for (int k = 0; k < 64; ++k) {
    now += 1.0 / 32;
    server_advance(now);
  }
  EXPECT_GT(server.session.clock, 200);
  EXPECT_EQ(race_clock, -5);
}

TEST_F(ServerTest, RacingAllocatesNothingPerPacket) {
  // Two riders through the handshake into the race (the clock runs).
  Peer* both[2] = {&peer(), &peer()};
  for (Peer* p : both) {
    join(*p);
    info(*p, 0, "crf250||||\n1\nA");
  }
  const int32_t session = server.session.id;
  for (Peer* p : both) {
    ack(*p, PACKET_TRACK_ACK, session);
    from(*p, encode(RiderAck{head(*p, PACKET_RIDER_ACK), session, 1}));
    ack(*p, PACKET_STARTED_ACK, session);
    ASSERT_EQ(server.clients[p->slot].phase, PHASE_RACING);
  }
  uint8_t frame[DEMO_FRAME_BYTES] = {};
  // A state every fourth tick of the clients' clocks, a little behind the server's.
  auto state = [&](Peer& p) {
    return encode(StateReport{head(p, PACKET_STATE), session, server.session.clock, server.session.clock - 8, frame});
  };
  // Warm up: the first relays and queues.
  for (int k = 1; k < 20; ++k) {
    for (Peer* p : both) from(*p, state(*p));
    now += 1.0 / 32;
    server_advance(now);
  }
  for (Peer* p : both) replies(*p);
  allocation_counter::start();
  for (int k = 20; k < 400; ++k) {
    for (Peer* p : both) from(*p, state(*p));
    now += 1.0 / 32;
    server_advance(now);
  }
  EXPECT_EQ(allocation_counter::stop(), 0);
  // And the states went round: each rider has the other's newest.
  const int32_t newest = server.clients[both[0]->slot].state_tick;
  EXPECT_GT(newest, 1500);
  EXPECT_EQ(server.clients[both[0]->slot].sent_tick[both[1]->slot], newest);
  EXPECT_EQ(server.clients[both[1]->slot].sent_tick[both[0]->slot], newest);
}

}  // namespace
