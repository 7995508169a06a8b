// The servers a player can join: the addresses a list server gives, page
// by page, and the servers on the local network that answer a broadcast;
// then every server is asked how it stands, many at once and each with a
// time-out, so the list fills in as answers arrive and the caller (the
// menu, once a frame) never waits. Names are looked up on a thread of
// their own. An answer that is damaged, unasked for or out of bounds is
// dropped and counted, and the rest is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/udp.h"
#include "protocol/listing_messages.h"

// Servers held at most, however many a list names.
constexpr int MAX_BROWSED_SERVERS = 4096;
// Status queries waiting for an answer at once, their time-out and tries.
constexpr int QUERIES_IN_FLIGHT = 32;
constexpr double STATUS_TIMEOUT_SECONDS = 1.0;
constexpr int STATUS_TRIES = 2;
// A list server's page: time-out and tries; pages taken at most.
constexpr double LIST_TIMEOUT_SECONDS = 1.0;
constexpr int LIST_TRIES = 3;
constexpr int MAX_LIST_PAGES = 256;
// The local network: the game ports a broadcast asks, how often, and how
// long answers are awaited after the last.
constexpr int LAN_PORTS = 16;
constexpr int LAN_TRIES = 2;
constexpr double LAN_TRY_SECONDS = 0.5;
constexpr double LAN_WAIT_SECONDS = 1.5;

enum BrowseState { BROWSE_WAITING, BROWSE_ASKING, BROWSE_ANSWERED, BROWSE_SILENT };

// One server and, once it answered, how it stands.
struct BrowsedServer {
  ServerAddress address;
  std::string address_text;  // "1.2.3.4:19800", as a "Server" name
  bool from_lan = false;
  BrowseState state = BROWSE_WAITING;
  int tries = 0;
  double sent_at = 0;
  uint32_t nonce = 0;
  int ping_ms = 0;
  // From the answer (texts cut to their limits, unprintable bytes blanked).
  std::string name, motd, track;
  int stage = STAGE_WARM_UP;
  bool password = false;
  int riders = 0, max_riders = 0, laps = 0, race_seconds = 0;
  int protocol = 0;
};

struct PendingLookup;

// One list server being asked.
struct ListServerQuery {
  std::string name;
  std::shared_ptr<PendingLookup> lookup;  // while its address is looked up
  ServerAddress address;
  ListedAddress cursor;  // the last address taken
  uint32_t nonce = 0;
  int tries = 0, pages = 0, total = 0;
  double sent_at = 0;
  bool done = false;
  std::string problem;  // why it gave no (whole) list, "" when it did
};

struct BrowseRequest {
  std::vector<std::string> list_servers;  // host[:port] (port 19790 unless given)
  bool lan = false;
  // Where the broadcast goes; empty: every local network's broadcast
  // address, on the LAN ports from 19800.
  std::vector<ServerAddress> lan_targets;
};

struct ServerBrowser {
  int socket = -1;
  std::vector<ListServerQuery> lists;
  bool lan = false, lan_done = true;
  std::vector<ServerAddress> lan_targets;
  uint32_t lan_nonce[LAN_TRIES] = {};
  double lan_sent[LAN_TRIES] = {};
  int lan_tries = 0;
  std::vector<BrowsedServer> servers;
  int refused = 0;    // answers dropped
  int unusable = 0;   // listed addresses no server can have, or past the limit
  uint32_t random = 0;
};

// Starts asking (a browse already running is stopped first). False when
// no socket could be opened.
bool browse_start(ServerBrowser& b, const BrowseRequest& request, double now);
// Sends what is due, reads every answer waiting, times out the silent.
void browse_poll(ServerBrowser& b, double now);
// Every list server and every server has answered or been given up.
bool browse_done(const ServerBrowser& b);
void browse_stop(ServerBrowser& b);
// Servers that answered.
int browse_answered(const ServerBrowser& b);
// The race's length as a list shows it: "3 laps", "5 min", "5 min + 2 laps".
std::string race_length_text(int race_seconds, int laps);
const char* race_stage_text(int stage);
