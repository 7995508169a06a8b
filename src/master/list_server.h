// The list server (bermline-master): game servers register with a
// heartbeat every 30 seconds and leave the list after 90 silent ones;
// players ask for the list a page at a time. Nothing is kept on disk.
//
// A server is listed at the address its heartbeats come from, and only
// once it has echoed a cookie the list server sent to that address: a
// forged sender never sees the cookie, so nobody can list another host's
// address. Cookies are a keyed digest of the address and the minute, so
// unproven heartbeats cost no memory. Every answer is no larger than the
// question, heartbeats and list queries are rate-limited per source host,
// challenges in all; the list holds at most `max_servers` servers and
// `per_host` of one host, in room taken at start.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "master/address_map.h"
#include "net/rate_limit.h"
#include "net/udp.h"

// A cookie stays good for one to two of these.
constexpr double COOKIE_SECONDS = 60;
// The sorted list the pages are cut from is rebuilt at most this often.
constexpr double LISTING_REBUILD_SECONDS = 0.25;
// Heartbeats and list queries one host may send, and challenges in all.
constexpr double HOST_HEARTBEATS_PER_SECOND = 8, HOST_HEARTBEAT_BURST = 160;
constexpr double HOST_LIST_QUERIES_PER_SECOND = 64, HOST_LIST_QUERY_BURST = 512;
constexpr double CHALLENGES_PER_SECOND = 2000, CHALLENGE_BURST = 4000;
constexpr int LIMITED_HOSTS = 4096;

struct ListServerConfig {
  int port = DEFAULT_LIST_SERVER_PORT;
  int max_servers = 10000;
  int per_host = 64;
  double silence_seconds = LISTED_SILENCE_SECONDS;
};

// Applies one option by name ("port", "max-servers", "per-host",
// "silence"); false with a reason when the name or value is bad.
bool set_list_server_option(const std::string& name, const std::string& value, ListServerConfig* config,
                            std::string* error);

struct ListedServer {
  double heard = 0;  // its newest proven heartbeat
};

struct ListServerCounts {
  uint64_t datagrams_in = 0, datagrams_out = 0, bytes_in = 0, bytes_out = 0;
  uint64_t registered = 0, expired = 0, left = 0;
  uint64_t challenges = 0, list_pages = 0;
  uint64_t refused_full = 0, limited = 0, ignored = 0;
};

struct ListServer {
  ListServerConfig config;
  int socket = -1;
  AddressMap<ListedServer> servers;
  AddressMap<int> per_host;  // servers listed per host (the port is 0)
  // Every listed address in page order, rebuilt when the list changed.
  std::vector<ListedAddress> listing;
  bool listing_dirty = false;
  double listing_built = -1e9;
  uint8_t secret[16] = {};
  HostLimiter heartbeats{LIMITED_HOSTS, HOST_HEARTBEATS_PER_SECOND, HOST_HEARTBEAT_BURST};
  HostLimiter list_queries{LIMITED_HOSTS, HOST_LIST_QUERIES_PER_SECOND, HOST_LIST_QUERY_BURST};
  TokenBucket challenges;
  double last_sweep = 0;
  ListServerCounts counts;
  std::FILE* out = nullptr;
  double now = 0, started = 0;
  // Takes what the list server sends instead of the socket (tests).
  void (*sink)(const ServerAddress& to, const uint8_t* bytes, int length) = nullptr;
};

extern ListServer list_server;

// Opens the port; false with a message on `err`.
bool list_server_start(const ListServerConfig& config, std::FILE* out, std::FILE* err);
// The list server without a socket (tests, fuzzing): `seed` makes the
// cookies and the tables' hashing repeatable.
void list_server_start_bare(const ListServerConfig& config, uint32_t seed, double now);
// Handles one datagram from `from` at `now` (seconds).
void list_server_handle(const ServerAddress& from, const uint8_t* bytes, int length, double now);
// Forgets servers silent too long.
void list_server_advance(double now);
// Reads every waiting datagram (a bounded number) and handles them.
void list_server_receive(double now);
void list_server_shut_down();
// The whole program: runs until stopped.
int run_list_server(const ListServerConfig& config, std::FILE* out, std::FILE* err);
void request_list_server_stop();

// The cookie a heartbeat from `address` must carry in the minute `epoch`.
uint64_t list_cookie(const ListedAddress& address, int64_t epoch);
