/*
 * Turns each race-protocol record into a datagram through PacketWriter, and back through
 * PacketReader, field by field. Client datagrams after the connect begin with a type, slot and key
 * header, read by read_client_header; server datagrams begin with a type byte, checked by
 * server_type. Whatever follows a fixed part comes back whole, as a view into the datagram from
 * rest_text or rest_bytes, while the encoders cap descriptions and texts. Relays decode to raw
 * record bytes that state_record and lap_record read on demand, and re-encoding a decoded relay
 * copies those records back out. Lap payloads are written straight into a caller's buffer with
 * put_u32.
 */
#include "protocol/messages.h"

#include <algorithm>

// The fixed layouts, as the records write them.
static_assert(CONNECT_BYTES == 1 + 4 + 4 + 4);
// A state packet is the client header, session, server tick and client tick, then one frame. A
// relay record is a value and a tick, then a frame.
static_assert(STATE_PACKET_BYTES == CLIENT_HEADER_BYTES + 3 * 4 + DEMO_FRAME_BYTES);
static_assert(STATE_RECORD_BYTES == 2 * 4 + DEMO_FRAME_BYTES);
static_assert(STATES_HEADER == 1 + 4 * 4);
static_assert(CLIENT_RELIABLE_HEADER == CLIENT_HEADER_BYTES + 4 + 1);
static_assert(SERVER_RELIABLE_HEADER == 1 + 4 + 1);

namespace {

// The client info's header and password proof, before its spare bytes.
constexpr int CLIENT_INFO_PROOF_END = CLIENT_HEADER_BYTES + 4;

size_t cut(size_t length, int most) { return std::min(length, static_cast<size_t>(most)); }

PacketWriter& client_header(PacketWriter& w, uint8_t type, const ClientHeader& h) {
  return w.byte(type).i32(h.slot).i32(static_cast<int32_t>(h.key));
}

// The header of a client datagram of one type (false when short or another type).
bool read_client_header(PacketReader& r, uint8_t type, ClientHeader* h) {
  // All three fields are read before the check, so a short datagram and a wrong type both fail
  // through the same test.
  h->type = r.byte();
  h->slot = r.i32();
  h->key = static_cast<uint32_t>(r.i32());
  return !r.short_read && h->type == type;
}

// A server datagram of one type: false when it is of another type.
bool server_type(PacketReader& r, uint8_t type) { return r.byte() == type && !r.short_read; }

// r.rest hands back the unread tail. The view has no limit here; text_field is how a reader cuts
// it.
std::string_view rest_text(PacketReader& r) {
  int length = 0;
  const uint8_t* at = r.rest(&length);
  return {reinterpret_cast<const char*>(at), static_cast<size_t>(length)};
}

Payload rest_bytes(PacketReader& r) {
  int length = 0;
  const uint8_t* at = r.rest(&length);
  return {at, static_cast<size_t>(length)};
}

Datagram finish(PacketWriter& w) {
  w.finish();
  return w.out;
}

}  // namespace

StateRecord state_record(const StateRelay& relay, int k) {
  // Records sit back to back, so record 2 starts 2 * STATE_RECORD_BYTES in. Nothing checks k here,
  // so callers must keep it below records_held.
  const uint8_t* at = relay.record_bytes + static_cast<ptrdiff_t>(k) * STATE_RECORD_BYTES;
  // The value is at offset 0 and the tick at 4; the frame pointer is at 8 and points into the same
  // bytes.
  return {get_u32(at), static_cast<int32_t>(get_u32(at + 4)), at + 8};
}

LapRecord lap_record(const LapRelay& relay, int k) {
  // Slot, position and tick of record k are at offsets 0, 4 and 8.
  const uint8_t* at = relay.record_bytes + static_cast<ptrdiff_t>(k) * LAP_RECORD_BYTES;
  return {static_cast<int32_t>(get_u32(at)), static_cast<int32_t>(get_u32(at + 4)), static_cast<int32_t>(get_u32(at + 8))};
}

std::string_view text_field(std::string_view raw, int limit) {
  // First cuts to `limit` (a negative limit gives an empty view), then to the first NUL. find
  // returns npos when there is none, and the min keeps the whole view. For example, "abc", a NUL,
  // "de" with limit 5 gives "abc"; with limit 2 it gives "ab".
  raw = raw.substr(0, cut(raw.size(), std::max(limit, 0)));
  return raw.substr(0, std::min(raw.find('\0'), raw.size()));
}

// --- encoding -------------------------------------------------------------

Datagram encode(const ConnectRequest& m) {
  Datagram d;
  PacketWriter w(d);
  // Type, password flag, three zero bytes, reserved and protocol: 13 bytes in all.
  w.byte(PACKET_CONNECT).byte(m.password_set ? 1 : 0).zeros(3).i32(m.reserved).i32(m.protocol);
  return finish(w);
}

Datagram encode(const ClientInfo& m) {
  Datagram d;
  PacketWriter w(d);
  // The zeros pad from the proof's end to CLIENT_INFO_HEADER, so the description always starts at
  // a fixed offset; decode skips the same span.
  client_header(w, PACKET_CLIENT_INFO, m.from).i32(m.proof).zeros(CLIENT_INFO_HEADER - CLIENT_INFO_PROOF_END);
  w.raw(m.description.data(), cut(m.description.size(), MAX_DESCRIPTION));
  return finish(w);
}

Datagram encode(const SessionAck& m) {
  Datagram d;
  PacketWriter w(d);
  // The type byte comes from m.from.type, so the caller must set it to one of the three
  // acknowledgment types that decode accepts.
  client_header(w, m.from.type, m.from).i32(m.session);
  return finish(w);
}

Datagram encode(const RiderAck& m) {
  Datagram d;
  PacketWriter w(d);
  client_header(w, PACKET_RIDER_ACK, m.from).i32(m.session).i32(m.last_rider);
  return finish(w);
}

Datagram encode(const StateReport& m) {
  Datagram d;
  PacketWriter w(d);
  client_header(w, PACKET_STATE, m.from).i32(m.session).i32(m.server_tick).i32(m.client_tick).raw(m.frame, DEMO_FRAME_BYTES);
  return finish(w);
}

Datagram encode(const RestartRequest& m) {
  Datagram d;
  PacketWriter w(d);
  client_header(w, PACKET_RESTART_REQUEST, m.from).i32(m.value);
  return finish(w);
}

Datagram encode(const Goodbye& m) {
  Datagram d;
  PacketWriter w(d);
  client_header(w, PACKET_DISCONNECT, m.from);
  return finish(w);
}

Datagram encode(const ClientReliable& m) {
  Datagram d;
  PacketWriter w(d);
  // The payload goes out uncapped, so keeping it within a datagram is up to the caller.
  client_header(w, PACKET_RELIABLE, m.from).i32(m.sequence).byte(m.kind).raw(m.payload.data(), m.payload.size());
  return finish(w);
}

Datagram encode(const ClientAck& m) {
  Datagram d;
  PacketWriter w(d);
  client_header(w, PACKET_ACK, m.from).i32(m.sequence);
  return finish(w);
}

Datagram encode(const ServerFull&) {
  Datagram d;
  PacketWriter w(d);
  w.byte(PACKET_FULL);
  return finish(w);
}

Datagram encode(const Accept& m) {
  Datagram d;
  PacketWriter w(d);
  w.byte(PACKET_ACCEPT).i32(m.slot).i32(static_cast<int32_t>(m.key)).i32(m.protocol);
  return finish(w);
}

Datagram encode(const RaceAnnouncement& m) {
  Datagram d;
  PacketWriter w(d);
  static constexpr uint8_t NO_DIGEST[20] = {};
  w.byte(PACKET_RACE).i32(m.session).i32(m.length_ticks).i32(m.laps).i32(m.gate_drop_tick);
  // A null digest sends 20 zero bytes, so the track name still starts at the same offset.
  w.raw(m.digest ? m.digest : NO_DIGEST, 20).raw(m.track.data(), m.track.size());
  return finish(w);
}

Datagram encode(const RiderInfo& m) {
  Datagram d;
  PacketWriter w(d);
  // Descriptions over MAX_DESCRIPTION bytes are cut; decode returns whatever follows the slot.
  w.byte(PACKET_RIDER).i32(m.session).i32(m.slot).raw(m.description.data(), cut(m.description.size(), MAX_DESCRIPTION));
  return finish(w);
}

Datagram encode(const StartRace& m) {
  Datagram d;
  PacketWriter w(d);
  w.byte(PACKET_START).i32(m.session).i32(m.gate).raw(m.description.data(), cut(m.description.size(), MAX_DESCRIPTION));
  return finish(w);
}

Datagram encode(const ClockTick& m) {
  Datagram d;
  PacketWriter w(d);
  w.byte(PACKET_CLOCK).i32(m.session).i32(m.server_tick).i32(m.echo);
  return finish(w);
}

Datagram encode(const StateRelay& m) {
  Datagram d;
  PacketWriter w(d);
  w.byte(PACKET_STATES).i32(m.session).i32(m.server_tick).i32(m.echo).i32(m.count);
  // A decoded relay holds its records as bytes.
  const int held = m.records ? m.count : std::min(m.count, m.records_held);
  for (int k = 0; k < held; ++k) {
    const StateRecord r = m.records ? m.records[k] : state_record(m, k);
    w.i32(static_cast<int32_t>(r.value)).i32(r.tick).raw(r.frame, DEMO_FRAME_BYTES);
  }
  return finish(w);
}

Datagram encode(const RestartCount& m) {
  Datagram d;
  PacketWriter w(d);
  w.byte(PACKET_RESTART_COUNT).i32(m.count);
  return finish(w);
}

Datagram encode(const NewRace& m) {
  Datagram d;
  PacketWriter w(d);
  w.byte(PACKET_NEW_RACE).i32(m.session);
  return finish(w);
}

Datagram encode(const Disconnected&) {
  Datagram d;
  PacketWriter w(d);
  w.byte(PACKET_DISCONNECTED);
  return finish(w);
}

Datagram encode(const ServerText& m) {
  Datagram d;
  PacketWriter w(d);
  w.byte(PACKET_TEXT).raw(m.text.data(), cut(m.text.size(), MAX_TEXT));
  return finish(w);
}

Datagram encode(const ServerReliable& m) {
  Datagram d;
  PacketWriter w(d);
  w.byte(PACKET_SERVER_RELIABLE).i32(m.sequence).byte(m.kind).raw(m.payload.data(), m.payload.size());
  return finish(w);
}

Datagram encode(const ServerAck& m) {
  Datagram d;
  PacketWriter w(d);
  w.byte(PACKET_SERVER_ACK).i32(m.sequence);
  return finish(w);
}

int encode(const LapClaim& m, uint8_t* out, int room) {
  // Writes three 32-bit fields at offsets 0, 4 and 8. With too little room it writes nothing and
  // returns 0.
  if (room < LAP_CLAIM_BYTES) return 0;
  put_u32(out, static_cast<uint32_t>(m.session));
  put_u32(out + 4, static_cast<uint32_t>(m.position));
  put_u32(out + 8, static_cast<uint32_t>(m.tick));
  return LAP_CLAIM_BYTES;
}

int encode(const LapRelay& m, uint8_t* out, int room) {
  // A decoded relay holds its records as bytes.
  const int held = m.records ? m.count : std::min(m.count, m.records_held);
  // Two held records, for example, need LAP_RELAY_HEADER + 2 * LAP_RECORD_BYTES bytes of room.
  const int length = LAP_RELAY_HEADER + held * LAP_RECORD_BYTES;
  // A negative held count, which comes from a negative announced count, or too little room means
  // nothing is written.
  if (held < 0 || length > room) return 0;
  put_u32(out, static_cast<uint32_t>(m.session));
  // The announced count is written here, not `held`.
  put_u32(out + 4, static_cast<uint32_t>(m.count));
  for (int k = 0; k < held; ++k) {
    const LapRecord r = m.records ? m.records[k] : lap_record(m, k);
    uint8_t* at = out + LAP_RELAY_HEADER + k * LAP_RECORD_BYTES;
    put_u32(at, static_cast<uint32_t>(r.slot));
    put_u32(at + 4, static_cast<uint32_t>(r.position));
    put_u32(at + 8, static_cast<uint32_t>(r.tick));
  }
  return length;
}

// --- decoding -------------------------------------------------------------

bool decode(const uint8_t* bytes, int length, ClientHeader* m) {
  PacketReader r(bytes, length);
  // Reads the header of any type, so a datagram can be routed by slot and key before its type is
  // known.
  m->type = r.byte();
  m->slot = r.i32();
  m->key = static_cast<uint32_t>(r.i32());
  return !r.short_read;
}

bool decode(const uint8_t* bytes, int length, ConnectRequest* m) {
  PacketReader r(bytes, length);
  // The type is checked only after all fields are read, and the three zero bytes are skipped
  // without being checked.
  const bool connect = r.byte() == PACKET_CONNECT;
  m->password_set = r.byte() != 0;
  r.take(3);
  m->reserved = r.i32();
  m->protocol = r.i32();
  return connect && !r.short_read;
}

bool decode(const uint8_t* bytes, int length, ClientInfo* m) {
  PacketReader r(bytes, length);
  if (!read_client_header(r, PACKET_CLIENT_INFO, &m->from)) return false;
  m->proof = r.i32();
  // The spare bytes must be present, but they are not read.
  if (!r.take(CLIENT_INFO_HEADER - CLIENT_INFO_PROOF_END)) return false;
  m->description = rest_text(r);
  return true;
}

bool decode(const uint8_t* bytes, int length, SessionAck* m) {
  const uint8_t type = datagram_type(bytes, length);
  // Three types share this layout. The type found is passed on, so m->from.type records which one
  // came.
  if (type != PACKET_TRACK_ACK && type != PACKET_STARTED_ACK && type != PACKET_RESTART_ACK) return false;
  PacketReader r(bytes, length);
  if (!read_client_header(r, type, &m->from)) return false;
  m->session = r.i32();
  return !r.short_read;
}

bool decode(const uint8_t* bytes, int length, RiderAck* m) {
  PacketReader r(bytes, length);
  if (!read_client_header(r, PACKET_RIDER_ACK, &m->from)) return false;
  m->session = r.i32();
  m->last_rider = r.i32();
  return !r.short_read;
}

bool decode(const uint8_t* bytes, int length, StateReport* m) {
  PacketReader r(bytes, length);
  if (!read_client_header(r, PACKET_STATE, &m->from)) return false;
  m->session = r.i32();
  m->server_tick = r.i32();
  m->client_tick = r.i32();
  m->frame = r.take(DEMO_FRAME_BYTES);
  // A missing frame leaves the pointer null, and decoding fails.
  return m->frame != nullptr;
}

bool decode(const uint8_t* bytes, int length, RestartRequest* m) {
  PacketReader r(bytes, length);
  if (!read_client_header(r, PACKET_RESTART_REQUEST, &m->from)) return false;
  m->value = r.i32();
  return !r.short_read;
}

bool decode(const uint8_t* bytes, int length, Goodbye* m) {
  PacketReader r(bytes, length);
  return read_client_header(r, PACKET_DISCONNECT, &m->from);
}

bool decode(const uint8_t* bytes, int length, ClientReliable* m) {
  PacketReader r(bytes, length);
  if (!read_client_header(r, PACKET_RELIABLE, &m->from)) return false;
  m->sequence = r.i32();
  m->kind = r.byte();
  // The check comes before the payload, so a cut fixed part is refused instead of yielding an
  // empty payload.
  if (r.short_read) return false;
  m->payload = rest_bytes(r);
  return true;
}

bool decode(const uint8_t* bytes, int length, ClientAck* m) {
  PacketReader r(bytes, length);
  if (!read_client_header(r, PACKET_ACK, &m->from)) return false;
  m->sequence = r.i32();
  return !r.short_read;
}

// Only the type byte counts; anything after it is ignored.
bool decode(const uint8_t* bytes, int length, ServerFull*) { return datagram_type(bytes, length) == PACKET_FULL; }

bool decode(const uint8_t* bytes, int length, Accept* m) {
  PacketReader r(bytes, length);
  if (!server_type(r, PACKET_ACCEPT)) return false;
  m->slot = r.i32();
  m->key = static_cast<uint32_t>(r.i32());
  m->protocol = r.i32();
  return !r.short_read;
}

bool decode(const uint8_t* bytes, int length, RaceAnnouncement* m) {
  PacketReader r(bytes, length);
  if (!server_type(r, PACKET_RACE)) return false;
  m->session = r.i32();
  m->length_ticks = r.i32();
  m->laps = r.i32();
  m->gate_drop_tick = r.i32();
  // A null digest means the datagram ended inside it.
  m->digest = r.take(20);
  if (!m->digest) return false;
  m->track = rest_text(r);
  return true;
}

bool decode(const uint8_t* bytes, int length, RiderInfo* m) {
  PacketReader r(bytes, length);
  if (!server_type(r, PACKET_RIDER)) return false;
  m->session = r.i32();
  m->slot = r.i32();
  if (r.short_read) return false;
  m->description = rest_text(r);
  return true;
}

bool decode(const uint8_t* bytes, int length, StartRace* m) {
  PacketReader r(bytes, length);
  if (!server_type(r, PACKET_START)) return false;
  m->session = r.i32();
  m->gate = r.i32();
  if (r.short_read) return false;
  m->description = rest_text(r);
  return true;
}

bool decode(const uint8_t* bytes, int length, ClockTick* m) {
  PacketReader r(bytes, length);
  if (!server_type(r, PACKET_CLOCK)) return false;
  m->session = r.i32();
  m->server_tick = r.i32();
  m->echo = r.i32();
  return !r.short_read;
}

bool decode(const uint8_t* bytes, int length, StateRelay* m) {
  PacketReader r(bytes, length);
  if (!server_type(r, PACKET_STATES)) return false;
  m->session = r.i32();
  m->server_tick = r.i32();
  m->echo = r.i32();
  m->count = r.i32();
  if (r.short_read) return false;
  m->records = nullptr;
  // Integer division drops a partial trailing record: two and a half records' worth of bytes hold
  // 2. Setting records to null makes a re-encode read these bytes.
  m->records_held = r.left() / STATE_RECORD_BYTES;
  m->record_bytes = r.bytes + r.at;
  return true;
}

bool decode(const uint8_t* bytes, int length, RestartCount* m) {
  PacketReader r(bytes, length);
  if (!server_type(r, PACKET_RESTART_COUNT)) return false;
  m->count = r.i32();
  return !r.short_read;
}

bool decode(const uint8_t* bytes, int length, NewRace* m) {
  PacketReader r(bytes, length);
  if (!server_type(r, PACKET_NEW_RACE)) return false;
  m->session = r.i32();
  return !r.short_read;
}

bool decode(const uint8_t* bytes, int length, Disconnected*) { return datagram_type(bytes, length) == PACKET_DISCONNECTED; }

bool decode(const uint8_t* bytes, int length, ServerText* m) {
  PacketReader r(bytes, length);
  if (!server_type(r, PACKET_TEXT)) return false;
  // The text is returned uncut, so the reader applies its own limit.
  m->text = rest_text(r);
  return true;
}

bool decode(const uint8_t* bytes, int length, ServerReliable* m) {
  PacketReader r(bytes, length);
  if (!server_type(r, PACKET_SERVER_RELIABLE)) return false;
  m->sequence = r.i32();
  m->kind = r.byte();
  if (r.short_read) return false;
  m->payload = rest_bytes(r);
  return true;
}

bool decode(const uint8_t* bytes, int length, ServerAck* m) {
  PacketReader r(bytes, length);
  if (!server_type(r, PACKET_SERVER_ACK)) return false;
  m->sequence = r.i32();
  return !r.short_read;
}

bool decode(Payload payload, LapClaim* m) {
  // A payload has no type byte, so its fields start at its first byte.
  PacketReader r(payload.data(), static_cast<int>(payload.size()));
  m->session = r.i32();
  m->position = r.i32();
  m->tick = r.i32();
  return !r.short_read;
}

bool decode(Payload payload, LapRelay* m) {
  PacketReader r(payload.data(), static_cast<int>(payload.size()));
  m->session = r.i32();
  m->count = r.i32();
  if (r.short_read) return false;
  m->records = nullptr;
  // Only whole records are counted, as in a state relay; count is left for the reader to check
  // against records_held.
  m->records_held = r.left() / LAP_RECORD_BYTES;
  m->record_bytes = r.bytes + r.at;
  return true;
}
