/*
 * Runs a browse without blocking. browse_start opens one IPv4 socket, seeds the nonce generator
 * and starts the name lookups. Each browse_poll first drains waiting datagrams, then advances the
 * list-server queries, the LAN broadcasts and the status queries, in that order. Every query
 * carries a fresh nonce, and an answer is accepted only when its sender and nonce match an open
 * query. Listed and LAN servers share one vector, deduplicated by address.
 */
#include "net/server_browser.h"

#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

// A name looked up on a thread of its own: the browser only looks at
// `done`, so a slow or dead name server never holds up a frame, and a
// browse stopped meanwhile just lets the thread finish into nothing.
struct PendingLookup {
  std::atomic<bool> done{false};
  int found = 0;
  ServerAddress address;
};

namespace {

std::shared_ptr<PendingLookup> look_up(const std::string& name, int default_port) {
  auto pending = std::make_shared<PendingLookup>();
  // The thread holds its own shared_ptr, so the PendingLookup outlives whichever of the thread and
  // the query lets go of it last; browse_stop can drop it at any time.
  std::thread([pending, name, default_port] {
    pending->found = net_resolve(&pending->address, name.c_str(), default_port);
    pending->done.store(true, std::memory_order_release);
  }).detach();
  return pending;
}

uint32_t next_nonce(ServerBrowser& b) {
  uint32_t x = b.random;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  b.random = x;
  return x == 0 ? 1 : x;
}

void send(ServerBrowser& b, const ServerAddress& to, const Datagram& d) {
  if (b.socket >= 0 && d.size > 0) net_send(b.socket, d.bytes, static_cast<size_t>(d.size), to);
}

// An address no game server can have: nobody, a port of 0, the unspecified,
// broadcast or multicast addresses.
bool usable(const ServerAddress& a) {
  if (a.length == 0 || a.address.ss_family != AF_INET) return false;
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(a.address);
  const uint32_t host = ntohl(v4.sin_addr.s_addr);
  return v4.sin_port != 0 && host != 0 && host != 0xFFFFFFFFu && (host >> 28) != 0xE;
}

int find_server(const ServerBrowser& b, const ServerAddress& a) {
  for (size_t k = 0; k < b.servers.size(); ++k)
    if (same_address(b.servers[k].address, a)) return static_cast<int>(k);
  return -1;
}

// Adds a server to ask; -1 when it is unusable or past the limit.
int add_server(ServerBrowser& b, const ServerAddress& a, bool from_lan) {
  // A known address returns its index before any check, so a server that is both listed and heard
  // on the LAN stays one entry and keeps its first from_lan.
  const int known = find_server(b, a);
  if (known >= 0) return known;
  if (!usable(a) || static_cast<int>(b.servers.size()) >= MAX_BROWSED_SERVERS) {
    ++b.unusable;
    return -1;
  }
  BrowsedServer& s = b.servers.emplace_back();
  s.address = a;
  char text[96];
  s.address_text = address_text(a, text, sizeof text);
  s.from_lan = from_lan;
  return static_cast<int>(b.servers.size()) - 1;
}

// A text as the list shows it: unprintable bytes blanked.
std::string shown(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return out;
}

void take_status(BrowsedServer& s, const ServerStatus& m, double sent_at, double now) {
  s.state = BROWSE_ANSWERED;
  // Rounded to the nearest millisecond: 0.0424 s gives 42.4 + 0.5, truncated to 42. A clock that
  // runs backwards gives 0.
  s.ping_ms = static_cast<int>(std::max(now - sent_at, 0.0) * 1000 + 0.5);
  s.name = shown(m.name);
  s.motd = shown(m.motd);
  s.track = shown(m.track);
  // An unknown stage number shows as warm-up; the counts are clamped to non-negative ranges of at
  // most four or six digits.
  s.stage = m.stage < RACE_STAGES ? static_cast<int>(m.stage) : static_cast<int>(STAGE_WARM_UP);
  s.password = m.password;
  s.riders = std::clamp(m.riders, 0, 9999);
  s.max_riders = std::clamp(m.max_riders, 0, 9999);
  s.laps = std::clamp(m.laps, 0, 9999);
  s.race_seconds = std::clamp(m.race_seconds, 0, 999999);
  s.protocol = m.protocol;
}

void ask_list(ServerBrowser& b, ListServerQuery& q, double now) {
  // Each try, a retry of the same page included, gets a new nonce, so a late answer to an earlier
  // try no longer matches and is refused.
  q.nonce = next_nonce(b);
  q.sent_at = now;
  ++q.tries;
  send(b, q.address, encode(ListQuery{q.nonce, q.cursor}));
}

void handle_page(ServerBrowser& b, ListServerQuery& q, const ListPage& m, double now) {
  q.total = std::max(m.total, 0);
  ++q.pages;
  ListedAddress entry, last = q.cursor;
  int at = 0, read = 0;
  for (; read < m.count && next_listed(m, &at, &entry); ++read) {
    add_server(b, address_of(entry), false);
    if (compare_listed(entry, last) > 0) last = entry;
  }
  if (read < m.count) q.problem = "damaged list";
  // The next page starts after this one's last address: a list that does
  // not move on, or never ends, is cut off.
  const bool moved = compare_listed(last, q.cursor) > 0;
  q.cursor = last;
  // Another page is asked only when the server says there is more, this page moved the cursor and
  // was read whole, and both the page count and the server list have room. Tries restart for the
  // new page.
  if (m.more && moved && read == m.count && q.pages < MAX_LIST_PAGES &&
      static_cast<int>(b.servers.size()) < MAX_BROWSED_SERVERS) {
    q.tries = 0;
    ask_list(b, q, now);
  } else {
    if (m.more && q.problem.empty()) q.problem = "list cut short";
    q.done = true;
  }
}

void handle_status(ServerBrowser& b, const ServerAddress& from, const ServerStatus& m, double now) {
  const int k = find_server(b, from);
  // A direct answer must come from the server's address while it is being asked, and carry the
  // nonce of its latest try.
  if (k >= 0 && b.servers[static_cast<size_t>(k)].state == BROWSE_ASKING && b.servers[static_cast<size_t>(k)].nonce == m.nonce) {
    BrowsedServer& s = b.servers[static_cast<size_t>(k)];
    take_status(s, m, s.sent_at, now);
    return;
  }
  // An answer to the broadcast: a server on the local network.
  for (int t = 0; b.lan && !b.lan_done && t < b.lan_tries; ++t) {
    if (m.nonce != b.lan_nonce[t]) continue;
    const int added = add_server(b, from, true);
    if (added < 0) return;
    BrowsedServer& s = b.servers[static_cast<size_t>(added)];
    // A server that has already answered keeps its first status and ping. The ping here is
    // measured from the broadcast whose nonce it echoed.
    if (s.state != BROWSE_ANSWERED) take_status(s, m, b.lan_sent[t], now);
    return;
  }
  ++b.refused;
}

void receive(ServerBrowser& b, double now) {
  uint8_t buffer[MAX_DATAGRAM];
  // At most 4096 datagrams a poll, so a steady stream cannot hold up the frame. net_receive gives
  // -1 as soon as nothing waits on the non-blocking socket.
  for (int n = 0; n < 4096; ++n) {
    ServerAddress from;
    const int length = net_receive(b.socket, buffer, sizeof buffer, &from);
    if (length < 0) return;
    const uint8_t kind = listing_kind(buffer, length);
    if (kind == LISTING_STATUS) {
      ServerStatus m;
      if (decode(buffer, length, &m)) handle_status(b, from, m, now);
      else ++b.refused;
      continue;
    }
    ListServerQuery* q = nullptr;
    for (ListServerQuery& l : b.lists)
      if (!l.done && l.address.length > 0 && same_address(l.address, from)) q = &l;
    ListPage page;
    if (kind == LISTING_LIST_PAGE && q && decode(buffer, length, &page) && page.nonce == q->nonce) handle_page(b, *q, page, now);
    else ++b.refused;
  }
}

void advance_lists(ServerBrowser& b, double now) {
  for (ListServerQuery& q : b.lists) {
    if (q.done) continue;
    if (q.lookup) {
      if (!q.lookup->done.load(std::memory_order_acquire)) continue;
      // Only an IPv4 result can be asked from this socket; anything else ends the query like a
      // failed lookup.
      const bool found = q.lookup->found && q.lookup->address.address.ss_family == AF_INET;
      q.address = q.lookup->address;
      q.lookup.reset();
      if (!found) {
        q.problem = "can't resolve its address";
        q.done = true;
        continue;
      }
      ask_list(b, q, now);
    } else if (now - q.sent_at >= LIST_TIMEOUT_SECONDS) {
      if (q.tries >= LIST_TRIES) {
        q.problem = q.pages > 0 ? "stopped answering" : "no answer";
        q.done = true;
      } else {
        ask_list(b, q, now);
      }
    }
  }
}

void advance_lan(ServerBrowser& b, double now) {
  if (b.lan_done) return;
  // Broadcasts go out LAN_TRY_SECONDS apart, and the LAN is done LAN_WAIT_SECONDS after the last
  // one: with a poll at every instant, the tries go at 0 and 0.5 s and it is done at 2.0 s.
  if (b.lan_tries < LAN_TRIES && (b.lan_tries == 0 || now - b.lan_sent[b.lan_tries - 1] >= LAN_TRY_SECONDS)) {
    const int t = b.lan_tries++;
    b.lan_nonce[t] = next_nonce(b);
    b.lan_sent[t] = now;
    const Datagram query = encode(StatusQuery{b.lan_nonce[t]});
    for (const ServerAddress& to : b.lan_targets) send(b, to, query);
  } else if (b.lan_tries == LAN_TRIES && now - b.lan_sent[LAN_TRIES - 1] >= LAN_WAIT_SECONDS) {
    b.lan_done = true;
  }
}

void advance_queries(ServerBrowser& b, double now) {
  int asking = 0;
  for (BrowsedServer& s : b.servers) {
    if (s.state != BROWSE_ASKING) continue;
    // A query that timed out becomes silent after STATUS_TRIES tries; otherwise it waits to be
    // asked again in the next loop.
    if (now - s.sent_at < STATUS_TIMEOUT_SECONDS) ++asking;
    else s.state = s.tries >= STATUS_TRIES ? BROWSE_SILENT : BROWSE_WAITING;
  }
  // Waiting servers are asked in list order until QUERIES_IN_FLIGHT queries are open, so a long
  // list drains 32 at a time.
  for (BrowsedServer& s : b.servers) {
    if (asking >= QUERIES_IN_FLIGHT) break;
    if (s.state != BROWSE_WAITING) continue;
    s.state = BROWSE_ASKING;
    s.nonce = next_nonce(b);
    s.sent_at = now;
    ++s.tries;
    ++asking;
    send(b, s.address, encode(StatusQuery{s.nonce}));
  }
}

}  // namespace

bool browse_start(ServerBrowser& b, const BrowseRequest& request, double now) {
  browse_stop(b);
  b.socket = net_open(AF_INET);
  if (b.socket < 0) return false;
  // A large receive buffer lets many answers queue up between polls; its result is not checked.
  net_set_receive_buffer(b.socket, 1 << 20);
  b.random = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&b));
  // The seed mixes a clock reading with the browser's address. A zero state would keep xorshift at
  // zero, so zero becomes 1.
  if (b.random == 0) b.random = 1;
  for (const std::string& name : request.list_servers) {
    ListServerQuery& q = b.lists.emplace_back();
    q.name = name;
    q.lookup = look_up(name, DEFAULT_LIST_SERVER_PORT);
  }
  b.lan = request.lan;
  b.lan_done = !request.lan;
  if (b.lan) {
    net_allow_broadcast(b.socket);
    b.lan_targets = request.lan_targets;
    // The default targets are every broadcast address on each of LAN_PORTS ports, counted up from
    // DEFAULT_SERVER_PORT.
    if (b.lan_targets.empty())
      for (int port = DEFAULT_SERVER_PORT; port < DEFAULT_SERVER_PORT + LAN_PORTS; ++port)
        for (const ServerAddress& a : broadcast_addresses(port)) b.lan_targets.push_back(a);
  }
  browse_poll(b, now);
  return true;
}

void browse_poll(ServerBrowser& b, double now) {
  if (b.socket < 0) return;
  // Receiving first lets an answer that is already waiting count before advance_queries could time
  // its query out.
  receive(b, now);
  advance_lists(b, now);
  advance_lan(b, now);
  advance_queries(b, now);
}

bool browse_done(const ServerBrowser& b) {
  if (b.socket < 0) return true;
  for (const ListServerQuery& q : b.lists)
    if (!q.done) return false;
  if (!b.lan_done) return false;
  for (const BrowsedServer& s : b.servers)
    if (s.state == BROWSE_WAITING || s.state == BROWSE_ASKING) return false;
  return true;
}

void browse_stop(ServerBrowser& b) {
  net_close(b.socket);
  b = ServerBrowser();
}

int browse_answered(const ServerBrowser& b) {
  return static_cast<int>(std::count_if(b.servers.begin(), b.servers.end(),
                                        [](const BrowsedServer& s) { return s.state == BROWSE_ANSWERED; }));
}

std::string race_length_text(int race_seconds, int laps) {
  // Minutes round to the nearest: 290 s gives (290 + 30) / 60 = 5. race_seconds <= 0 is tested
  // before laps, so 0 and 0 give "0 laps".
  const int minutes = (race_seconds + 30) / 60;
  if (race_seconds <= 0) return std::to_string(laps) + (laps == 1 ? " lap" : " laps");
  if (laps <= 0) return std::to_string(minutes) + " min";
  return std::to_string(minutes) + " min + " + std::to_string(laps) + (laps == 1 ? " lap" : " laps");
}

const char* race_stage_text(int stage) {
  switch (stage) {
    case STAGE_RACING: return "racing";
    case STAGE_FINISHED: return "finished";
    default: return "warm-up";
  }
}
