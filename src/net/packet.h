// The game-server protocol's datagrams: types, sizes, and little-endian
// reading and writing with every read checked against the datagram's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Largest datagram either side reads or sends.
constexpr int MAX_DATAGRAM = 1023;
// The protocol values each side announces.
constexpr int32_t CLIENT_PROTOCOL = 2;
constexpr int32_t SERVER_PROTOCOL = 4;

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

constexpr int CLIENT_INFO_HEADER = 41;
constexpr int MAX_DESCRIPTION = 981;
constexpr int STATE_PACKET_BYTES = 60;
constexpr int STATES_HEADER = 17;
constexpr int STATE_RECORD_BYTES = 47;
constexpr int RELIABLE_MAX = 504;  // a reliable message with its header
constexpr int CLIENT_RELIABLE_HEADER = 14;
constexpr int SERVER_RELIABLE_HEADER = 6;
constexpr int MAX_CHAT = 466;
constexpr int LAP_RECORD_BYTES = 12;
// Lap records in one server message: 14 bytes of header, then records.
constexpr int LAP_RECORDS_MAX = (RELIABLE_MAX - 14) / LAP_RECORD_BYTES;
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

// Builds a datagram in a fixed buffer; writes past the end are dropped and
// mark the packet as failed.
struct PacketWriter {
  uint8_t bytes[MAX_DATAGRAM + 1];
  int size = 0;
  bool overflow = false;

  explicit PacketWriter(uint8_t type) { byte(type); }
  PacketWriter& byte(uint8_t v) {
    if (size + 1 > MAX_DATAGRAM) overflow = true;
    else bytes[size++] = v;
    return *this;
  }
  PacketWriter& i32(int32_t v) {
    if (size + 4 > MAX_DATAGRAM) overflow = true;
    else {
      put_u32(bytes + size, static_cast<uint32_t>(v));
      size += 4;
    }
    return *this;
  }
  PacketWriter& raw(const void* data, size_t length) {
    if (length > static_cast<size_t>(MAX_DATAGRAM - size)) overflow = true;
    else {
      std::memcpy(bytes + size, data, length);
      size += static_cast<int>(length);
    }
    return *this;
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
    if (!has(1)) {
      short_read = true;
      return 0;
    }
    return bytes[at++];
  }
  int32_t i32() {
    if (!has(4)) {
      short_read = true;
      at = size;
      return 0;
    }
    const int32_t v = static_cast<int32_t>(get_u32(bytes + at));
    at += 4;
    return v;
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
};
