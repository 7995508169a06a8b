// The list server in process: what it sends goes to a sink the tests read.
// Only a server that echoes the cookie sent to its own address is listed,
// silent ones leave, pages walk the whole list once, the room is bounded
// and a flood from one host neither grows anything nor shuts others out.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "master/list_server.h"

namespace {

struct Sent {
  ServerAddress to;
  std::vector<uint8_t> bytes;
};
std::vector<Sent> sent;

void sink(const ServerAddress& to, const uint8_t* bytes, int length) { sent.push_back({to, {bytes, bytes + length}}); }

ServerAddress at(const char* host, int port) {
  ListedAddress a;
  a.family = 4;
  unsigned b[4] = {};
  std::sscanf(host, "%u.%u.%u.%u", &b[0], &b[1], &b[2], &b[3]);
  for (int k = 0; k < 4; ++k) a.bytes[k] = static_cast<uint8_t>(b[k]);
  a.port = static_cast<uint16_t>(port);
  return address_of(a);
}

// Host n of many: 10.x.y.z.
ServerAddress nth_host(int n, int port) {
  const std::string host = "10." + std::to_string(n >> 16 & 255) + "." + std::to_string(n >> 8 & 255) + "." + std::to_string(n & 255);
  return at(host.c_str(), port);
}

class ListServerTest : public ::testing::Test {
 protected:
  void SetUp() override { start(ListServerConfig()); }
  void TearDown() override { list_server.sink = nullptr; }

  void start(const ListServerConfig& config) {
    list_server_start_bare(config, 1234, now);
    list_server.sink = sink;
    sent.clear();
  }

  void deliver(const ServerAddress& from, const Datagram& d) { list_server_handle(from, d.bytes, d.size, now); }

  // The challenges sent to `to` since the last look.
  std::vector<Challenge> challenges_to(const ServerAddress& to) {
    std::vector<Challenge> got;
    for (const Sent& s : sent) {
      Challenge c;
      if (same_address(s.to, to) && decode(s.bytes.data(), static_cast<int>(s.bytes.size()), &c)) got.push_back(c);
    }
    sent.clear();
    return got;
  }

  // A heartbeat, the challenge and the heartbeat echoing it: whether the
  // list server then says the server is listed.
  bool register_server(const ServerAddress& a) {
    deliver(a, encode(Heartbeat{}));
    const std::vector<Challenge> first = challenges_to(a);
    if (first.size() != 1 || first[0].registered) return false;
    deliver(a, encode(Heartbeat{first[0].cookie}));
    const std::vector<Challenge> second = challenges_to(a);
    return second.size() == 1 && second[0].registered;
  }

  // Every address the list gives, page by page, from `client`.
  std::vector<ListedAddress> whole_list(const ServerAddress& client, int* pages = nullptr) {
    std::vector<ListedAddress> all;
    ListedAddress after;
    for (int page = 0; page < 1000; ++page) {
      sent.clear();
      const Datagram q = encode(ListQuery{77, after});
      deliver(client, q);
      EXPECT_EQ(sent.size(), 1u);
      if (sent.size() != 1) break;
      EXPECT_LE(sent[0].bytes.size(), static_cast<size_t>(q.size));
      ListPage m;
      EXPECT_TRUE(decode(sent[0].bytes.data(), static_cast<int>(sent[0].bytes.size()), &m));
      EXPECT_EQ(m.nonce, 77u);
      int at = 0, read = 0;
      ListedAddress a;
      while (next_listed(m, &at, &a)) {
        all.push_back(a);
        after = a;
        ++read;
      }
      EXPECT_EQ(read, m.count);
      if (pages) *pages = page + 1;
      if (!m.more) break;
    }
    return all;
  }

  double now = 1000;
  const ServerAddress player = at("192.0.2.9", 40000);
};

TEST_F(ListServerTest, OnlyAServerEchoingItsOwnCookieIsListed) {
  const ServerAddress honest = at("198.51.100.7", 19800), victim = at("203.0.113.5", 19800);
  // A forged heartbeat claiming the victim's address: the challenge goes to
  // the victim, who never answers it; nothing is listed.
  deliver(victim, encode(Heartbeat{}));
  EXPECT_EQ(challenges_to(victim).size(), 1u);
  EXPECT_EQ(list_server.servers.size(), 0);
  // The forger cannot reuse its own cookie for the victim's address, nor
  // guess one.
  deliver(honest, encode(Heartbeat{}));
  const uint64_t honest_cookie = challenges_to(honest).at(0).cookie;
  for (uint64_t guess : {honest_cookie, uint64_t{0}, uint64_t{1}, ~uint64_t{0}}) deliver(victim, encode(Heartbeat{guess}));
  EXPECT_EQ(list_server.servers.size(), 0);
  // Nor another port of the same host.
  deliver(at("198.51.100.7", 19801), encode(Heartbeat{honest_cookie}));
  EXPECT_EQ(list_server.servers.size(), 0);

  ASSERT_TRUE(register_server(honest));
  now += 1;
  const std::vector<ListedAddress> list = whole_list(player);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(same_listed(list[0], listed_address(honest)));
  // The challenge answers the heartbeat with a cookie, and asks for
  // heartbeats three times within the silence.
  deliver(honest, encode(Heartbeat{honest_cookie}));
  const std::vector<Challenge> again = challenges_to(honest);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(again[0].registered);
  EXPECT_EQ(again[0].heartbeat_seconds, 30);
}

TEST_F(ListServerTest, CookiesOutliveTheMinuteButNotTwo) {
  const ServerAddress a = at("198.51.100.8", 19800);
  deliver(a, encode(Heartbeat{}));
  const uint64_t cookie = challenges_to(a).at(0).cookie;
  now += COOKIE_SECONDS;
  deliver(a, encode(Heartbeat{cookie}));
  EXPECT_TRUE(challenges_to(a).at(0).registered);
  list_server.servers.clear();
  now += 2 * COOKIE_SECONDS;
  deliver(a, encode(Heartbeat{cookie}));
  const std::vector<Challenge> stale = challenges_to(a);
  ASSERT_EQ(stale.size(), 1u);
  EXPECT_FALSE(stale[0].registered);
  EXPECT_NE(stale[0].cookie, cookie);
}

TEST_F(ListServerTest, SilentServersLeaveAndLeavingOnesGoAtOnce) {
  ListServerConfig config;
  config.silence_seconds = 5;
  start(config);
  const ServerAddress a = at("198.51.100.1", 19800), b = at("198.51.100.2", 19800), c = at("198.51.100.3", 19800);
  for (const ServerAddress& s : {a, b, c}) ASSERT_TRUE(register_server(s));
  // a and b go on beating; c falls silent.
  for (int second = 1; second <= 8; ++second) {
    now += 1;
    for (const ServerAddress& s : {a, b}) {
      deliver(s, encode(Heartbeat{}));
      deliver(s, encode(Heartbeat{challenges_to(s).at(0).cookie}));
    }
    list_server_advance(now);
  }
  now += 1;
  std::vector<ListedAddress> list = whole_list(player);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(same_listed(list[0], listed_address(a)));
  EXPECT_TRUE(same_listed(list[1], listed_address(b)));
  EXPECT_EQ(list_server.counts.expired, 1u);

  deliver(a, encode(Heartbeat{}));
  Heartbeat bye{challenges_to(a).at(0).cookie, true};
  deliver(a, encode(bye));
  now += 1;
  list = whole_list(player);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(same_listed(list[0], listed_address(b)));
}

TEST_F(ListServerTest, PagesWalkTheWholeListOnce) {
  ListServerConfig config;
  config.max_servers = 3000;
  start(config);
  std::set<std::pair<uint32_t, int>> want;
  for (int n = 0; n < 3000; ++n) {
    const ServerAddress a = nth_host(n / 20, 19800 + n % 20);
    deliver(a, encode(Heartbeat{}));
    deliver(a, encode(Heartbeat{challenges_to(a).at(0).cookie}));
  }
  ASSERT_EQ(list_server.servers.size(), 3000);
  now += 1;
  int pages = 0;
  const std::vector<ListedAddress> list = whole_list(player, &pages);
  ASSERT_EQ(list.size(), 3000u);
  EXPECT_GT(pages, 1);
  for (size_t k = 1; k < list.size(); ++k) EXPECT_LT(compare_listed(list[k - 1], list[k]), 0) << k;
}

TEST_F(ListServerTest, RoomIsBoundedInAllAndPerHost) {
  ListServerConfig config;
  config.max_servers = 10;
  config.per_host = 3;
  start(config);
  int listed = 0;
  for (int port = 0; port < 5; ++port) listed += register_server(at("198.51.100.1", 19800 + port));
  EXPECT_EQ(listed, 3);
  for (int n = 0; n < 20; ++n) listed += register_server(nth_host(n, 19800));
  EXPECT_EQ(listed, 10);
  EXPECT_EQ(list_server.servers.size(), 10);
  EXPECT_GT(list_server.counts.refused_full, 0u);
}

TEST_F(ListServerTest, AFloodFromOneHostIsCutDownAndOthersStillAnswered) {
  const ServerAddress flooder = at("198.51.100.66", 5000);
  for (int n = 0; n < 5000; ++n) deliver(flooder, encode(Heartbeat{}));
  const size_t answered = challenges_to(flooder).size();
  EXPECT_LE(answered, static_cast<size_t>(HOST_HEARTBEAT_BURST) + 1);
  EXPECT_GT(list_server.counts.limited, 0u);
  // Forged sources by the thousand: challenges are capped in all, and the
  // list does not grow.
  for (int n = 0; n < 20000; ++n) deliver(nth_host(n, 19800), encode(Heartbeat{}));
  EXPECT_LE(sent.size(), static_cast<size_t>(CHALLENGE_BURST) + 1);
  EXPECT_EQ(list_server.servers.size(), 0);
  sent.clear();
  now += 5;
  EXPECT_TRUE(register_server(at("198.51.100.7", 19800)));
  for (int n = 0; n < 5000; ++n) deliver(player, encode(ListQuery{}));
  EXPECT_LE(sent.size(), static_cast<size_t>(HOST_LIST_QUERY_BURST) + 1);
}

TEST_F(ListServerTest, UnaskedBadAndShortDatagramsAreIgnored) {
  const ServerAddress a = at("198.51.100.7", 19800);
  const Datagram beat = encode(Heartbeat{});
  const Datagram query = encode(ListQuery{});
  for (int cut = 0; cut < beat.size; ++cut) list_server_handle(a, beat.bytes, cut, now);
  for (int cut = 0; cut < query.size; ++cut) list_server_handle(a, query.bytes, cut, now);
  // Answers and status datagrams are not questions to a list server.
  deliver(a, encode(Challenge{1, true, 30}));
  deliver(a, encode(StatusQuery{1}));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(list_server.servers.size(), 0);
}

TEST(ListServerOptions, ValuesAreCheckedByName) {
  struct Case {
    const char *name, *value;
    bool ok;
  } cases[] = {{"port", "19790", true},   {"port", "70000", false}, {"port", "1.5", false},
               {"max-servers", "0", false}, {"per-host", "8", true}, {"silence", "0.5", true},
               {"silence", "nan", false},  {"silence", "", false},  {"colour", "red", false}};
  for (const Case& c : cases) {
    ListServerConfig config;
    std::string error;
    EXPECT_EQ(set_list_server_option(c.name, c.value, &config, &error), c.ok) << c.name << "=" << c.value;
    EXPECT_EQ(error.empty(), c.ok) << c.name;
  }
}

}  // namespace
