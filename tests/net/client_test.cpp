// The client against a hand-driven server on loopback: the handshake to a
// race on the flats, the clock, remote states, reliable messages, the
// state history, and datagrams that must be ignored.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/race_clock.h"
#include "core/ripemd160.h"
#include "net/client.h"
#include "net/udp.h"
#include "protocol/messages.h"
#include "protocol/password_proof.h"
#include "physics/bike.h"
#include "race/lap_timing.h"
#include "race/race_network.h"
#include "race/race_session.h"
#include "race_kit.h"
#include "track/track.h"

namespace {

double fake_time = 1000;
double fake_clock() { return fake_time; }

using Bytes = std::vector<uint8_t>;

class NetClientTest : public race_kit::FlatsRace {
 protected:
  void SetUp() override {
    FlatsRace::SetUp();
    fake_time = 1000;
    set_net_clock(fake_clock);
    ServerAddress loopback;
    ASSERT_EQ(net_resolve(&loopback, "127.0.0.1", 0), 1);
    server_socket = net_open_bound(0, &loopback);
    ASSERT_GE(server_socket, 0);
    install_net_client();
    net.fake_lag = 0;
    net.fake_loss = 0;
    set_rider_description("crf250|||| \n7\nTester");
    net_connect(("127.0.0.1:" + std::to_string(net_local_port(server_socket))).c_str(), "secret");
    net_update();
    ASSERT_TRUE(net_connected());
  }
  void TearDown() override {
    net_reset();
    net_close(server_socket);
    set_net_clock(nullptr);
    set_race_network_hooks({});
    FlatsRace::TearDown();
  }

  // The next datagram from the client (empty when none came).
  Bytes from_client() {
    uint8_t buffer[2048];
    for (int tries = 0; tries < 50; ++tries) {
      ServerAddress from;
      const int n = net_receive(server_socket, buffer, sizeof buffer, &from);
      if (n >= 0) {
        client_address = from;
        return Bytes(buffer, buffer + n);
      }
      usleep(1000);
    }
    return {};
  }
  // Every datagram the client sent so far.
  void drain() {
    while (!from_client().empty()) {
    }
  }
  // Sends a datagram to the client and lets it handle what arrived.
  void deliver(const Datagram& p, int from_socket = -1) {
    const uint64_t before = net.traffic.datagrams_received;
    net_send(from_socket >= 0 ? from_socket : server_socket, p.bytes, static_cast<size_t>(p.size), client_address);
    for (int tries = 0; tries < 200 && net.traffic.datagrams_received == before; ++tries) {
      usleep(1000);
      net_receive_all();
    }
  }
  static int32_t i32_at(const Bytes& b, int at) { return static_cast<int32_t>(get_u32(b.data() + at)); }

  static Datagram race_packet(int32_t session, const char* track_name) {
    return encode(RaceAnnouncement{session, 0, 2, 300, track().hash.data(), track_name});
  }
  static Datagram rider_packet(int32_t session, int32_t slot, const char* text) { return encode(RiderInfo{session, slot, text}); }

  // Accept into slot 2, announce the flats (session 77), describe a rider
  // in slot 5, start from gate 1, then the first clock at tick 100.
  void join_race() {
    Bytes connect = from_client();
    ASSERT_EQ(connect.size(), 13u);
    deliver(encode(Accept{2, 0x1234567}));
    ASSERT_EQ(net.net_state, NET_ACCEPTED);
    deliver(race_packet(77, "flats"));
    ASSERT_EQ(net.net_state, NET_TRACK_FOUND);
    deliver(rider_packet(77, 5, "crf250||||\n55\nOther"));
    ASSERT_EQ(net.net_state, NET_RIDERS);
    deliver(encode(StartRace{77, 1, "crf250||||\n7\nTester"}));
    ASSERT_EQ(net.net_state, NET_STARTED);
    ASSERT_NE(race.slot_bike[5], nullptr);
    deliver(encode(ClockTick{77, 100, 0}));
    ASSERT_EQ(net.net_state, NET_RACING);
    drain();
  }

  int server_socket = -1;
  ServerAddress client_address;
};

TEST_F(NetClientTest, HandshakeRunsToTheRaceAndIgnoresRepeats) {
  const Bytes connect = from_client();
  ASSERT_EQ(connect.size(), 13u);
  EXPECT_EQ(connect[0], PACKET_CONNECT);
  EXPECT_EQ(connect[1], 1);  // a password is set
  EXPECT_EQ(i32_at(connect, 9), CLIENT_PROTOCOL);
  EXPECT_EQ(std::string(message_line(0)), "Contacting server");

  deliver(encode(Accept{2, 99, 3}));
  EXPECT_EQ(net.net_state, NET_CONTACTING);
  EXPECT_EQ(std::string(message_line(0)), "Server version does not match client version");

  deliver(encode(Accept{2, 0x1234567}));
  EXPECT_EQ(net.net_state, NET_ACCEPTED);
  deliver(encode(Accept{9, 55}));
  EXPECT_EQ(net.my_slot, 2);
  EXPECT_EQ(net.connection_key, 0x1234567u);

  // The client info goes out once a second, with the password proof.
  drain();
  net_update();
  EXPECT_TRUE(from_client().empty());
  fake_time += 1.0;
  net_update();
  const Bytes info = from_client();
  ASSERT_GE(info.size(), 41u);
  EXPECT_EQ(info[0], PACKET_CLIENT_INFO);
  EXPECT_EQ(i32_at(info, 1), 2);
  EXPECT_EQ(i32_at(info, 5), 0x1234567);
  Ripemd160 digest;
  digest.update("secret", 6);
  const uint8_t key[4] = {0x67, 0x45, 0x23, 0x01};
  digest.update(key, 4);
  const Ripemd160::Digest d = digest.finish();
  EXPECT_EQ(info[9], d[3]);
  EXPECT_EQ(info[12], d[0]);
  EXPECT_EQ(i32_at(info, 9), password_proof("secret", 0x1234567));
  EXPECT_EQ(std::string(info.begin() + 41, info.end()), "crf250|||| \n7\nTester");

  deliver(race_packet(77, "nowhere"));
  EXPECT_EQ(net.net_state, NET_ACCEPTED);
  EXPECT_EQ(std::string(message_line(0)), "Can't find track 'nowhere'");
  deliver(race_packet(77, "flats"));
  EXPECT_EQ(net.net_state, NET_TRACK_FOUND);
  EXPECT_EQ(net.session_id, 77);

  // Descriptions from another race, for a slot out of range, and at or
  // below the last one taken are ignored.
  deliver(rider_packet(78, 4, "kx125||||\n44\nWrong race"));
  EXPECT_EQ(net.net_state, NET_TRACK_FOUND);
  deliver(rider_packet(77, 4, "kx125|@b.png|@k.png|@w.png|@h.png\n4444\nFour"));
  EXPECT_EQ(net.net_state, NET_RIDERS);
  EXPECT_EQ(net.last_rider_ack, 4);
  EXPECT_EQ(net.server_riders[4].bike, "kx125");
  EXPECT_EQ(net.server_riders[4].body_texture, "@b.png");
  EXPECT_EQ(net.server_riders[4].head_texture, "@h.png");
  EXPECT_EQ(net.server_riders[4].number, "444");
  EXPECT_EQ(net.server_riders[4].name, "Four");
  deliver(rider_packet(77, 4, "yz125||||\n9\nRepeat"));
  deliver(rider_packet(77, 3, "yz125||||\n9\nLower"));
  EXPECT_EQ(net.server_riders[4].bike, "kx125");
  EXPECT_EQ(net.server_lineup[3], SLOT_EMPTY);
  deliver(rider_packet(77, 6 | (1 << 30), "crf250||||\n6\nSix"));
  EXPECT_EQ(net.last_rider_ack, 6);
  EXPECT_EQ(net.server_lineup[6], SLOT_REMOTE);

  deliver(encode(StartRace{77, 3, "crf250||||\n7\nTester"}));
  EXPECT_EQ(net.net_state, NET_STARTED);
  EXPECT_EQ(net.my_gate, 3);
  ASSERT_NE(race.slot_bike[2], nullptr);
  EXPECT_EQ(race.slot_control[2], CONTROL_LOCAL);
  EXPECT_EQ(race.slot_control[4], CONTROL_EXTERNAL);
  EXPECT_EQ(race.slot_control[6], CONTROL_EXTERNAL);
  EXPECT_EQ(race.slot_bike[3], nullptr);
  EXPECT_EQ(race.gate_drop_tick, 300);
  EXPECT_EQ(race.race_laps, 2);

  // The first clock sets the race clock; later ones never move it back.
  deliver(encode(ClockTick{77, 500, 0}));
  EXPECT_EQ(net.net_state, NET_RACING);
  EXPECT_EQ(race_clock, 500);
  EXPECT_EQ(std::string(message_line(0)), "2 laps");
  race_clock = 510;
  deliver(encode(ClockTick{77, 400, 505}));
  EXPECT_EQ(race_clock, 510);
  EXPECT_EQ(net.server_tick, 500);
  EXPECT_EQ(net.ping_ticks[2], 5);
}

TEST_F(NetClientTest, StatesAreCheckedBeforeTheyAreApplied) {
  join_race();
  Bike& other = *race.slot_bike[5];
  Bike& mine = *race.slot_bike[2];
  const DemoFrame moved = [&] {
    const Vec3 keep = body_position(mine.frame);
    dBodySetPosition(mine.frame, 300, keep.y, 250);
    DemoFrame f = encode_frame(mine);
    dBodySetPosition(mine.frame, keep.x, keep.y, keep.z);
    return f;
  }();
  // A relay of these records that announces `count` of them.
  auto states = [&](int32_t count, std::vector<std::pair<uint32_t, int32_t>> records) {
    std::vector<StateRecord> held;
    for (auto [value, tick] : records) held.push_back({value, tick, moved.bytes});
    Datagram p = encode(StateRelay{77, 104, 0, static_cast<int32_t>(held.size()), held.data()});
    put_u32(p.bytes + 13, static_cast<uint32_t>(count));
    return p;
  };
  // More records announced than the datagram holds: refused whole.
  deliver(states(3, {{5, 104}, {5, 105}}));
  EXPECT_EQ(std::string(message_line(0)), "State packet too small");
  EXPECT_EQ(net.last_state_tick[5], 0);
  deliver(states(-1, {}));
  EXPECT_EQ(net.last_state_tick[5], 0);

  deliver(states(1, {{5 | (123u << 6), 104}}));
  EXPECT_EQ(net.last_state_tick[5], 104);
  EXPECT_EQ(net.rider_value[5], 123);
  EXPECT_NEAR(body_position(other.frame).x, 300, 0.5);
  EXPECT_NEAR(body_position(other.frame).z, 250, 0.5);
  // Older or equal states, states for the local rider, an empty slot or a
  // slot beyond the race are dropped.
  const Vec3 own = body_position(mine.frame);
  deliver(states(4, {{5, 104}, {5, 90}, {2, 200}, {60, 200}}));
  EXPECT_EQ(net.last_state_tick[5], 104);
  EXPECT_EQ(net.last_state_tick[2], 0);
  EXPECT_NEAR(body_position(mine.frame).x, own.x, 1e-9);
  // The history holds what arrived.
  EXPECT_EQ(net.state_history[5].ticks[net.state_history[5].newest], 104);
}

TEST_F(NetClientTest, DatagramsFromAnotherSenderAreIgnored) {
  join_race();
  ServerAddress loopback;
  ASSERT_EQ(net_resolve(&loopback, "127.0.0.1", 0), 1);
  const int stranger = net_open_bound(0, &loopback);
  ASSERT_GE(stranger, 0);
  const Datagram bye = encode(Disconnected{});
  deliver(bye, stranger);
  EXPECT_TRUE(net_connected());
  EXPECT_EQ(net.traffic.refused, 1u);
  net_close(stranger);
  deliver(bye);
  EXPECT_FALSE(net_connected());
  EXPECT_EQ(net.my_slot, NO_SLOT);
  EXPECT_EQ(std::string(message_line(0)), "Disconnected");
  // The server said goodbye: nothing contacts it again.
  net_update();
  EXPECT_FALSE(net_connected());
}

TEST_F(NetClientTest, ReliableMessagesAreAcknowledgedAndHandledOnceInOrder) {
  join_race();
  auto chat = [&](int32_t seq, const char* text) {
    deliver(encode(ServerReliable{seq, MESSAGE_CHAT, Payload(reinterpret_cast<const uint8_t*>(text), std::strlen(text))}));
    const Bytes ack = from_client();
    EXPECT_EQ(ack.size(), 13u);
    if (ack.size() == 13u) {
      EXPECT_EQ(ack[0], PACKET_ACK);
      EXPECT_EQ(i32_at(ack, 9), seq);
    }
  };
  chat(0, "first");
  EXPECT_EQ(std::string(message_line(0)), "first");
  chat(0, "again");  // a repeat: acknowledged, not shown
  chat(2, "early");  // not the one expected: acknowledged, not shown
  EXPECT_EQ(std::string(message_line(0)), "first");
  chat(1, "second");
  EXPECT_EQ(std::string(message_line(0)), "second");

  // Lap crossings of the remote rider: stored, bad records skipped.
  const LapRecord records[] = {
      {5, 0, 400},
      {5, 1, 450},
      {2, 0, 999},      // the local rider is timed here
      {5, 1 << 24, 1},  // far beyond the race
  };
  uint8_t payload[RELIABLE_PAYLOAD_MAX];
  int length = encode(LapRelay{77, 4, records}, payload, sizeof payload);
  deliver(encode(ServerReliable{2, MESSAGE_LAPS, Payload(payload, static_cast<size_t>(length))}));
  Bike& other = *race.slot_bike[5];
  EXPECT_EQ(other.gates_passed, 2);
  EXPECT_EQ(crossing_tick(other, 0), 400);
  EXPECT_EQ(crossing_tick(other, 1), 450);
  EXPECT_LT(other.crossing_ticks.size(), 1000u);
  EXPECT_EQ(crossing_tick(*race.slot_bike[2], 0), -1);
  // A count beyond the datagram's records is refused whole.
  const LapRecord one = {5, 2, 500};
  length = encode(LapRelay{77, 1, &one}, payload, sizeof payload);
  put_u32(payload + 4, 1000);
  deliver(encode(ServerReliable{3, MESSAGE_LAPS, Payload(payload, static_cast<size_t>(length))}));
  EXPECT_EQ(other.gates_passed, 2);
}

TEST_F(NetClientTest, LapCrossingsAndChatGoThroughTheQueueUntilAcknowledged) {
  join_race();
  Bike& mine = *race.slot_bike[2];
  mine.crossing_ticks = {140};
  mine.gates_passed = 1;
  race_clock = 141;
  net_update();
  ASSERT_EQ(net.reliable.size(), 1);
  net_update();  // queued in one update, sent in the next
  Bytes sent;
  for (Bytes b = from_client(); !b.empty(); b = from_client())
    if (b[0] == PACKET_RELIABLE) sent = b;
  ASSERT_EQ(sent.size(), 26u);
  EXPECT_EQ(sent[13], MESSAGE_LAPS);
  EXPECT_EQ(i32_at(sent, 14), 77);
  EXPECT_EQ(i32_at(sent, 18), 0);
  EXPECT_EQ(i32_at(sent, 22), 140);
  // Not acknowledged: sent again half a second later, not before.
  net_update();
  for (Bytes b = from_client(); !b.empty(); b = from_client()) EXPECT_NE(b[0], PACKET_RELIABLE);
  fake_time += 0.6;
  net_update();
  bool again = false;
  for (Bytes b = from_client(); !b.empty(); b = from_client()) again = again || b[0] == PACKET_RELIABLE;
  EXPECT_TRUE(again);
  deliver(encode(ServerAck{i32_at(sent, 9)}));
  EXPECT_TRUE(net.reliable.empty());

  net_chat("hello");
  net_chat("too soon");
  EXPECT_EQ(std::string(message_line(0)), "No one likes a spammer");
  EXPECT_EQ(net.reliable.size(), 1);
}

TEST_F(NetClientTest, HistoryFrameInterpolatesAndHoldsTheNewest) {
  join_race();
  Bike& mine = *race.slot_bike[2];
  auto frame_at = [&](double x) {
    const Vec3 keep = body_position(mine.frame);
    dBodySetPosition(mine.frame, x, keep.y, 250);
    DemoFrame f = encode_frame(mine);
    dBodySetPosition(mine.frame, keep.x, keep.y, keep.z);
    return f;
  };
  auto x_of = [&](const DemoFrame& f) {
    Bike& other = *race.slot_bike[5];
    apply_frame(other, f.bytes, DEMO_VERSION, 1);
    return body_position(other.frame).x;
  };
  // Nothing received: the bike's own state.
  const double parked = body_position(race.slot_bike[5]->frame).x;
  EXPECT_NEAR(x_of(history_frame(5, 200)), parked, 0.5);
  const DemoFrame a = frame_at(200), b = frame_at(240);
  const StateRecord records[] = {{5, 100, a.bytes}, {5, 108, b.bytes}};
  deliver(encode(StateRelay{77, 120, 0, 2, records}));
  EXPECT_NEAR(x_of(history_frame(5, 104)), 220, 0.5);  // halfway
  EXPECT_NEAR(x_of(history_frame(5, 108)), 240, 0.5);
  EXPECT_NEAR(x_of(history_frame(5, 101)), 205, 0.5);
  // Beyond the newest state the newest holds, never an older one.
  EXPECT_NEAR(x_of(history_frame(5, 500)), 240, 0.5);
  // No bike: zeros.
  const DemoFrame none = history_frame(9, 104);
  EXPECT_EQ(std::count(none.bytes, none.bytes + DEMO_FRAME_BYTES, 0), DEMO_FRAME_BYTES);
}

TEST_F(NetClientTest, FakeLossDropsAndFakeLagHolds) {
  Bytes connect = from_client();
  ASSERT_FALSE(connect.empty());
  net.fake_lag = 0.2;
  deliver(encode(Accept{2, 5}));
  EXPECT_EQ(net.net_state, NET_CONTACTING);  // held back
  fake_time += 0.25;
  net_receive_all();
  EXPECT_EQ(net.net_state, NET_ACCEPTED);
  net.fake_loss = 100;
  deliver(race_packet(77, "flats"));
  fake_time += 1;
  net_receive_all();
  EXPECT_EQ(net.net_state, NET_ACCEPTED);
  EXPECT_EQ(net.fake_count, 0);
}

}  // namespace
