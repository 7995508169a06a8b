// The datagrams that find races: each record encodes to its layout and
// decodes back; no answer is ever larger than the question that asks for
// it, questions cut short of their padding are not answered, and a page of
// addresses read back gives what was written and stops at a damaged entry.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/listing_messages.h"
#include "protocol/messages.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies only the bytes the encoder used, so a datagram that failed to encode (size 0) becomes an
// empty vector.
Bytes bytes_of(const Datagram& d) { return Bytes(d.bytes, d.bytes + d.size); }

// Decodes just the first `length` bytes of `b`, which lets a test try cuts of one buffer without
// copying it; the type of `m` picks the decode overload.
template <typename M>
bool decodes(const Bytes& b, int length, M* m) {
  return decode(b.data(), length, m);
}

// Only the first four address bytes and the port are set here.
ListedAddress v4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
  ListedAddress out;
  out.family = 4;
  out.bytes[0] = a, out.bytes[1] = b, out.bytes[2] = c, out.bytes[3] = d;
  out.port = port;
  return out;
}

// Sets only bytes 0, 1 and 15; `last` lets tests make distinct addresses that share their leading
// bytes.
ListedAddress v6(uint8_t last, uint16_t port) {
  ListedAddress out;
  out.family = 6;
  out.bytes[0] = 0x20, out.bytes[1] = 0x01, out.bytes[15] = last;
  out.port = port;
  return out;
}

// The nonce 0x04030201 is written little-endian, so after the five header bytes it reads back as
// 1, 2, 3, 4 and its byte order shows directly. Every byte from index 9 on must be zero padding.
TEST(ListingMessages, StatusQueryLayoutAndPadding) {
  const Bytes q = bytes_of(encode(StatusQuery{0x04030201u}));
  ASSERT_EQ(q.size(), static_cast<size_t>(STATUS_QUERY_BYTES));
  const Bytes head{0xFF, 'B', 'L', 'q', LISTING_FORMAT, 1, 2, 3, 4};
  EXPECT_EQ(Bytes(q.begin(), q.begin() + 9), head);
  // The streamed `k` names the first padding byte that is not zero.
  for (size_t k = 9; k < q.size(); ++k) ASSERT_EQ(q[k], 0) << k;
  EXPECT_EQ(listing_kind(q.data(), static_cast<int>(q.size())), LISTING_STATUS_QUERY);
  StatusQuery m;
  ASSERT_TRUE(decodes(q, static_cast<int>(q.size()), &m));
  EXPECT_EQ(m.nonce, 0x04030201u);
  // A query without its padding would let a forged sender get back more
  // than it sent: not one byte short of it decodes.
  EXPECT_FALSE(decodes(q, STATUS_QUERY_BYTES - 1, &m));
  // A cut right after the nonce keeps the header and nonce but drops all the padding, and it is
  // refused too.
  EXPECT_FALSE(decodes(q, 9, &m));
}

TEST(ListingMessages, NoRaceDatagramIsAListingOne) {
  // Every first byte the race protocol uses, and short or foreign datagrams.
  for (int type = 0; type < 0xFF; ++type) {
    const Bytes b{static_cast<uint8_t>(type), 'B', 'L', 'q', 1};
    EXPECT_EQ(listing_kind(b.data(), 5), 0) << type;
  }
  const Bytes q = bytes_of(encode(StatusQuery{7}));
  EXPECT_EQ(listing_kind(q.data(), LISTING_HEADER - 1), 0);
  // The right first byte with a wrong letter after it is foreign as well.
  const Bytes other{0xFF, 'X', 'L', 'q', 1};
  EXPECT_EQ(listing_kind(other.data(), 5), 0);
}

TEST(ListingMessages, StatusAnswerRoundTripsAndNeverOutgrowsTheQuery) {
  // Three cases: ordinary texts, all-empty texts, and 300-byte texts longer than each
  // STATUS_*_MAX, so the encoder must cut each text on its own.
  const std::string long_name(300, 'n'), long_motd(300, 'm'), long_track(300, 't');
  struct Case {
    std::string name, motd, track;
  } cases[] = {{"Dune Creek nights", "welcome, ride fair", "dunecreek"},
               {"", "", ""},
               {long_name, long_motd, long_track}};
  for (const Case& c : cases) {
    ServerStatus s;
    s.nonce = 99;
    s.stage = STAGE_RACING;
    s.password = true;
    s.riders = 12;
    s.max_riders = 40;
    s.laps = 3;
    s.race_seconds = 600;
    s.name = c.name;
    s.motd = c.motd;
    s.track = c.track;
    const Bytes b = bytes_of(encode(s));
    ASSERT_GT(b.size(), 0u);
    // The answer must fit within the query's size even when every text is at its longest.
    EXPECT_LE(b.size(), static_cast<size_t>(STATUS_QUERY_BYTES));
    ServerStatus back;
    ASSERT_TRUE(decodes(b, static_cast<int>(b.size()), &back));
    EXPECT_EQ(back.nonce, 99u);
    EXPECT_EQ(back.protocol, SERVER_PROTOCOL);
    EXPECT_EQ(back.stage, STAGE_RACING);
    EXPECT_TRUE(back.password);
    EXPECT_EQ(back.riders, 12);
    EXPECT_EQ(back.max_riders, 40);
    EXPECT_EQ(back.laps, 3);
    EXPECT_EQ(back.race_seconds, 600);
    // substr(0, MAX) gives the whole string when it is shorter, so one expectation covers both the
    // cut and the uncut cases.
    EXPECT_EQ(back.name, c.name.substr(0, STATUS_NAME_MAX));
    EXPECT_EQ(back.motd, c.motd.substr(0, STATUS_MOTD_MAX));
    EXPECT_EQ(back.track, c.track.substr(0, STATUS_TRACK_MAX));
    // Every cut of it is refused, not read as an answer with empty texts.
    for (size_t cut = 0; cut < b.size(); ++cut) ASSERT_FALSE(decodes(b, static_cast<int>(cut), &back)) << cut;
  }
}

TEST(ListingMessages, HeartbeatAndChallenge) {
  // The protocol field is not given here; the encoder fills it in, and it reads back as
  // SERVER_PROTOCOL.
  const Bytes h = bytes_of(encode(Heartbeat{0x1122334455667788ull, true}));
  ASSERT_EQ(h.size(), static_cast<size_t>(HEARTBEAT_BYTES));
  Heartbeat beat;
  ASSERT_TRUE(decodes(h, static_cast<int>(h.size()), &beat));
  EXPECT_EQ(beat.cookie, 0x1122334455667788ull);
  EXPECT_TRUE(beat.leaving);
  EXPECT_EQ(beat.protocol, SERVER_PROTOCOL);
  EXPECT_FALSE(decodes(h, HEARTBEAT_BYTES - 1, &beat));

  const Bytes c = bytes_of(encode(Challenge{0xFFEEDDCCBBAA9988ull, true, 30}));
  // The challenge that answers a heartbeat may be no larger than the heartbeat itself.
  EXPECT_LE(c.size(), h.size());
  Challenge back;
  ASSERT_TRUE(decodes(c, static_cast<int>(c.size()), &back));
  EXPECT_EQ(back.cookie, 0xFFEEDDCCBBAA9988ull);
  EXPECT_TRUE(back.registered);
  EXPECT_EQ(back.heartbeat_seconds, 30);
  EXPECT_FALSE(decodes(c, static_cast<int>(c.size()) - 1, &back));
}

TEST(ListingMessages, ListQueryCarriesItsCursor) {
  // Cursors tried: a default-constructed address, an IPv4 one and an IPv6 one. Each must fit the
  // fixed query size and compare equal through same_listed.
  for (const ListedAddress& after : {ListedAddress(), v4(10, 0, 0, 7, 19801), v6(9, 19800)}) {
    const Bytes q = bytes_of(encode(ListQuery{5, after}));
    ASSERT_EQ(q.size(), static_cast<size_t>(LIST_QUERY_BYTES));
    ListQuery back;
    ASSERT_TRUE(decodes(q, static_cast<int>(q.size()), &back));
    EXPECT_EQ(back.nonce, 5u);
    EXPECT_TRUE(same_listed(back.after, after));
    EXPECT_FALSE(decodes(q, LIST_QUERY_BYTES - 1, &back));
  }
}

TEST(ListingMessages, FullestPageFitsTheQueryAndReadsBack) {
  // As many IPv6 entries (the larger) as the page room takes, then one more
  // would not fit.
  const int most = (LIST_PAGE_MAX - LIST_PAGE_HEADER) / LISTED_V6_BYTES;
  std::vector<ListedAddress> entries;
  for (int k = 0; k < most; ++k) entries.push_back(k % 2 ? v6(static_cast<uint8_t>(k), 19800) : v4(10, 0, 1, static_cast<uint8_t>(k), 19801));
  ListPage page;
  page.nonce = 3;
  page.total = 1234;
  page.more = true;
  page.count = most;
  page.entries = entries.data();
  const Bytes b = bytes_of(encode(page));
  ASSERT_GT(b.size(), 0u);
  // The fullest page still fits within the query that asks for it.
  EXPECT_LE(b.size(), static_cast<size_t>(LIST_QUERY_BYTES));
  ListPage back;
  ASSERT_TRUE(decodes(b, static_cast<int>(b.size()), &back));
  EXPECT_EQ(back.nonce, 3u);
  EXPECT_EQ(back.total, 1234);
  EXPECT_TRUE(back.more);
  EXPECT_EQ(back.count, most);
  // `at` is the reading position that next_listed advances. The ASSERT_LT stops the loop if it
  // yields more entries than were written.
  int at = 0, read = 0;
  ListedAddress a;
  while (next_listed(back, &at, &a)) {
    ASSERT_LT(read, most);
    EXPECT_TRUE(same_listed(a, entries[static_cast<size_t>(read)])) << read;
    ++read;
  }
  EXPECT_EQ(read, most);

  // Too many for one datagram: no page at all rather than a cut one.
  std::vector<ListedAddress> many(static_cast<size_t>(most + 60), v6(1, 1));
  page.count = most + 60;
  page.entries = many.data();
  // Size 0 means no datagram is produced at all, rather than a truncated page.
  EXPECT_EQ(encode(page).size, 0);
}

TEST(ListingMessages, DamagedPageEntriesStopTheReading) {
  const ListedAddress good[] = {v4(192, 168, 1, 2, 19800), v4(192, 168, 1, 3, 19801)};
  ListPage page;
  page.count = 2;
  page.entries = good;
  Bytes b = bytes_of(encode(page));
  struct Case {
    const char* what;
    Bytes bytes;
    int readable;
  };
  Bytes unknown_family = b;
  // The byte at LIST_PAGE_HEADER + LISTED_V4_BYTES opens the second entry. Setting it to 9 gives
  // that entry a family that is neither 4 nor 6.
  unknown_family[static_cast<size_t>(LIST_PAGE_HEADER + LISTED_V4_BYTES)] = 9;
  Bytes cut = b;
  // Dropping 3 bytes leaves the second entry incomplete while the page header stays whole.
  cut.resize(cut.size() - 3);
  Bytes no_address = b;
  // Zeroing the first entry's opening byte stops the reading before any entry, even though the
  // second entry is intact.
  no_address[static_cast<size_t>(LIST_PAGE_HEADER)] = 0;
  const Case cases[] = {{"whole", b, 2},
                        {"second of an unknown family", unknown_family, 1},
                        {"second cut short", cut, 1},
                        {"first names nobody", no_address, 0}};
  for (const Case& c : cases) {
    ListPage back;
    // Each damaged page still decodes as a page; the damage shows only when next_listed stops
    // early.
    ASSERT_TRUE(decodes(c.bytes, static_cast<int>(c.bytes.size()), &back)) << c.what;
    int at = 0, read = 0;
    ListedAddress a;
    while (next_listed(back, &at, &a)) ++read;
    EXPECT_EQ(read, c.readable) << c.what;
  }
  ListPage back;
  EXPECT_FALSE(decodes(b, LIST_PAGE_HEADER - 1, &back));
}

TEST(ListingMessages, ListOrderIsFamilyAddressPort) {
  const ListedAddress order[] = {v4(1, 2, 3, 4, 80), v4(1, 2, 3, 4, 81), v4(1, 2, 3, 5, 1), v6(0, 1)};
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = 0; j < 4; ++j) {
      // `want` is the sign of i − j, so compare_listed must return exactly −1, 0 or 1.
      const int want = i < j ? -1 : i > j ? 1 : 0;
      EXPECT_EQ(compare_listed(order[i], order[j]), want) << i << " " << j;
    }
}

}  // namespace
