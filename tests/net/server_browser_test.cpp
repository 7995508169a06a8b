// The server browser against hand-made list servers and game servers on
// loopback, in process: the list is read page by page, every server is
// asked, and a damaged or hostile list or answer costs only itself: what
// can be shown is shown, and the browse always ends.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/server_browser.h"
#include "net/udp.h"

namespace {

double seconds_now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A socket on loopback that answers what it gets with `answer`.
struct FakePeer {
  int socket = -1;
  ServerAddress address;
  std::function<void(FakePeer&, const ServerAddress& from, const uint8_t* bytes, int length)> answer;

  explicit FakePeer(const char* host = "127.0.0.1") {
    ServerAddress bind_to;
    net_resolve(&bind_to, host, 0);
    socket = net_open_bound(0, &bind_to);
    net_resolve(&address, (std::string(host) + ":" + std::to_string(net_local_port(socket))).c_str(), 0);
  }
  ~FakePeer() { net_close(socket); }
  void send(const ServerAddress& to, const Datagram& d) { net_send(socket, d.bytes, static_cast<size_t>(d.size), to); }
  void serve() {
    uint8_t buffer[MAX_DATAGRAM];
    ServerAddress from;
    for (int n; (n = net_receive(socket, buffer, sizeof buffer, &from)) >= 0;)
      if (answer) answer(*this, from, buffer, n);
  }
};

ListedAddress listed(const FakePeer& p) { return listed_address(p.address); }

// A game server answering status queries with `status` (its nonce put in).
void answers_status(FakePeer& p, ServerStatus status) {
  p.answer = [status](FakePeer& self, const ServerAddress& from, const uint8_t* bytes, int length) {
    StatusQuery q;
    if (!decode(bytes, length, &q)) return;
    ServerStatus s = status;
    s.nonce = q.nonce;
    self.send(from, encode(s));
  };
}

// Browses until done (at most 15 s), serving the fakes meanwhile.
void browse(ServerBrowser& b, const BrowseRequest& request, std::vector<FakePeer*> fakes) {
  ASSERT_TRUE(browse_start(b, request, seconds_now()));
  const double until = seconds_now() + 15;
  while (!browse_done(b) && seconds_now() < until) {
    pollfd p{b.socket, POLLIN, 0};
    poll(&p, 1, 5);
    for (FakePeer* f : fakes) f->serve();
    browse_poll(b, seconds_now());
  }
  EXPECT_TRUE(browse_done(b));
}

const BrowsedServer* server_at(const ServerBrowser& b, const FakePeer& p) {
  for (const BrowsedServer& s : b.servers)
    if (same_address(s.address, p.address)) return &s;
  return nullptr;
}

std::string name_of(const FakePeer& p) {
  char text[96];
  return address_text(p.address, text, sizeof text);
}

TEST(ServerBrowser, ReadsEveryPageAndAsksEveryServer) {
  // Two servers that answer, one silent, a list paged two addresses at a time.
  FakePeer a, b, silent;
  ServerStatus sa;
  sa.name = "Alpha";
  sa.track = "dunecreek";
  sa.riders = 3;
  sa.max_riders = 20;
  sa.stage = STAGE_RACING;
  answers_status(a, sa);
  ServerStatus sb = sa;
  sb.name = "Bravo";
  sb.password = true;
  sb.stage = STAGE_FINISHED;
  answers_status(b, sb);
  std::vector<ListedAddress> all{listed(a), listed(b), listed(silent)};
  std::sort(all.begin(), all.end(), [](const ListedAddress& x, const ListedAddress& y) { return compare_listed(x, y) < 0; });
  FakePeer list;
  int pages = 0;
  list.answer = [&](FakePeer& self, const ServerAddress& from, const uint8_t* bytes, int length) {
    ListQuery q;
    if (!decode(bytes, length, &q)) return;
    size_t first = 0;
    while (q.after.family != 0 && first < all.size() && compare_listed(all[first], q.after) <= 0) ++first;
    ListPage page;
    page.nonce = q.nonce;
    page.total = 3;
    page.count = static_cast<int>(std::min<size_t>(2, all.size() - first));
    page.more = first + static_cast<size_t>(page.count) < all.size();
    page.entries = all.data() + first;
    ++pages;
    self.send(from, encode(page));
  };
  ServerBrowser browser;
  BrowseRequest request;
  request.list_servers = {name_of(list)};
  browse(browser, request, {&list, &a, &b, &silent});
  EXPECT_EQ(pages, 2);
  ASSERT_EQ(browser.lists.size(), 1u);
  EXPECT_EQ(browser.lists[0].problem, "");
  EXPECT_EQ(browser.servers.size(), 3u);
  EXPECT_EQ(browse_answered(browser), 2);
  const BrowsedServer* got_a = server_at(browser, a);
  const BrowsedServer* got_b = server_at(browser, b);
  const BrowsedServer* got_silent = server_at(browser, silent);
  ASSERT_TRUE(got_a && got_b && got_silent);
  EXPECT_EQ(got_a->name, "Alpha");
  EXPECT_EQ(got_a->track, "dunecreek");
  EXPECT_EQ(got_a->riders, 3);
  EXPECT_EQ(got_a->stage, STAGE_RACING);
  EXPECT_FALSE(got_a->password);
  EXPECT_TRUE(got_b->password);
  EXPECT_EQ(got_b->stage, STAGE_FINISHED);
  EXPECT_EQ(got_silent->state, BROWSE_SILENT);
  EXPECT_EQ(got_silent->tries, STATUS_TRIES);
  browse_stop(browser);
}

TEST(ServerBrowser, HostileListShowsWhatItCanAndEnds) {
  FakePeer good;
  ServerStatus s;
  s.name = "Good";
  answers_status(good, s);
  // Addresses no game server can have, the good one, then a page that
  // never moves on (the same addresses, "more" for ever) and a damaged tail.
  std::vector<ListedAddress> hostile;
  auto v4 = [](uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
    ListedAddress out;
    out.family = 4;
    out.bytes[0] = a, out.bytes[1] = b, out.bytes[2] = c, out.bytes[3] = d;
    out.port = port;
    return out;
  };
  hostile.push_back(v4(0, 0, 0, 0, 19800));
  hostile.push_back(v4(255, 255, 255, 255, 19800));
  hostile.push_back(v4(224, 0, 0, 1, 19800));
  hostile.push_back(v4(127, 0, 0, 1, 0));
  hostile.push_back(listed(good));
  FakePeer list;
  int pages = 0;
  list.answer = [&](FakePeer& self, const ServerAddress& from, const uint8_t* bytes, int length) {
    ListQuery q;
    if (!decode(bytes, length, &q)) return;
    ++pages;
    ListPage page;
    page.nonce = q.nonce;
    page.total = 1000000;
    page.more = true;
    page.count = static_cast<int>(hostile.size());
    page.entries = hostile.data();
    Datagram d = encode(page);
    // A damaged tail: an entry of an unknown family the count claims.
    d.bytes[LIST_PAGE_HEADER - 2] = static_cast<uint8_t>(hostile.size() + 1);
    d.bytes[d.size++] = 77;
    self.send(from, d);
    // And answers nobody asked for: a page with a wrong nonce, a status.
    page.nonce = q.nonce + 1;
    self.send(from, encode(page));
    ServerStatus forged;
    forged.name = "Forged";
    self.send(from, encode(forged));
  };
  ServerBrowser browser;
  BrowseRequest request;
  request.list_servers = {name_of(list)};
  browse(browser, request, {&list, &good});
  EXPECT_EQ(pages, 1);  // a page that does not move the list on is the last
  ASSERT_EQ(browser.lists.size(), 1u);
  EXPECT_EQ(browser.lists[0].problem, "damaged list");
  ASSERT_EQ(browser.servers.size(), 1u);
  EXPECT_EQ(browse_answered(browser), 1);
  EXPECT_EQ(browser.servers[0].name, "Good");
  EXPECT_EQ(browser.unusable, 4);
  EXPECT_GE(browser.refused, 2);
  browse_stop(browser);
}

TEST(ServerBrowser, HostileStatusIsTamedAndUnaskedOnesDropped) {
  FakePeer wild;
  const std::string name = std::string("Bad\x1b[2Jname\n") + std::string(100, 'x');
  wild.answer = [&](FakePeer& self, const ServerAddress& from, const uint8_t* bytes, int length) {
    StatusQuery q;
    if (!decode(bytes, length, &q)) return;
    ServerStatus s;
    s.nonce = q.nonce;
    s.name = name;
    s.track = "\x7f\x01";
    s.stage = 200;
    s.riders = -5;
    s.max_riders = 2000000000;
    s.laps = -1;
    self.send(from, encode(s));
    s.nonce = q.nonce ^ 1;  // another answer with a nonce never sent
    s.name = "Second";
    self.send(from, encode(s));
  };
  ServerBrowser browser;
  BrowseRequest request;
  request.lan = true;
  request.lan_targets = {wild.address};
  browse(browser, request, {&wild});
  ASSERT_EQ(browser.servers.size(), 1u);
  const BrowsedServer& got = browser.servers[0];
  EXPECT_TRUE(got.from_lan);
  EXPECT_EQ(got.name, std::string("Bad [2Jname ") + std::string(STATUS_NAME_MAX - 12, 'x'));
  EXPECT_EQ(got.track, "  ");
  EXPECT_EQ(got.stage, STAGE_WARM_UP);
  EXPECT_EQ(got.riders, 0);
  EXPECT_LE(got.max_riders, 9999);
  EXPECT_EQ(got.laps, 0);
  EXPECT_GE(browser.refused, 1);
  browse_stop(browser);
}

TEST(ServerBrowser, RaceLengthTexts) {
  EXPECT_EQ(race_length_text(0, 3), "3 laps");
  EXPECT_EQ(race_length_text(0, 1), "1 lap");
  EXPECT_EQ(race_length_text(300, 0), "5 min");
  EXPECT_EQ(race_length_text(600, 2), "10 min + 2 laps");
}

}  // namespace
