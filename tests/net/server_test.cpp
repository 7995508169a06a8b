// The server's packet handling, in process, against client sockets on
// loopback: joining, a full server, the password, the handshake to the
// start, and packets that must be refused or ignored.
#include <unistd.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "core/ripemd160.h"
#include "net/packet.h"
#include "net/udp.h"
#include "race/race_network.h"
#include "server/server.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One client socket and the address the server sees it at.
struct Peer {
  int socket = -1;
  ServerAddress address;
  int32_t slot = -1;
  uint32_t key = 0;
};

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(net_resolve(&loopback, "127.0.0.1", 0), 1);
    start(ServerConfig());
  }
  void TearDown() override {
    for (Peer& p : peers) net_close(p.socket);
    net_close(server.socket);
    server.socket = -1;
    set_race_network_hooks({});
  }
  void start(ServerConfig config) {
    net_close(server.socket);
    server_start_bare(config, "flats");
    server.out = nullptr;
    server.socket = net_open_bound(0, &loopback);
    ASSERT_GE(server.socket, 0);
  }
  Peer& peer() {
    Peer p;
    p.socket = net_open_bound(0, &loopback);
    net_resolve(&p.address, ("127.0.0.1:" + std::to_string(net_local_port(p.socket))).c_str(), 0);
    peers.push_back(p);
    return peers.back();
  }
  void from(const Peer& p, const PacketWriter& w) { server_handle_datagram(p.address, w.bytes, w.size, now); }
  // Everything the server sent to a peer so far.
  std::vector<Bytes> replies(const Peer& p) {
    std::vector<Bytes> all;
    uint8_t buffer[2048];
    for (int quiet = 0; quiet < 20;) {
      ServerAddress sender;
      const int n = net_receive(p.socket, buffer, sizeof buffer, &sender);
      if (n < 0) {
        ++quiet;
        usleep(500);
        continue;
      }
      all.emplace_back(buffer, buffer + n);
    }
    return all;
  }
  static bool has_type(const std::vector<Bytes>& all, uint8_t type) {
    for (const Bytes& b : all)
      if (!b.empty() && b[0] == type) return true;
    return false;
  }
  PacketWriter connect_packet() {
    PacketWriter w(PACKET_CONNECT);
    w.byte(0).byte(0).byte(0).byte(0).i32(0).i32(CLIENT_PROTOCOL);
    return w;
  }
  // Connects and reads the accept.
  void join(Peer& p) {
    from(p, connect_packet());
    for (const Bytes& b : replies(p))
      if (b[0] == PACKET_ACCEPT && b.size() == 13) {
        p.slot = static_cast<int32_t>(get_u32(&b[1]));
        p.key = get_u32(&b[5]);
      }
  }
  PacketWriter head(const Peer& p, uint8_t type) {
    PacketWriter w(type);
    w.i32(p.slot).i32(static_cast<int32_t>(p.key));
    return w;
  }
  void info(const Peer& p, int32_t proof, const char* text) {
    PacketWriter w = head(p, PACKET_CLIENT_INFO);
    w.i32(proof);
    const uint8_t zeros[28] = {};
    w.raw(zeros, 28).raw(text, std::strlen(text));
    from(p, w);
  }

  ServerAddress loopback;
  std::deque<Peer> peers;  // references stay valid as peers are added
  double now = 100;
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
  from(c, connect_packet());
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
  Ripemd160 digest;
  digest.update("secret", 6);
  uint8_t key[4];
  put_u32(key, b.key);
  digest.update(key, 4);
  const Ripemd160::Digest d = digest.finish();
  const uint8_t reversed[4] = {d[3], d[2], d[1], d[0]};
  info(b, static_cast<int32_t>(get_u32(reversed)), "crf250||||\n2\nB");
  const std::vector<Bytes> welcome = replies(b);
  EXPECT_TRUE(has_type(welcome, PACKET_RACE));
  EXPECT_EQ(server.clients[b.slot].name, "B");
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
  PacketWriter track_ack = head(b, PACKET_TRACK_ACK);
  track_ack.i32(session);
  from(b, track_ack);
  std::vector<Bytes> got = replies(b);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][0], PACKET_RIDER);
  EXPECT_EQ(get_u32(&got[0][5]), 0u);
  EXPECT_EQ(std::string(got[0].begin() + 9, got[0].end()), "crf250||||\n1\nA");
  PacketWriter rider_ack = head(b, PACKET_RIDER_ACK);
  rider_ack.i32(session).i32(0);
  from(b, rider_ack);
  got = replies(b);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][0], PACKET_START);
  EXPECT_EQ(get_u32(&got[0][5]), 0u);  // first to start: gate 0
  // A wrong session is ignored.
  PacketWriter stale = head(a, PACKET_TRACK_ACK);
  stale.i32(session + 5);
  from(a, stale);
  EXPECT_TRUE(replies(a).empty());
  PacketWriter a_ack = head(a, PACKET_TRACK_ACK);
  a_ack.i32(session);
  from(a, a_ack);
  PacketWriter a_riders = head(a, PACKET_RIDER_ACK);
  a_riders.i32(session).i32(1);
  from(a, a_riders);
  got = replies(a);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back()[0], PACKET_START);
  EXPECT_EQ(get_u32(&got.back()[5]), 1u);

  // Started: the clock runs from here.
  PacketWriter started = head(b, PACKET_STARTED_ACK);
  started.i32(session);
  from(b, started);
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
  PacketWriter as_a(PACKET_DISCONNECT);
  as_a.i32(a.slot).i32(static_cast<int32_t>(b.key));
  from(b, as_a);
  PacketWriter wrong_key(PACKET_DISCONNECT);
  wrong_key.i32(a.slot).i32(static_cast<int32_t>(a.key ^ 1));
  from(a, wrong_key);
  Peer& stranger = peer();
  PacketWriter copied(PACKET_DISCONNECT);
  copied.i32(a.slot).i32(static_cast<int32_t>(a.key));
  from(stranger, copied);
  EXPECT_EQ(server.traffic.ignored, ignored + 3);
  EXPECT_EQ(server_rider_count(), 2);
  // Every cut of every packet type: nothing crashes or joins or leaves.
  for (uint8_t type = 0; type < 20; ++type) {
    if (type == PACKET_CONNECT || type == PACKET_DISCONNECT) continue;  // whole at 1 and 9 bytes
    PacketWriter w = head(a, type);
    w.i32(server.session.id).i32(0).i32(0).i32(0);
    for (int cut = 1; cut < w.size; ++cut) server_handle_datagram(a.address, w.bytes, cut, now);
  }
  EXPECT_EQ(server_rider_count(), 2);
  EXPECT_EQ(server.clients[a.slot].name, "A");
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
    PacketWriter chat = head(a, PACKET_RELIABLE);
    chat.i32(seq).byte(MESSAGE_CHAT).raw("spam", 4);
    from(a, chat);
    ASSERT_LE(server.clients[b.slot].out_count, SERVER_OUT_QUEUE);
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

TEST_F(ServerTest, RacingAllocatesNothingPerPacket) {
  // Two riders through the handshake into the race (the clock runs).
  Peer* both[2] = {&peer(), &peer()};
  for (Peer* p : both) {
    join(*p);
    info(*p, 0, "crf250||||\n1\nA");
  }
  const int32_t session = server.session.id;
  for (Peer* p : both) {
    PacketWriter track_ack = head(*p, PACKET_TRACK_ACK);
    track_ack.i32(session);
    from(*p, track_ack);
    PacketWriter rider_ack = head(*p, PACKET_RIDER_ACK);
    rider_ack.i32(session).i32(1);
    from(*p, rider_ack);
    PacketWriter started = head(*p, PACKET_STARTED_ACK);
    started.i32(session);
    from(*p, started);
    ASSERT_EQ(server.clients[p->slot].phase, PHASE_RACING);
  }
  uint8_t frame[DEMO_FRAME_BYTES] = {};
  auto state = [&](Peer& p, int32_t tick) {
    PacketWriter w = head(p, PACKET_STATE);
    w.i32(session).i32(server.session.clock).i32(tick).raw(frame, DEMO_FRAME_BYTES);
    return w;
  };
  // Warm up: the first relays and queues.
  for (int tick = 1; tick < 20; ++tick) {
    for (Peer* p : both) from(*p, state(*p, tick));
    now += 1.0 / 32;
    server_advance(now);
  }
  for (Peer* p : both) replies(*p);
  allocation_counter::start();
  for (int tick = 20; tick < 400; ++tick) {
    for (Peer* p : both) from(*p, state(*p, tick));
    now += 1.0 / 32;
    server_advance(now);
  }
  EXPECT_EQ(allocation_counter::stop(), 0);
  // And the states went round: each rider has the other's newest.
  EXPECT_EQ(server.clients[both[0]->slot].sent_tick[both[1]->slot], 399);
  EXPECT_EQ(server.clients[both[1]->slot].sent_tick[both[0]->slot], 399);
}

}  // namespace
