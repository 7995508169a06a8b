// The game server in the lists: it answers status queries (a player's
// server list, a broadcast on the local network) at a bounded rate and
// never with more bytes than the query, and it registers with every list
// server named by "--master": a heartbeat from the game port every 30
// seconds, echoing the cookie of the list server's last challenge.
#include <algorithm>
#include <cmath>

#include "server/server.h"

namespace {

// A heartbeat at once for a challenge, at most this often per list server.
constexpr double PROMPT_SECONDS = 1;

void send_heartbeat(ListServerLink& link, double now, bool leaving = false) {
  if (link.address.length == 0) return;
  server_send(link.address, encode(Heartbeat{link.cookie, leaving}));
  link.last_heartbeat = now;
}

// Looks a list server's name up (this may block: only at start and while
// no rider is on the server).
void resolve(ListServerLink& link, double now) {
  link.resolve_tried = now;
  ServerAddress found;
  if (!net_resolve(&found, link.name.c_str(), DEFAULT_LIST_SERVER_PORT)) {
    server_log("list server %s: can't resolve its address\n", link.name.c_str());
    return;
  }
  if (found.address.ss_family != AF_INET) {
    server_log("list server %s: no IPv4 address\n", link.name.c_str());
    return;
  }
  link.address = found;
  char where[96];
  server_log("registering with list server %s (%s)\n", link.name.c_str(), address_text(found, where, sizeof where));
}

void answer_status(const ServerAddress& from, const StatusQuery& q, int query_length, double now) {
  if (!admit_host(server.status_hosts, from, now) ||
      !take_token(server.status_answers, now, STATUS_ANSWERS_PER_SECOND, STATUS_ANSWER_BURST)) {
    ++server.traffic.status_limited;
    return;
  }
  const ServerConfig& config = server.config;
  const ServerSession& s = server.session;
  ServerStatus answer;
  answer.nonce = q.nonce;
  answer.stage = race_stage();
  answer.password = !config.password.empty();
  answer.riders = server_described_riders();
  answer.max_riders = config.max_riders;
  answer.laps = s.laps;
  answer.race_seconds = static_cast<int32_t>(std::lround(config.minutes * 60));
  answer.name = config.name;
  answer.motd = config.motd;
  answer.track = s.track;
  const Datagram d = encode(answer);
  if (d.size > query_length) return;  // never more than was asked with
  ++server.traffic.status_answered;
  server_send(from, d);
}

void handle_challenge(const ServerAddress& from, const Challenge& m, double now) {
  for (ListServerLink& link : server.list_servers) {
    if (link.address.length == 0 || !same_address(link.address, from)) continue;
    const bool fresh = m.cookie != link.cookie;
    link.cookie = m.cookie;
    link.last_heard = now;
    if (m.heartbeat_seconds > 0) link.heartbeat_seconds = std::clamp<double>(m.heartbeat_seconds, 1, HEARTBEAT_SECONDS);
    if (m.registered && !link.listed) server_log("listed by list server %s\n", link.name.c_str());
    link.listed = m.registered;
    // A new cookie not yet proven: prove it at once (a list server that
    // is full answers the same cookie again, and waits for the next beat).
    if (!m.registered && fresh && now - link.last_prompt >= PROMPT_SECONDS) {
      link.last_prompt = now;
      send_heartbeat(link, now);
    }
    return;
  }
}

}  // namespace

RaceStage race_stage() {
  const ServerSession& s = server.session;
  if (!s.clock_running || s.clock < s.gate_drop_tick) return STAGE_WARM_UP;
  return s.first_finish >= 0 ? STAGE_FINISHED : STAGE_RACING;
}

int server_described_riders() {
  int n = 0;
  for (const ServerClient& c : server.clients)
    if (c.phase >= PHASE_INFO) ++n;
  return n;
}

void start_listing() {
  server.list_servers.clear();
  for (const std::string& name : server.config.masters) {
    ListServerLink& link = server.list_servers.emplace_back();
    link.name = name;
    resolve(link, server.now);
  }
}

void handle_listing_datagram(const ServerAddress& from, const uint8_t* bytes, int length, double now) {
  switch (listing_kind(bytes, length)) {
    case LISTING_STATUS_QUERY: {
      StatusQuery q;
      if (decode(bytes, length, &q)) answer_status(from, q, length, now);
      else ++server.traffic.ignored;
      break;
    }
    case LISTING_CHALLENGE: {
      Challenge m;
      if (decode(bytes, length, &m)) handle_challenge(from, m, now);
      else ++server.traffic.ignored;
      break;
    }
    default:
      ++server.traffic.ignored;
      break;
  }
}

void advance_listing(double now) {
  for (ListServerLink& link : server.list_servers) {
    if (link.address.length == 0) {
      if (server_rider_count() == 0 && now - link.resolve_tried >= LIST_SERVER_RESOLVE_SECONDS) resolve(link, now);
      continue;
    }
    if (link.listed && now - link.last_heard > LISTED_SILENCE_SECONDS) {
      server_log("list server %s has not answered for %.0f s\n", link.name.c_str(), LISTED_SILENCE_SECONDS);
      link.listed = false;
    }
    if (now - link.last_heartbeat >= link.heartbeat_seconds) send_heartbeat(link, now);
  }
}

void stop_listing() {
  for (ListServerLink& link : server.list_servers)
    if (link.listed) send_heartbeat(link, server.now, true);
}
