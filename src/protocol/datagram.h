// The game-server protocol's datagrams: their sizes and limits, and the
// little-endian writer and reader every message record is encoded and
// decoded with (every read checked against the datagram's size).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Largest datagram either side reads or sends.
constexpr int MAX_DATAGRAM = 1023;
// The protocol values each side announces.
constexpr int32_t CLIENT_PROTOCOL = 2;
constexpr int32_t SERVER_PROTOCOL = 4;
// A slot, gate or last described rider: none.
constexpr int NO_SLOT = 40;

// Packet types (first byte). Client to server:
enum ClientPacket : uint8_t {
  PACKET_CONNECT = 0,
  PACKET_CLIENT_INFO = 3,
  PACKET_TRACK_ACK = 5,
  PACKET_RIDER_ACK = 7,
  PACKET_STARTED_ACK = 9,
  PACKET_STATE = 11,
  PACKET_RESTART_REQUEST = 13,
  PACKET_RESTART_ACK = 14,
  PACKET_DISCONNECT = 15,
  PACKET_RELIABLE = 17,
  PACKET_ACK = 18,
};
// Server to client (those with numbers shared above mean the server's kind).
enum ServerPacket : uint8_t {
  PACKET_FULL = 1,
  PACKET_ACCEPT = 2,
  PACKET_RACE = 4,
  PACKET_RIDER = 6,
  PACKET_START = 8,
  PACKET_CLOCK = 10,
  PACKET_STATES = 11,
  PACKET_RESTART_COUNT = 13,
  PACKET_NEW_RACE = 14,
  PACKET_DISCONNECTED = 15,
  PACKET_TEXT = 16,
  PACKET_SERVER_RELIABLE = 17,
  PACKET_SERVER_ACK = 18,
};
// Reliable message kinds.
enum ReliableKind : uint8_t { MESSAGE_RIDER = 3, MESSAGE_CHAT = 19, MESSAGE_LAPS = 21 };

// Type, slot and key: the start of every client datagram after the connect.
constexpr int CLIENT_HEADER_BYTES = 9;
constexpr int CONNECT_BYTES = 13;
constexpr int CLIENT_INFO_HEADER = 41;
constexpr int MAX_DESCRIPTION = 981;
constexpr int STATE_PACKET_BYTES = 60;
constexpr int STATES_HEADER = 17;
constexpr int STATE_RECORD_BYTES = 47;
constexpr int RELIABLE_MAX = 504;  // a reliable message with its header
constexpr int CLIENT_RELIABLE_HEADER = 14;
constexpr int SERVER_RELIABLE_HEADER = 6;
// The largest payload a reliable message holds (the server's header is the smaller).
constexpr int RELIABLE_PAYLOAD_MAX = RELIABLE_MAX - SERVER_RELIABLE_HEADER;
constexpr int MAX_CHAT = 466;
constexpr int MAX_TEXT = 126;  // a server's text line
constexpr int LAP_CLAIM_BYTES = 12;
constexpr int LAP_RELAY_HEADER = 8;
constexpr int LAP_RECORD_BYTES = 12;
// Lap records in one server message: its header, then records.
constexpr int LAP_RECORDS_MAX = (RELIABLE_MAX - SERVER_RELIABLE_HEADER - LAP_RELAY_HEADER) / LAP_RECORD_BYTES;
// State records in one server datagram.
constexpr int STATE_RECORDS_MAX = (MAX_DATAGRAM - STATES_HEADER) / STATE_RECORD_BYTES;

inline void put_u32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}
inline uint32_t get_u32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// One encoded datagram; an empty one (size 0) did not fit and is not sent.
struct Datagram {
  uint8_t bytes[MAX_DATAGRAM];
  int size = 0;
};

// Builds a datagram; writes past MAX_DATAGRAM (or `limit`) mark it failed.
struct PacketWriter {
  Datagram& out;
  int limit;
  bool overflow = false;

  explicit PacketWriter(Datagram& into, int most = MAX_DATAGRAM) : out(into), limit(most) { out.size = 0; }
  PacketWriter& byte(uint8_t v) { return raw(&v, 1); }
  PacketWriter& i32(int32_t v) {
    uint8_t b[4];
    put_u32(b, static_cast<uint32_t>(v));
    return raw(b, 4);
  }
  PacketWriter& raw(const void* data, size_t length) {
    if (length > static_cast<size_t>(limit - out.size)) {
      overflow = true;
    } else if (length > 0) {
      std::memcpy(out.bytes + out.size, data, length);
      out.size += static_cast<int>(length);
    }
    return *this;
  }
  PacketWriter& zeros(int count) {
    static constexpr uint8_t NOTHING[32] = {};
    for (; count > 0 && !overflow; count -= 32) raw(NOTHING, static_cast<size_t>(count < 32 ? count : 32));
    return *this;
  }
  // The datagram, or an empty one when something did not fit.
  void finish() {
    if (overflow) out.size = 0;
  }
};

// Reads a received datagram: every read is checked against its size, and a
// read past the end yields zeros and marks the reader as short.
struct PacketReader {
  const uint8_t* bytes;
  int size;
  int at = 0;
  bool short_read = false;

  PacketReader(const uint8_t* data, int length) : bytes(data), size(length < 0 ? 0 : length) {}
  bool has(int count) const { return count >= 0 && count <= size - at; }
  int left() const { return size - at; }
  uint8_t byte() {
    const uint8_t* p = take(1);
    return p ? *p : 0;
  }
  int32_t i32() {
    const uint8_t* p = take(4);
    return p ? static_cast<int32_t>(get_u32(p)) : 0;
  }
  // Points at the next `count` bytes, or null (and short) when fewer are left.
  const uint8_t* take(int count) {
    if (!has(count)) {
      short_read = true;
      at = size;
      return nullptr;
    }
    const uint8_t* p = bytes + at;
    at += count;
    return p;
  }
  // Whatever is left.
  const uint8_t* rest(int* length) {
    *length = left();
    return take(*length);
  }
};
