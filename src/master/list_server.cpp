/*
 * Keeps a list of game servers over UDP and serves it to clients. A server is listed only after a
 * heartbeat echoes a cookie keyed by a random secret and its own address. The list is held within
 * per-host and total limits, and servers are dropped after a silence. Datagrams flow from
 * list_server_receive through list_server_handle, which rate-limits each host before dispatching
 * heartbeats and list queries. list_server_advance expires silent servers and rebuilds the sorted
 * listing that queries page through. All state lives in the global list_server, which
 * list_server_start_bare resets before list_server_start opens the socket, and run_list_server
 * loops until a stop is requested.
 */
#include "master/list_server.h"

#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/ripemd160.h"
#include "protocol/messages.h"

ListServer list_server;

namespace {

// Caps one receive pass so that expiry and rebuilding in list_server_advance still run while
// datagrams keep arriving.
constexpr int RECEIVE_BURST = 4096;  // datagrams read per pass at most

// Set by request_list_server_stop; volatile, so run_list_server's loop reads it afresh on each
// pass.
volatile bool stop_requested = false;

__attribute__((format(printf, 1, 2))) void say(const char* format, ...) {
  // Logging is off without an output stream, and each message is flushed at once.
  if (!list_server.out) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(list_server.out, format, args);
  va_end(args);
  std::fflush(list_server.out);
}

const char* text_of(const ListedAddress& a) {
  // The static buffer is overwritten by the next call, so a single say may use only one text_of
  // result.
  static char text[64];
  return address_text(address_of(a), text, sizeof text);
}

void send_to(const ServerAddress& to, const Datagram& d) {
  ListServer& ls = list_server;
  // Empty datagrams are dropped, as are all datagrams when there is neither a socket nor a sink. A
  // sink takes every datagram in place of the socket, and a failed socket send is not counted.
  if (d.size <= 0 || (ls.socket < 0 && !ls.sink)) return;
  if (ls.sink) ls.sink(to, d.bytes, d.size);
  else if (net_send(ls.socket, d.bytes, static_cast<size_t>(d.size), to) < 0) return;
  ++ls.counts.datagrams_out;
  ls.counts.bytes_out += static_cast<uint64_t>(d.size);
}

// Cookies change every COOKIE_SECONDS, and floor keeps epochs consistent even for negative times.
int64_t epoch_of(double now) { return static_cast<int64_t>(std::floor(now / COOKIE_SECONDS)); }

bool cookie_good(const ListedAddress& a, uint64_t cookie, double now) {
  const int64_t epoch = epoch_of(now);
  // This epoch's and the previous epoch's cookies both pass, so a cookie issued at an epoch's end
  // stays good through the next epoch. Zero never passes, since list_cookie never returns it.
  return cookie != 0 && (cookie == list_cookie(a, epoch) || cookie == list_cookie(a, epoch - 1));
}

bool listed_before(const ListedAddress& a, const ListedAddress& b) { return compare_listed(a, b) < 0; }

// A challenge for `a`: the cookie of this minute, and heartbeats asked
// for three times within the silence that takes a server off the list.
Challenge challenge_for(const ListedAddress& a, bool listed) {
  // The beat is floored and kept within 1..65535 to fit 16 bits. A silence of 100 s asks for a
  // beat every 33 s.
  const double beat = std::clamp(std::floor(list_server.config.silence_seconds / 3), 1.0, 65535.0);
  return {list_cookie(a, epoch_of(list_server.now)), listed, static_cast<uint16_t>(beat)};
}

ListedAddress host_of(ListedAddress a) {
  // The port is cleared so that per_host counts every server on one address together.
  a.port = 0;
  return a;
}

void forget_server(const ListedAddress& a) {
  // When a host's count reaches zero its entry is removed, freeing the slot. The listing is marked
  // for a rebuild.
  if (int* n = list_server.per_host.find(host_of(a)); n && --*n <= 0) list_server.per_host.erase(host_of(a));
  list_server.listing_dirty = true;
}

// A proven heartbeat: the server is listed (or stays listed) when there is
// room for it and for its host. False when it is not on the list.
bool list_or_refresh(const ListedAddress& a, double now) {
  ListServer& ls = list_server;
  if (ListedServer* known = ls.servers.find(a)) {
    known->heard = now;
    return true;
  }
  int* on_host = ls.per_host.find(host_of(a));
  // A refusal comes when the host already has per_host servers or the list is at max_servers. Only
  // the first refusal is logged, and later ones are only counted.
  if ((on_host && *on_host >= ls.config.per_host) || ls.servers.size() >= ls.config.max_servers) {
    if (ls.counts.refused_full++ == 0) say("the list is full: %s is not listed\n", text_of(a));
    return false;
  }
  // A new host starts at 0. Insertion fails only when per_host, made for max_servers hosts, is
  // full.
  if (!on_host && !(on_host = ls.per_host.insert(host_of(a)))) return false;
  ListedServer* added = ls.servers.insert(a);
  if (!added) return false;
  added->heard = now;
  // The host's count rises only after the server was added, so host counts match listed servers.
  ++*on_host;
  ++ls.counts.registered;
  ls.listing_dirty = true;
  say("listed %s (%d listed)\n", text_of(a), ls.servers.size());
  return true;
}

void handle_heartbeat(const ServerAddress& from, const Heartbeat& m, double now) {
  ListServer& ls = list_server;
  const ListedAddress a = listed_address(from);
  // Addresses without a family or a port can be neither listed nor answered.
  if (a.family == 0 || a.port == 0) return;
  if (!cookie_good(a, m.cookie, now)) {
    // Unproven: only a challenge, to the address it claims to come from,
    // and only so many of them a second in all.
    if (!take_token(ls.challenges, now, CHALLENGES_PER_SECOND, CHALLENGE_BURST)) {
      ++ls.counts.limited;
      return;
    }
    ++ls.counts.challenges;
    send_to(from, encode(challenge_for(a, false)));
    return;
  }
  // A proven leave removes the server. Leaving an unlisted address gets no reply at all.
  if (m.leaving) {
    if (ls.servers.erase(a)) {
      forget_server(a);
      ++ls.counts.left;
      say("%s left (%d listed)\n", text_of(a), ls.servers.size());
    }
    return;
  }
  const bool listed = list_or_refresh(a, now);
  // Every proven heartbeat gets a fresh cookie and whether it is listed, so a refused server
  // learns so and still has its next cookie.
  send_to(from, encode(challenge_for(a, listed)));
}

void rebuild_listing(double now) {
  ListServer& ls = list_server;
  ls.listing.clear();
  ls.servers.for_each([&](const ListedAddress& a, const ListedServer&) { ls.listing.push_back(a); });
  // The sorted order lets a query resume after a given address by binary search.
  std::sort(ls.listing.begin(), ls.listing.end(), listed_before);
  ls.listing_dirty = false;
  ls.listing_built = now;
}

void handle_list_query(const ServerAddress& from, const ListQuery& m, double now) {
  ListServer& ls = list_server;
  // Rebuilds happen at most once per LISTING_REBUILD_SECONDS, so additions and removals may reach
  // queries late.
  if (ls.listing_dirty && now - ls.listing_built >= LISTING_REBUILD_SECONDS) rebuild_listing(now);
  // The page begins at the first address strictly after m.after. An address removed since still
  // finds its place in the order.
  const auto first = std::upper_bound(ls.listing.begin(), ls.listing.end(), m.after, listed_before);
  ListPage page;
  page.nonce = m.nonce;
  page.total = static_cast<int32_t>(ls.listing.size());
  // entries points into listing, so the page is encoded below before the listing can change.
  page.entries = ls.listing.data() + (first - ls.listing.begin());
  int room = LIST_PAGE_MAX - LIST_PAGE_HEADER;
  // Entries are packed in order while each one's encoded size fits what is left after the header.
  // Packing stops at the first that does not fit.
  for (auto at = first; at != ls.listing.end() && listed_bytes(*at) <= room; ++at) {
    room -= listed_bytes(*at);
    ++page.count;
  }
  page.more = first + page.count != ls.listing.end();
  ++ls.counts.list_pages;
  send_to(from, encode(page));
}

}  // namespace

uint64_t list_cookie(const ListedAddress& address, int64_t epoch) {
  Ripemd160 digest;
  // The secret keys the digest, so cookies cannot be computed without it.
  digest.update(list_server.secret, sizeof list_server.secret);
  uint8_t fields[8 + 1 + 16 + 2];
  // The 27 hashed bytes are the epoch (low byte first), the family, 16 address bytes and the port
  // (low byte first).
  for (int k = 0; k < 8; ++k) fields[k] = static_cast<uint8_t>(static_cast<uint64_t>(epoch) >> (8 * k));
  fields[8] = address.family;
  std::memcpy(fields + 9, address.bytes, 16);
  fields[25] = static_cast<uint8_t>(address.port);
  fields[26] = static_cast<uint8_t>(address.port >> 8);
  digest.update(fields, sizeof fields);
  const Ripemd160::Digest d = digest.finish();
  uint64_t cookie = 0;
  // The cookie is the digest's first 8 bytes, low byte first. Zero becomes 1 because cookie_good
  // treats 0 as no cookie.
  for (int k = 0; k < 8; ++k) cookie |= static_cast<uint64_t>(d[static_cast<size_t>(k)]) << (8 * k);
  return cookie == 0 ? 1 : cookie;
}

bool set_list_server_option(const std::string& name, const std::string& value, ListServerConfig* c, std::string* error) {
  char* end = nullptr;
  const double v = std::strtod(value.c_str(), &end);
  // Only a non-empty, fully parsed, finite value counts as a number.
  const bool number = !value.empty() && *end == 0 && std::isfinite(v);
  auto whole = [&](double lo, double hi, int* into) {
    // Whole-number options must be integers within [lo, hi].
    if (!number || v != std::floor(v) || v < lo || v > hi) return false;
    *into = static_cast<int>(v);
    return true;
  };
  bool ok = false;
  if (name == "port") {
    ok = whole(0, 65535, &c->port);
  } else if (name == "max-servers") {
    ok = whole(1, 1000000, &c->max_servers);
  } else if (name == "per-host") {
    ok = whole(1, 1000000, &c->per_host);
  } else if (name == "silence") {
    // The silence may be any value from 0.1 s to a day.
    ok = number && v >= 0.1 && v <= 86400;
    if (ok) c->silence_seconds = v;
  } else {
    *error = "unknown option '" + name + "'";
    return false;
  }
  if (!ok) *error = "bad value '" + value + "' for " + name;
  return ok;
}

void list_server_start_bare(const ListServerConfig& config, uint32_t seed, double now) {
  ListServer& ls = list_server;
  ls.config = config;
  // Both maps are sized for max_servers. per_host gets a different seed, so the two hash addresses
  // differently.
  ls.servers = AddressMap<ListedServer>(config.max_servers, seed);
  ls.per_host = AddressMap<int>(config.max_servers, seed ^ 0x5bd1e995u);
  ls.listing.clear();
  ls.listing.reserve(static_cast<size_t>(config.max_servers));
  ls.listing_dirty = false;
  // Far in the past, so the first rebuild is never held back.
  ls.listing_built = -1e9;
  std::mt19937 random(seed);
  // The secret comes from a generator seeded with seed, so one seed always gives the same cookies.
  for (uint8_t& b : ls.secret) b = static_cast<uint8_t>(random());
  forget_hosts(ls.heartbeats);
  forget_hosts(ls.list_queries);
  ls.challenges = TokenBucket();
  ls.counts = ListServerCounts();
  ls.last_sweep = ls.now = ls.started = now;
}

void list_server_handle(const ServerAddress& from, const uint8_t* bytes, int length, double now) {
  ListServer& ls = list_server;
  ls.now = now;
  // Each kind is admitted per host before it is decoded. Unknown or undecodable datagrams fall
  // through and are counted as ignored.
  switch (listing_kind(bytes, length)) {
    case LISTING_HEARTBEAT:
      if (!admit_host(ls.heartbeats, from, now)) {
        ++ls.counts.limited;
        return;
      }
      if (dispatch<Heartbeat>(bytes, length, [&](const Heartbeat& m) { handle_heartbeat(from, m, now); })) return;
      break;
    case LISTING_LIST_QUERY:
      if (!admit_host(ls.list_queries, from, now)) {
        ++ls.counts.limited;
        return;
      }
      if (dispatch<ListQuery>(bytes, length, [&](const ListQuery& m) { handle_list_query(from, m, now); })) return;
      break;
    default:
      break;
  }
  ++ls.counts.ignored;
}

void list_server_advance(double now) {
  ListServer& ls = list_server;
  ls.now = now;
  // Silent servers are swept at most once a second.
  if (now - ls.last_sweep >= 1.0) {
    ls.last_sweep = now;
    const double cutoff = now - ls.config.silence_seconds;
    ls.servers.erase_if([&](const ListedAddress& a, const ListedServer& s) {
      if (s.heard >= cutoff) return false;
      forget_server(a);
      ++ls.counts.expired;
      // The entry is still in the map while the callback runs, hence the minus one.
      say("%s went silent (%d listed)\n", text_of(a), ls.servers.size() - 1);
      return true;
    });
  }
  // Rebuilding here keeps the listing current even when no queries arrive.
  if (ls.listing_dirty && now - ls.listing_built >= LISTING_REBUILD_SECONDS) rebuild_listing(now);
}

void list_server_receive(double now) {
  ListServer& ls = list_server;
  if (ls.socket < 0) return;
  uint8_t buffer[MAX_DATAGRAM];
  for (int n = 0; n < RECEIVE_BURST; ++n) {
    ServerAddress from;
    const int length = net_receive(ls.socket, buffer, sizeof buffer, &from);
    // A negative length ends the pass.
    if (length < 0) break;
    ++ls.counts.datagrams_in;
    ls.counts.bytes_in += static_cast<uint64_t>(length);
    list_server_handle(from, buffer, length, now);
  }
}

namespace {
double steady_now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
}  // namespace

bool list_server_start(const ListServerConfig& config, std::FILE* out, std::FILE* err) {
  std::random_device entropy;
  // The secret is seeded from random_device, so cookies differ between runs.
  list_server_start_bare(config, entropy(), steady_now());
  list_server.out = out;
  list_server.socket = net_open_bound(config.port);
  if (list_server.socket < 0) {
    const char* why = net_error_text();
    std::fprintf(err, "bermline-master: can't open port %d (%s)\n", config.port, why ? why : "unknown error");
    return false;
  }
  // A 4 MiB receive buffer holds datagrams that arrive between polls.
  net_set_receive_buffer(list_server.socket, 4 << 20);
  say("bermline-master listening on port %d (%d servers at most, %d a host; silent %.0f s: off the list)\n",
      net_local_port(list_server.socket), config.max_servers, config.per_host, config.silence_seconds);
  return true;
}

void list_server_shut_down() {
  ListServer& ls = list_server;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // CPU time is user plus system time, in seconds.
  const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  const ListServerCounts& c = ls.counts;
  say("list-server cpu_s=%.3f wall_s=%.1f max_rss_kb=%ld listed=%d registered=%llu expired=%llu left=%llu "
      "challenges=%llu list_pages=%llu refused_full=%llu limited=%llu ignored=%llu datagrams_in=%llu datagrams_out=%llu\n",
      cpu, steady_now() - ls.started, usage.ru_maxrss, ls.servers.size(), static_cast<unsigned long long>(c.registered),
      static_cast<unsigned long long>(c.expired), static_cast<unsigned long long>(c.left),
      static_cast<unsigned long long>(c.challenges), static_cast<unsigned long long>(c.list_pages),
      static_cast<unsigned long long>(c.refused_full), static_cast<unsigned long long>(c.limited),
      static_cast<unsigned long long>(c.ignored), static_cast<unsigned long long>(c.datagrams_in),
      static_cast<unsigned long long>(c.datagrams_out));
  net_close(ls.socket);
  ls.socket = -1;
}

void request_list_server_stop() { stop_requested = true; }

int run_list_server(const ListServerConfig& config, std::FILE* out, std::FILE* err) {
  stop_requested = false;
  if (!list_server_start(config, out, err)) return 1;
  while (!stop_requested) {
    pollfd p{list_server.socket, POLLIN, 0};
    // Polling waits up to 250 ms, so expiry and stop requests are handled at least four times a
    // second even when idle. The result is not checked, because receiving reads until no datagram
    // is left.
    poll(&p, 1, 250);
    const double now = steady_now();
    list_server_receive(now);
    list_server_advance(now);
  }
  say("stopping\n");
  list_server_shut_down();
  return 0;
}
