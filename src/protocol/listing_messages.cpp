/*
 * Builds and parses the out-of-band listing datagrams. Each encode writes the five-byte header
 * (0xFF, 'B', 'L', kind, format) and then its fields, and questions are zero-padded to a fixed
 * size. Each decode checks that header with read_header, reads the fields with PacketReader, and
 * fails on short input. Addresses share one layout, used by both list queries and pages: a family
 * byte, then 0, 4 or 16 address bytes, then a little-endian port. A decoded page keeps its entries
 * as raw bytes, which next_listed walks one at a time in the order compare_listed defines.
 */
#include "protocol/listing_messages.h"

#include <algorithm>
#include <cstring>

// The status answer's fixed part, counted field by field: header, nonce, protocol, the stage byte,
// the password byte, then four 32-bit counts.
static_assert(STATUS_FIXED == LISTING_HEADER + 4 + 4 + 1 + 1 + 16);

namespace {

constexpr uint8_t FAMILY_V4 = 4, FAMILY_V6 = 6;

PacketWriter& header(PacketWriter& w, uint8_t kind) {
  return w.byte(PACKET_OUT_OF_BAND).byte('B').byte('L').byte(kind).byte(LISTING_FORMAT);
}

// Reads the header of one kind (any format from the first on: later ones
// may add fields after ours).
bool read_header(PacketReader& r, uint8_t kind) {
  // The null check covers a datagram shorter than the header, before any byte is looked at.
  const uint8_t* h = r.take(LISTING_HEADER);
  return h && h[0] == PACKET_OUT_OF_BAND && h[1] == 'B' && h[2] == 'L' && h[3] == kind && h[4] >= LISTING_FORMAT;
}

PacketWriter& u64(PacketWriter& w, uint64_t v) {
  // Writes the low 32 bits first, then the high ones, each through i32. For example,
  // 0x0000000100000002 goes out as 2 and then 1.
  return w.i32(static_cast<int32_t>(static_cast<uint32_t>(v))).i32(static_cast<int32_t>(static_cast<uint32_t>(v >> 32)));
}

uint64_t read_u64(PacketReader& r) {
  // Goes through uint32_t, so a negative i32 does not sign-extend into the high half when the two
  // halves are joined.
  const uint64_t low = static_cast<uint32_t>(r.i32());
  return low | static_cast<uint64_t>(static_cast<uint32_t>(r.i32())) << 32;
}

PacketWriter& short_text(PacketWriter& w, std::string_view text, int most) {
  // Texts longer than `most` are cut before the length byte is written. A 70-byte name with most
  // 63 sends 63 bytes.
  const size_t length = std::min(text.size(), static_cast<size_t>(most));
  return w.byte(static_cast<uint8_t>(length)).raw(text.data(), length);
}

std::string_view read_short_text(PacketReader& r, int most) {
  const int length = r.byte();
  // All `length` bytes are consumed even when that is more than `most`, so the next text starts in
  // the right place; only the returned view is cut. A missing tail gives an empty view.
  const uint8_t* at = r.take(length);
  if (!at) return {};
  return {reinterpret_cast<const char*>(at), static_cast<size_t>(std::min(length, most))};
}

// -1 marks an unknown family. Callers either clamp it to 0 or treat it as a damaged entry.
int address_bytes(uint8_t family) { return family == FAMILY_V4 ? 4 : family == FAMILY_V6 ? 16 : -1; }

PacketWriter& listed(PacketWriter& w, const ListedAddress& a) {
  // An unknown or zero family writes no address bytes, only the family and the port. An empty
  // `after` takes 3 bytes, an IPv4 one 7 and an IPv6 one 19, as listed_bytes also counts.
  const int n = std::max(address_bytes(a.family), 0);
  w.byte(a.family).raw(a.bytes, static_cast<size_t>(n));
  return w.byte(static_cast<uint8_t>(a.port)).byte(static_cast<uint8_t>(a.port >> 8));
}

bool read_listed(PacketReader& r, ListedAddress* a) {
  *a = ListedAddress();
  // Resetting first leaves the unused tail of `bytes` zero, and compare_listed's 16-byte memcmp
  // relies on that for IPv4 entries.
  a->family = r.byte();
  // Family 0 still carries two port bytes, which are skipped. The short_read check keeps a missing
  // family byte from passing as 0.
  if (a->family == 0 && !r.short_read) return r.take(2) != nullptr;  // no address: only a port's room
  const int n = address_bytes(a->family);
  // Any other family is treated as damage: n is -1, nothing is taken, and decoding fails.
  const uint8_t* at = n > 0 ? r.take(n) : nullptr;
  if (!at) return false;
  std::memcpy(a->bytes, at, static_cast<size_t>(n));
  const uint8_t* port = r.take(2);
  if (!port) return false;
  // Little-endian, as `listed` writes it: the bytes 0x34 and 0x12 give port 0x1234.
  a->port = static_cast<uint16_t>(port[0] | port[1] << 8);
  return true;
}

// Pads a question to its size.
Datagram padded(PacketWriter& w, int size) {
  // Fills with zeros from what was written up to `size`. A status query's 9 bytes (header and
  // nonce) get 311 zeros to reach 320.
  w.zeros(size - w.out.size);
  w.finish();
  return w.out;
}

Datagram finished(PacketWriter& w) {
  w.finish();
  return w.out;
}

}  // namespace

int compare_listed(const ListedAddress& a, const ListedAddress& b) {
  // IPv4 entries sort before IPv6 ones; ties are broken by all 16 address bytes, then by port.
  if (a.family != b.family) return a.family < b.family ? -1 : 1;
  const int order = std::memcmp(a.bytes, b.bytes, sizeof a.bytes);
  if (order != 0) return order < 0 ? -1 : 1;
  return a.port == b.port ? 0 : a.port < b.port ? -1 : 1;
}

bool same_listed(const ListedAddress& a, const ListedAddress& b) { return compare_listed(a, b) == 0; }

int listed_bytes(const ListedAddress& a) { return 1 + std::max(address_bytes(a.family), 0) + 2; }

uint8_t listing_kind(const uint8_t* bytes, int length) {
  // Only the magic bytes are checked, not the format. The kinds are letters, so 0 never collides
  // with a real kind.
  if (length < LISTING_HEADER || bytes[0] != PACKET_OUT_OF_BAND || bytes[1] != 'B' || bytes[2] != 'L') return 0;
  return bytes[3];
}

bool next_listed(const ListPage& page, int* at, ListedAddress* out) {
  // A position outside the entry bytes, or a page with no bytes at all, ends the walk.
  if (!page.entry_bytes || *at < 0 || *at >= page.entry_length) return false;
  PacketReader r(page.entry_bytes + *at, page.entry_length - *at);
  // A family-0 entry counts as the end, and so do an unknown family and a cut entry.
  if (!read_listed(r, out) || out->family == 0) return false;
  *at += r.at;
  return true;
}

// --- encoding -------------------------------------------------------------

Datagram encode(const StatusQuery& m) {
  Datagram d;
  PacketWriter w(d);
  header(w, LISTING_STATUS_QUERY).i32(static_cast<int32_t>(m.nonce));
  return padded(w, STATUS_QUERY_BYTES);
}

Datagram encode(const ServerStatus& m) {
  Datagram d;
  PacketWriter w(d);
  header(w, LISTING_STATUS).i32(static_cast<int32_t>(m.nonce)).i32(m.protocol).byte(m.stage).byte(m.password ? 1 : 0);
  w.i32(m.riders).i32(m.max_riders).i32(m.laps).i32(m.race_seconds);
  short_text(w, m.name, STATUS_NAME_MAX);
  short_text(w, m.motd, STATUS_MOTD_MAX);
  short_text(w, m.track, STATUS_TRACK_MAX);
  return finished(w);
}

Datagram encode(const Heartbeat& m) {
  Datagram d;
  PacketWriter w(d);
  // 5 + 8 + 1 + 4 = 18 bytes, padded with 14 zeros to HEARTBEAT_BYTES.
  u64(header(w, LISTING_HEARTBEAT), m.cookie).byte(m.leaving ? 1 : 0).i32(m.protocol);
  return padded(w, HEARTBEAT_BYTES);
}

Datagram encode(const Challenge& m) {
  Datagram d;
  PacketWriter w(d);
  u64(header(w, LISTING_CHALLENGE), m.cookie).byte(m.registered ? 1 : 0);
  w.byte(static_cast<uint8_t>(m.heartbeat_seconds)).byte(static_cast<uint8_t>(m.heartbeat_seconds >> 8));
  return finished(w);
}

Datagram encode(const ListQuery& m) {
  Datagram d;
  PacketWriter w(d);
  // With an IPv4 `after`, the query is 5 + 4 + 7 = 16 bytes, padded to 1000.
  listed(header(w, LISTING_LIST_QUERY).i32(static_cast<int32_t>(m.nonce)), m.after);
  return padded(w, LIST_QUERY_BYTES);
}

Datagram encode(const ListPage& m) {
  Datagram d;
  PacketWriter w(d, LIST_PAGE_MAX);
  const int count = std::max(m.count, 0);
  header(w, LISTING_LIST_PAGE).i32(static_cast<int32_t>(m.nonce)).i32(m.total).byte(m.more ? 1 : 0);
  // The count goes out as 16-bit little-endian; a negative count sends 0.
  w.byte(static_cast<uint8_t>(count)).byte(static_cast<uint8_t>(count >> 8));
  // Typed entries win. A page fresh from decode has entries null, so its raw entry bytes are
  // copied as they came.
  if (m.entries) {
    for (int k = 0; k < count; ++k) listed(w, m.entries[k]);
  } else if (m.entry_bytes) {
    w.raw(m.entry_bytes, static_cast<size_t>(std::max(m.entry_length, 0)));
  }
  return finished(w);
}

// --- decoding -------------------------------------------------------------

bool decode(const uint8_t* bytes, int length, StatusQuery* m) {
  PacketReader r(bytes, length);
  // The length check drops unpadded questions before any field is read.
  if (length < STATUS_QUERY_BYTES || !read_header(r, LISTING_STATUS_QUERY)) return false;
  m->nonce = static_cast<uint32_t>(r.i32());
  return !r.short_read;
}

bool decode(const uint8_t* bytes, int length, ServerStatus* m) {
  PacketReader r(bytes, length);
  // An answer has no minimum size, since its texts vary in length.
  if (!read_header(r, LISTING_STATUS)) return false;
  m->nonce = static_cast<uint32_t>(r.i32());
  m->protocol = r.i32();
  m->stage = r.byte();
  m->password = r.byte() != 0;
  m->riders = r.i32();
  m->max_riders = r.i32();
  m->laps = r.i32();
  m->race_seconds = r.i32();
  m->name = read_short_text(r, STATUS_NAME_MAX);
  m->motd = read_short_text(r, STATUS_MOTD_MAX);
  m->track = read_short_text(r, STATUS_TRACK_MAX);
  return !r.short_read;
}

bool decode(const uint8_t* bytes, int length, Heartbeat* m) {
  PacketReader r(bytes, length);
  if (length < HEARTBEAT_BYTES || !read_header(r, LISTING_HEARTBEAT)) return false;
  m->cookie = read_u64(r);
  m->leaving = r.byte() != 0;
  m->protocol = r.i32();
  return !r.short_read;
}

bool decode(const uint8_t* bytes, int length, Challenge* m) {
  PacketReader r(bytes, length);
  if (!read_header(r, LISTING_CHALLENGE)) return false;
  m->cookie = read_u64(r);
  m->registered = r.byte() != 0;
  const uint8_t low = r.byte();
  // Low byte first, matching the encoder.
  m->heartbeat_seconds = static_cast<uint16_t>(low | r.byte() << 8);
  return !r.short_read;
}

bool decode(const uint8_t* bytes, int length, ListQuery* m) {
  PacketReader r(bytes, length);
  if (length < LIST_QUERY_BYTES || !read_header(r, LISTING_LIST_QUERY)) return false;
  m->nonce = static_cast<uint32_t>(r.i32());
  return read_listed(r, &m->after) && !r.short_read;
}

bool decode(const uint8_t* bytes, int length, ListPage* m) {
  PacketReader r(bytes, length);
  if (!read_header(r, LISTING_LIST_PAGE)) return false;
  m->nonce = static_cast<uint32_t>(r.i32());
  m->total = r.i32();
  m->more = r.byte() != 0;
  const uint8_t* count = r.take(2);
  if (!count) return false;
  m->count = count[0] | count[1] << 8;
  m->entries = nullptr;
  // Entries are left unread. entry_bytes points into the datagram, so the page lives only as long
  // as those bytes, and count is not checked against them here.
  m->entry_bytes = r.bytes + r.at;
  m->entry_length = r.left();
  return true;
}
