// The protocol's message records against the byte layouts the game's
// clients and servers exchange: every record encodes to its layout,
// decodes back and encodes to the same bytes again, and refuses every cut
// of its fixed part. Datagrams recorded during a real loopback race (with
// bermline-server --record-traffic; tests/fixtures/net) decode and encode
// to the same bytes.
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/messages.h"
#include "testkit.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes of a layout: single bytes, 32-bit little-endian values and texts.
struct Layout {
  // Each method appends to `bytes` and returns the Layout, so a layout is written as one chain in
  // record order.
  Bytes bytes;
  Layout& u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  // Takes int64_t so that both negative values and large unsigned ones such as 0xCAFEF00D fit.
  // Going through uint64_t and shifting keeps the low four bytes, least significant first: −5
  // gives FB FF FF FF.
  Layout& i32(int64_t v) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * k)));
    return *this;
  }
  // Appends the raw characters with no length and no NUL; a text runs to the end of the datagram.
  Layout& text(std::string_view t) {
    bytes.insert(bytes.end(), t.begin(), t.end());
    return *this;
  }
  // Appends `count` copies of `v`, which the cases use for zero padding.
  Layout& run(int count, uint8_t v) {
    bytes.insert(bytes.end(), static_cast<size_t>(count), v);
    return *this;
  }
};

Bytes bytes_of(const Datagram& d) { return Bytes(d.bytes, d.bytes + d.size); }

// Decodes as M and encodes again; empty when it does not decode.
template <typename M>
Bytes again(const Bytes& b) {
  // On a failed decode it returns an empty vector, which never equals a non-empty layout, so the
  // round-trip expectation fails.
  M m;
  if (!decode(b.data(), static_cast<int>(b.size()), &m)) return {};
  return bytes_of(encode(m));
}

// Whether any cut shorter than `fixed` bytes decodes as M.
template <typename M>
bool a_cut_decodes(const Bytes& b, int fixed) {
  // Tries every length from 0 to fixed − 1 and stops at the first one that decodes.
  for (int cut = 0; cut < fixed; ++cut) {
    M m;
    if (decode(b.data(), cut, &m)) return true;
  }
  return false;
}

// Holds cases of different record types in one vector. round_trip and cut_decodes are instances of
// the templates above, fixed to the case's type.
struct WireCase {
  const char* name;
  Datagram datagram;
  Bytes layout;
  int fixed;  // bytes before a text or payload: every shorter cut is refused
  std::function<Bytes(const Bytes&)> round_trip;
  std::function<bool(const Bytes&, int)> cut_decodes;
};

template <typename M>
WireCase wire_case(const char* name, const M& m, const Layout& layout, int fixed) {
  // The record is encoded once, here, when the case is built; the test compares those bytes with
  // the layout.
  return {name, encode(m), layout.bytes, fixed, again<M>, a_cut_decodes<M>};
}

// The values differ from each other, so a shifted or swapped byte in a frame shows up in the
// comparisons.
const uint8_t FRAME[DEMO_FRAME_BYTES] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                          21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
const uint8_t DIGEST[20] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9,
                            0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3};
// Six bytes with no NUL; the layouts expect exactly these characters after the kind byte.
const Payload CHAT(reinterpret_cast<const uint8_t*>("hi all"), 6);
// A header with type 0, for tests that only check encoded sizes.
constexpr ClientHeader HEAD{0, 7, 0xCAFEF00Du};

// A client header is 9 bytes: the type, then two 32-bit values. Every client case builds its
// header with these same two values.
Layout head(uint8_t type) { return Layout().u8(type).i32(7).i32(0xCAFEF00D); }
Layout frame() {
  Layout l;
  l.bytes.assign(FRAME, FRAME + DEMO_FRAME_BYTES);
  return l;
}
// Takes `a` by value, so both operands stay unchanged and the result is a new layout.
Layout operator+(Layout a, const Layout& b) {
  a.bytes.insert(a.bytes.end(), b.bytes.begin(), b.bytes.end());
  return a;
}

std::vector<WireCase> wire_cases() {
  // The first record's first field packs 3 into its low bits and 5 above bit six, 3 + 320 = 323.
  // Both records share FRAME.
  const StateRecord records[] = {{3 | 5u << 6, 900, FRAME}, {12, 904, FRAME}};
  Layout digest;
  digest.bytes.assign(DIGEST, DIGEST + 20);
  const char* description = "crf250|@b.png||@w.png|\n7\nAlex";
  // Each `fixed` counts the bytes before a text or payload. Client info is 9 header bytes + 4 + 28
  // zero bytes = 41; reliable chat is 9 + 4 + 1 kind byte = 14; race is 1 + 16 + a 20-byte digest
  // = 37. States count only the 17 bytes before the records. A restart request's layout ends with
  // a 1 that the record is not given.
  return {
      wire_case("connect", ConnectRequest{true, 0, CLIENT_PROTOCOL}, Layout().u8(0).u8(1).run(3, 0).i32(0).i32(2), 13),
      wire_case("client info", ClientInfo{{PACKET_CLIENT_INFO, 7, 0xCAFEF00Du}, -5, description},
                head(3).i32(-5).run(28, 0).text(description), 41),
      wire_case("track ack", SessionAck{{PACKET_TRACK_ACK, 7, 0xCAFEF00Du}, 77}, head(5).i32(77), 13),
      wire_case("rider ack", RiderAck{{PACKET_RIDER_ACK, 7, 0xCAFEF00Du}, 77, 40}, head(7).i32(77).i32(40), 17),
      wire_case("started ack", SessionAck{{PACKET_STARTED_ACK, 7, 0xCAFEF00Du}, 77}, head(9).i32(77), 13),
      wire_case("state", StateReport{{PACKET_STATE, 7, 0xCAFEF00Du}, 77, 1000, 996, FRAME},
                head(11).i32(77).i32(1000).i32(996) + frame(), 60),
      wire_case("restart request", RestartRequest{{PACKET_RESTART_REQUEST, 7, 0xCAFEF00Du}}, head(13).i32(1), 13),
      wire_case("restart ack", SessionAck{{PACKET_RESTART_ACK, 7, 0xCAFEF00Du}, 78}, head(14).i32(78), 13),
      wire_case("disconnect", Goodbye{{PACKET_DISCONNECT, 7, 0xCAFEF00Du}}, head(15), 9),
      wire_case("reliable chat", ClientReliable{{PACKET_RELIABLE, 7, 0xCAFEF00Du}, 4, MESSAGE_CHAT, CHAT},
                head(17).i32(4).u8(19).text("hi all"), 14),
      wire_case("acknowledgment", ClientAck{{PACKET_ACK, 7, 0xCAFEF00Du}, 9}, head(18).i32(9), 13),
      wire_case("full", ServerFull{}, Layout().u8(1), 1),
      wire_case("accept", Accept{7, 0xCAFEF00Du, SERVER_PROTOCOL}, Layout().u8(2).i32(7).i32(0xCAFEF00D).i32(4), 13),
      wire_case("race", RaceAnnouncement{77, 7680, 3, 1700, DIGEST, "dunecreek"},
                Layout().u8(4).i32(77).i32(7680).i32(3).i32(1700) + digest + Layout().text("dunecreek"), 37),
      wire_case("rider", RiderInfo{77, 5 | 1 << 30, description}, Layout().u8(6).i32(77).i32(5 | 1 << 30).text(description), 9),
      wire_case("start", StartRace{77, 2, description}, Layout().u8(8).i32(77).i32(2).text(description), 9),
      wire_case("clock", ClockTick{77, 1200, 996}, Layout().u8(10).i32(77).i32(1200).i32(996), 13),
      wire_case("states", StateRelay{77, 1200, 996, 2, records},
                Layout().u8(11).i32(77).i32(1200).i32(996).i32(2).i32(3 | 5 << 6).i32(900) + frame() +
                    Layout().i32(12).i32(904) + frame(),
                17),
      wire_case("restart count", RestartCount{3}, Layout().u8(13).i32(3), 5),
      wire_case("new race", NewRace{78}, Layout().u8(14).i32(78), 5),
      wire_case("disconnected", Disconnected{}, Layout().u8(15), 1),
      wire_case("text", ServerText{"Wrong password"}, Layout().u8(16).text("Wrong password"), 1),
      wire_case("server reliable", ServerReliable{4, MESSAGE_CHAT, CHAT}, Layout().u8(17).i32(4).u8(19).text("hi all"), 6),
      wire_case("server acknowledgment", ServerAck{9}, Layout().u8(18).i32(9), 5),
  };
}

TEST(ProtocolMessages, EveryRecordHasItsLayoutAndSurvivesTheRoundTrip) {
  for (const WireCase& c : wire_cases()) {
    SCOPED_TRACE(c.name);
    // Three checks: the encoder's bytes equal the hand-written layout, decoding and re-encoding
    // reproduces them, and no cut of the fixed part decodes.
    EXPECT_EQ(bytes_of(c.datagram), c.layout);
    EXPECT_EQ(c.round_trip(c.layout), c.layout);
    EXPECT_FALSE(c.cut_decodes(c.layout, c.fixed));
  }
}

TEST(ProtocolMessages, ARecordOfAnotherTypeDoesNotDecode) {
  // A clock record has the same 13-byte length as an accept layout, so only a check of the type
  // byte can refuse it.
  const Datagram clock = encode(ClockTick{1, 2, 3});
  Accept accept;
  NewRace race;
  EXPECT_FALSE(decode(clock.bytes, clock.size, &accept));
  EXPECT_FALSE(decode(clock.bytes, clock.size, &race));
  // The state report is longer than a session ack, and the ack decoder must refuse it anyway.
  const Datagram state = encode(StateReport{{PACKET_STATE, 1, 2}, 3, 4, 5, FRAME});
  SessionAck ack;
  EXPECT_FALSE(decode(state.bytes, state.size, &ack));
}

TEST(ProtocolMessages, TextsAreCutToTheirLimitsAndReadUpToANul) {
  const std::string long_text(2000, 'x');
  // A description is sent with at most MAX_DESCRIPTION bytes, a server's
  // text with at most MAX_TEXT; a record that cannot fit is not sent at all.
  EXPECT_EQ(encode(ClientInfo{HEAD, 0, long_text}).size, CLIENT_INFO_HEADER + MAX_DESCRIPTION);
  // 9 is the fixed part of a start record: the type byte and two 32-bit values.
  EXPECT_EQ(encode(StartRace{1, 2, long_text}).size, 9 + MAX_DESCRIPTION);
  EXPECT_EQ(encode(ServerText{long_text}).size, 1 + MAX_TEXT);
  // A race announcement is never sent with its track text cut short; the encoder returns size 0
  // instead.
  EXPECT_EQ(encode(RaceAnnouncement{1, 0, 3, 0, DIGEST, long_text}).size, 0);
  // text_field stops at the first NUL inside the given length, and at the limit when there is
  // none.
  EXPECT_EQ(text_field(std::string_view("name\0rest", 9), 100), "name");
  EXPECT_EQ(text_field("abcdef", 3), "abc");
}

TEST(ProtocolMessages, LapPayloadsHoldTheirRecords) {
  uint8_t room[RELIABLE_PAYLOAD_MAX];
  // This overload writes into the caller's buffer and returns the number of bytes written.
  ASSERT_EQ(encode(LapClaim{77, 12, 3456}, room, sizeof room), LAP_CLAIM_BYTES);
  EXPECT_EQ(Bytes(room, room + LAP_CLAIM_BYTES), Layout().i32(77).i32(12).i32(3456).bytes);
  LapClaim claim;
  ASSERT_TRUE(decode(Payload(room, LAP_CLAIM_BYTES), &claim));
  EXPECT_EQ(claim.position, 12);
  // One byte short of a claim is refused.
  EXPECT_FALSE(decode(Payload(room, LAP_CLAIM_BYTES - 1), &claim));

  std::vector<LapRecord> records(LAP_RECORDS_MAX);
  // Each record is {k % 40, k, 1000 + k}, so record 39 has tick 1039.
  for (int k = 0; k < LAP_RECORDS_MAX; ++k) records[static_cast<size_t>(k)] = {k % 40, k, 1000 + k};
  const int length = encode(LapRelay{77, LAP_RECORDS_MAX, records.data()}, room, sizeof room);
  // The most records a message holds fit in one reliable datagram.
  ASSERT_EQ(length, LAP_RELAY_HEADER + LAP_RECORDS_MAX * LAP_RECORD_BYTES);
  EXPECT_LE(SERVER_RELIABLE_HEADER + length, RELIABLE_MAX);
  // The room is given exactly the bytes that LAP_RECORDS_MAX records need; one record more yields
  // 0, not a cut payload.
  EXPECT_EQ(encode(LapRelay{77, LAP_RECORDS_MAX + 1, records.data()}, room, length), 0);
  LapRelay relay;
  ASSERT_TRUE(decode(Payload(room, static_cast<size_t>(length)), &relay));
  EXPECT_EQ(relay.count, LAP_RECORDS_MAX);
  EXPECT_EQ(relay.records_held, LAP_RECORDS_MAX);
  EXPECT_EQ(lap_record(relay, 39).tick, 1039);
  // A relay announcing more records than it holds says so to its reader.
  ASSERT_TRUE(decode(Payload(room, LAP_RELAY_HEADER + 2 * LAP_RECORD_BYTES + 5), &relay));
  EXPECT_EQ(relay.records_held, 2);
}

// --- the recorded race --------------------------------------------------

Bytes from_hex(const std::string& hex) {
  // Reads two hex digits at a time; a lone trailing digit is ignored, and std::stoi throws on a
  // non-hex pair.
  Bytes b;
  for (size_t k = 0; k + 1 < hex.size(); k += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(k, 2), nullptr, 16)));
  return b;
}

// A recorded datagram decoded as what its sender sent and encoded again
// (a reliable message's lap payload too); empty when it does not decode.
Bytes round_trip(bool from_client, const Bytes& b) {
  // One table per direction, because client and server reuse type numbers: 11 is a state report
  // from a client but a state relay from a server, and 17 is a reliable message either way.
  static const std::map<uint8_t, Bytes (*)(const Bytes&)> client = {
      {PACKET_CONNECT, again<ConnectRequest>}, {PACKET_CLIENT_INFO, again<ClientInfo>}, {PACKET_TRACK_ACK, again<SessionAck>},
      {PACKET_RIDER_ACK, again<RiderAck>},     {PACKET_STARTED_ACK, again<SessionAck>}, {PACKET_STATE, again<StateReport>},
      {PACKET_RESTART_REQUEST, again<RestartRequest>}, {PACKET_RESTART_ACK, again<SessionAck>},
      {PACKET_DISCONNECT, again<Goodbye>},     {PACKET_RELIABLE, again<ClientReliable>}, {PACKET_ACK, again<ClientAck>}};
  static const std::map<uint8_t, Bytes (*)(const Bytes&)> server = {
      {PACKET_FULL, again<ServerFull>},       {PACKET_ACCEPT, again<Accept>},        {PACKET_RACE, again<RaceAnnouncement>},
      {PACKET_RIDER, again<RiderInfo>},       {PACKET_START, again<StartRace>},      {PACKET_CLOCK, again<ClockTick>},
      {PACKET_STATES, again<StateRelay>},     {PACKET_RESTART_COUNT, again<RestartCount>}, {PACKET_NEW_RACE, again<NewRace>},
      {PACKET_DISCONNECTED, again<Disconnected>}, {PACKET_TEXT, again<ServerText>}, {PACKET_SERVER_RELIABLE, again<ServerReliable>},
      {PACKET_SERVER_ACK, again<ServerAck>}};
  const auto& table = from_client ? client : server;
  // An empty datagram looks up 255 instead of reading b[0]; a type missing from the table returns
  // an empty vector, which fails the comparison.
  const auto found = table.find(b.empty() ? 255 : b[0]);
  return found == table.end() ? Bytes() : found->second(b);
}

// The payload of a recorded lap message through its record and back.
Bytes lap_payload_round_trip(bool from_client, const Bytes& b) {
  // The lap payload starts after the reliable header, which includes the kind byte.
  const size_t header = from_client ? CLIENT_RELIABLE_HEADER : SERVER_RELIABLE_HEADER;
  const Payload payload(b.data() + header, b.size() - header);
  uint8_t room[RELIABLE_PAYLOAD_MAX];
  int length = 0;
  if (from_client) {
    LapClaim claim;
    // When the claim fails to decode, `length` stays 0 and the result is empty.
    if (decode(payload, &claim)) length = encode(claim, room, sizeof room);
  } else {
    LapRelay relay;
    std::vector<LapRecord> records;
    if (decode(payload, &relay))
      for (int k = 0; k < relay.records_held; ++k) records.push_back(lap_record(relay, k));
    relay.records = records.data();
    length = encode(relay, room, sizeof room);
  }
  return Bytes(room, room + length);
}

TEST(ProtocolMessages, TheDatagramsOfARecordedRaceEncodeToTheSameBytes) {
  // Each entry of the fixture is a direction word ("client" or anything else, read as the server)
  // followed by the datagram in hex.
  std::ifstream in(testkit::fixtures_dir() + "/net/loopback_race.datagrams");
  ASSERT_TRUE(in.good());
  std::string who, hex;
  std::map<std::string, int> seen;
  while (in >> who >> hex) {
    const bool from_client = who == "client";
    const Bytes b = from_hex(hex);
    SCOPED_TRACE(who + " " + hex.substr(0, 40));
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(round_trip(from_client, b), b);
    // The kind byte sits after the sequence number: index 13 for a client (9-byte header + 4) and
    // index 5 for a server (type byte + 4).
    const size_t kind_at = from_client ? 13 : 5;
    if (b[0] == PACKET_RELIABLE && b.size() > kind_at && b[kind_at] == MESSAGE_LAPS) {
      const Bytes payload(b.begin() + static_cast<ptrdiff_t>(kind_at + 1), b.end());
      EXPECT_EQ(lap_payload_round_trip(from_client, b), payload);
    }
    // Counts are keyed by direction and the type number in decimal, for example "client17", which
    // the check below relies on.
    ++seen[who + std::to_string(b[0])];
  }
  // Both directions of every stage of a race: handshake, states, laps.
  for (const char* kind : {"client0", "client3", "client11", "client17", "server2", "server4", "server6", "server8", "server11",
                           "server17", "server15"})
    EXPECT_GT(seen[kind], 0) << kind;
}

}  // namespace
