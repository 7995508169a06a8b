// The datagrams that find races, outside any race: a status query every
// game server answers (a player's list, or a broadcast on the local
// network), a game server's heartbeat to a list server with the challenge
// it must echo, and the list server's pages of addresses. Each is a record
// with one encode and one decode, as the race protocol's messages are.
//
// They all start with PACKET_OUT_OF_BAND, a first byte no race packet has,
// then "BL", the kind and the format: a game server's race handling and
// the game's client ignore them. A question is always padded to at least
// the size of its answer, so no server can be made to send more bytes to
// a forged sender than it was sent.
#pragma once

#include <cstdint>
#include <string_view>

#include "protocol/datagram.h"

constexpr uint8_t PACKET_OUT_OF_BAND = 0xFF;
constexpr uint8_t LISTING_FORMAT = 1;
constexpr int LISTING_HEADER = 5;  // 0xFF, 'B', 'L', the kind, the format

enum ListingKind : uint8_t {
  LISTING_STATUS_QUERY = 'q',
  LISTING_STATUS = 's',
  LISTING_HEARTBEAT = 'h',
  LISTING_CHALLENGE = 'c',
  LISTING_LIST_QUERY = 'l',
  LISTING_LIST_PAGE = 'p',
};

// A game server says it is alive to each list server this often (or as
// often as the list server asks), and one silent this long leaves the list.
constexpr double HEARTBEAT_SECONDS = 30;
constexpr double LISTED_SILENCE_SECONDS = 90;

// Where a game server's race stands.
enum RaceStage : uint8_t { STAGE_WARM_UP = 0, STAGE_RACING = 1, STAGE_FINISHED = 2 };
constexpr int RACE_STAGES = 3;

// Texts of a status answer, each sent with a length byte.
constexpr int STATUS_NAME_MAX = 63;
constexpr int STATUS_MOTD_MAX = MAX_TEXT;
constexpr int STATUS_TRACK_MAX = 63;
constexpr int STATUS_FIXED = LISTING_HEADER + 4 + 4 + 1 + 1 + 4 * 4;
constexpr int STATUS_ANSWER_MAX = STATUS_FIXED + 3 + STATUS_NAME_MAX + STATUS_MOTD_MAX + STATUS_TRACK_MAX;
// A status query's size: never smaller than any answer.
constexpr int STATUS_QUERY_BYTES = 320;
static_assert(STATUS_ANSWER_MAX <= STATUS_QUERY_BYTES);

// A heartbeat's size, and the challenge that answers it.
constexpr int HEARTBEAT_BYTES = 32;
constexpr int CHALLENGE_BYTES = LISTING_HEADER + 8 + 1 + 2;
static_assert(CHALLENGE_BYTES <= HEARTBEAT_BYTES);

// A list query's size, and the most a page of addresses takes.
constexpr int LIST_QUERY_BYTES = 1000;
constexpr int LIST_PAGE_HEADER = LISTING_HEADER + 4 + 4 + 1 + 2;
constexpr int LISTED_V4_BYTES = 1 + 4 + 2, LISTED_V6_BYTES = 1 + 16 + 2;
constexpr int LIST_PAGE_MAX = LIST_QUERY_BYTES;
static_assert(LIST_PAGE_MAX <= MAX_DATAGRAM);

// Asks a game server how it stands; `nonce` comes back in the answer.
struct StatusQuery {
  uint32_t nonce = 0;
};

// A game server's answer. Texts point into the datagram.
struct ServerStatus {
  uint32_t nonce = 0;
  int32_t protocol = SERVER_PROTOCOL;  // the race protocol it speaks
  uint8_t stage = STAGE_WARM_UP;
  bool password = false;               // riders must know one
  int32_t riders = 0, max_riders = 0;
  int32_t laps = 0, race_seconds = 0;  // a timed race runs race_seconds, then laps more
  std::string_view name, motd, track;
};

// A game server registering with a list server (sent from its game port
// every 30 seconds). `cookie`: the list server's last challenge (0 at
// first); `leaving`: the server is shutting down.
struct Heartbeat {
  uint64_t cookie = 0;
  bool leaving = false;
  int32_t protocol = SERVER_PROTOCOL;
};

// The list server's answer to a heartbeat: the cookie to echo, whether
// the heartbeat's own cookie was good (the server is on the list), and how
// often it wants heartbeats (a third of its silence time-out; 0: not said).
struct Challenge {
  uint64_t cookie = 0;
  bool registered = false;
  uint16_t heartbeat_seconds = 0;
};

// A game server's address as a list carries it: family 4 or 6 (0: none),
// the address in network order, the port.
struct ListedAddress {
  uint8_t family = 0;
  uint8_t bytes[16] = {};
  uint16_t port = 0;
};
// The order of a list's pages: by family, address, then port.
int compare_listed(const ListedAddress& a, const ListedAddress& b);
bool same_listed(const ListedAddress& a, const ListedAddress& b);

// Asks for the list's addresses after `after` (family 0: from the first).
struct ListQuery {
  uint32_t nonce = 0;
  ListedAddress after;
};

// A page of the list, in its order. `total`: servers on the list; `more`:
// pages follow (ask again after this page's last address).
struct ListPage {
  uint32_t nonce = 0;
  int32_t total = 0;
  bool more = false;
  int32_t count = 0;  // as announced; the reader checks it against what it reads
  // Encode: `count` addresses from here. Decode: the entries' bytes, read
  // one by one with next_listed.
  const ListedAddress* entries = nullptr;
  const uint8_t* entry_bytes = nullptr;
  int entry_length = 0;
};
// Reads the entry at `*at` of a decoded page and moves `*at` past it;
// false at the end or on a damaged entry.
bool next_listed(const ListPage& page, int* at, ListedAddress* out);
// The bytes an address takes in a page.
int listed_bytes(const ListedAddress& a);

// The kind of an out-of-band datagram, or 0 for any other.
uint8_t listing_kind(const uint8_t* bytes, int length);

// Questions (status and list queries, heartbeats) shorter than their
// padded size do not decode: they are not answered.

Datagram encode(const StatusQuery& m);
Datagram encode(const ServerStatus& m);
Datagram encode(const Heartbeat& m);
Datagram encode(const Challenge& m);
Datagram encode(const ListQuery& m);
Datagram encode(const ListPage& m);

bool decode(const uint8_t* bytes, int length, StatusQuery* m);
bool decode(const uint8_t* bytes, int length, ServerStatus* m);
bool decode(const uint8_t* bytes, int length, Heartbeat* m);
bool decode(const uint8_t* bytes, int length, Challenge* m);
bool decode(const uint8_t* bytes, int length, ListQuery* m);
bool decode(const uint8_t* bytes, int length, ListPage* m);
