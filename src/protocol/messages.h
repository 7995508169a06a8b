// Every message of the game-server protocol as a record, each with one
// encode (the record's datagram) and one decode (false when the datagram
// is too short for it or of another type). Every multi-byte integer is 32
// bits little-endian. Decoded texts, payloads and frames point into the
// datagram: they live as long as its bytes. What follows a fixed part (a
// description, a track name, a payload) is kept whole; the reader applies
// its own limits to it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "protocol/datagram.h"
#include "race/demo_frame.h"

using Payload = std::span<const uint8_t>;

// --- client to server ---------------------------------------------------

// Slot and key: every client datagram after the connect starts with them.
struct ClientHeader {
  uint8_t type = 0;
  int32_t slot = 0;
  uint32_t key = 0;
};

struct ConnectRequest {
  bool password_set = false;
  int32_t reserved = 0;  // bytes 5-8, zero
  int32_t protocol = CLIENT_PROTOCOL;
};

struct ClientInfo {
  ClientHeader from{PACKET_CLIENT_INFO};
  int32_t proof = 0;  // password_proof, 0 without a password
  std::string_view description;
};

// The track, started and restart acknowledgments (the header's type says
// which): the header and a session.
struct SessionAck {
  ClientHeader from;
  int32_t session = 0;
};

struct RiderAck {
  ClientHeader from{PACKET_RIDER_ACK};
  int32_t session = 0;
  int32_t last_rider = NO_SLOT;
};

struct StateReport {
  ClientHeader from{PACKET_STATE};
  int32_t session = 0;
  int32_t server_tick = 0;  // the newest the client knows
  int32_t client_tick = 0;
  const uint8_t* frame = nullptr;  // DEMO_FRAME_BYTES: the rider's state
};

struct RestartRequest {
  ClientHeader from{PACKET_RESTART_REQUEST};
  int32_t value = 1;
};

struct Goodbye {
  ClientHeader from{PACKET_DISCONNECT};
};

struct ClientReliable {
  ClientHeader from{PACKET_RELIABLE};
  int32_t sequence = 0;
  uint8_t kind = 0;
  Payload payload;
};

struct ClientAck {
  ClientHeader from{PACKET_ACK};
  int32_t sequence = 0;
};

// --- server to client ---------------------------------------------------

struct ServerFull {};

struct Accept {
  int32_t slot = 0;
  uint32_t key = 0;
  int32_t protocol = SERVER_PROTOCOL;
};

struct RaceAnnouncement {
  int32_t session = 0;
  int32_t length_ticks = 0;
  int32_t laps = 0;
  int32_t gate_drop_tick = 0;
  const uint8_t* digest = nullptr;  // 20 bytes: the track's RIPEMD-160
  std::string_view track;
};

struct RiderInfo {
  int32_t session = 0;
  int32_t slot = 0;  // its low 30 bits select the slot
  std::string_view description;
};

struct StartRace {
  int32_t session = 0;
  int32_t gate = NO_SLOT;
  std::string_view description;  // the rider's own, as the server holds it
};

struct ClockTick {
  int32_t session = 0;
  int32_t server_tick = 0;
  int32_t echo = 0;  // the client tick of the rider's newest state
};

// One rider's state in a relay: the slot in the low 6 bits of `value`.
struct StateRecord {
  uint32_t value = 0;
  int32_t tick = 0;
  const uint8_t* frame = nullptr;  // DEMO_FRAME_BYTES
};

struct StateRelay {
  int32_t session = 0;
  int32_t server_tick = 0;
  int32_t echo = 0;
  int32_t count = 0;  // as announced; decode leaves checking it to the reader
  // Encode: `count` records from here, or (a decoded relay) the first
  // `count` of the record bytes. Decode: the datagram's record bytes, of
  // which `records_held` whole ones.
  const StateRecord* records = nullptr;
  const uint8_t* record_bytes = nullptr;
  int records_held = 0;
};
// Record k (below records_held) of a decoded relay.
StateRecord state_record(const StateRelay& relay, int k);

struct RestartCount {
  int32_t count = 0;
};

struct NewRace {
  int32_t session = 0;
};

struct Disconnected {};

struct ServerText {
  std::string_view text;  // at most MAX_TEXT bytes are sent
};

struct ServerReliable {
  int32_t sequence = 0;
  uint8_t kind = 0;
  Payload payload;
};

struct ServerAck {
  int32_t sequence = 0;
};

// --- reliable payloads ----------------------------------------------------

// A crossing the client's rider made (client to server).
struct LapClaim {
  int32_t session = 0;
  int32_t position = 0;
  int32_t tick = 0;
};

struct LapRecord {
  int32_t slot = 0;
  int32_t position = 0;
  int32_t tick = 0;
};

// Crossings of other riders (server to client).
struct LapRelay {
  int32_t session = 0;
  int32_t count = 0;  // as announced; decode leaves checking it to the reader
  const LapRecord* records = nullptr;     // encode: `count` of them (else the record bytes')
  const uint8_t* record_bytes = nullptr;  // decode: `records_held` whole ones
  int records_held = 0;
};
LapRecord lap_record(const LapRelay& relay, int k);

// The datagram's type byte (0 for an empty one).
inline uint8_t datagram_type(const uint8_t* bytes, int length) { return length > 0 ? bytes[0] : 0; }

Datagram encode(const ConnectRequest& m);
Datagram encode(const ClientInfo& m);
Datagram encode(const SessionAck& m);
Datagram encode(const RiderAck& m);
Datagram encode(const StateReport& m);
Datagram encode(const RestartRequest& m);
Datagram encode(const Goodbye& m);
Datagram encode(const ClientReliable& m);
Datagram encode(const ClientAck& m);
Datagram encode(const ServerFull& m);
Datagram encode(const Accept& m);
Datagram encode(const RaceAnnouncement& m);
Datagram encode(const RiderInfo& m);
Datagram encode(const StartRace& m);
Datagram encode(const ClockTick& m);
Datagram encode(const StateRelay& m);
Datagram encode(const RestartCount& m);
Datagram encode(const NewRace& m);
Datagram encode(const Disconnected& m);
Datagram encode(const ServerText& m);
Datagram encode(const ServerReliable& m);
Datagram encode(const ServerAck& m);
// Payloads go into `out` (the payload of a reliable message); the length,
// or 0 when it does not fit in `room` bytes.
int encode(const LapClaim& m, uint8_t* out, int room);
int encode(const LapRelay& m, uint8_t* out, int room);

bool decode(const uint8_t* bytes, int length, ClientHeader* m);
bool decode(const uint8_t* bytes, int length, ConnectRequest* m);
bool decode(const uint8_t* bytes, int length, ClientInfo* m);
bool decode(const uint8_t* bytes, int length, SessionAck* m);
bool decode(const uint8_t* bytes, int length, RiderAck* m);
bool decode(const uint8_t* bytes, int length, StateReport* m);
bool decode(const uint8_t* bytes, int length, RestartRequest* m);
bool decode(const uint8_t* bytes, int length, Goodbye* m);
bool decode(const uint8_t* bytes, int length, ClientReliable* m);
bool decode(const uint8_t* bytes, int length, ClientAck* m);
bool decode(const uint8_t* bytes, int length, ServerFull* m);
bool decode(const uint8_t* bytes, int length, Accept* m);
bool decode(const uint8_t* bytes, int length, RaceAnnouncement* m);
bool decode(const uint8_t* bytes, int length, RiderInfo* m);
bool decode(const uint8_t* bytes, int length, StartRace* m);
bool decode(const uint8_t* bytes, int length, ClockTick* m);
bool decode(const uint8_t* bytes, int length, StateRelay* m);
bool decode(const uint8_t* bytes, int length, RestartCount* m);
bool decode(const uint8_t* bytes, int length, NewRace* m);
bool decode(const uint8_t* bytes, int length, Disconnected* m);
bool decode(const uint8_t* bytes, int length, ServerText* m);
bool decode(const uint8_t* bytes, int length, ServerReliable* m);
bool decode(const uint8_t* bytes, int length, ServerAck* m);
bool decode(Payload payload, LapClaim* m);
bool decode(Payload payload, LapRelay* m);

// Decodes a datagram as a Message and hands it to `on_message`; false
// (and nothing handled) when the datagram is too short for it.
template <typename Message, typename Handler>
bool dispatch(const uint8_t* bytes, int length, Handler&& on_message) {
  Message m;
  if (!decode(bytes, length, &m)) return false;
  on_message(m);
  return true;
}

// A text field as the reader takes it: up to its first NUL, at most `limit` bytes.
std::string_view text_field(std::string_view raw, int limit);
