/*
 * Asks list servers and, with --lan or --broadcast, the local network for game servers, then
 * prints each one that answered, sorted by address. Every broadcast target is resolved before the
 * browser starts. The browser is then polled until it reports done, and any problem a list server
 * reports goes to err. The exit status is 0 when the LAN was searched or any list server delivered
 * a page, even if no server answered.
 */
#include "sim_list.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "net/server_browser.h"
#include "sim_options.h"

namespace {

double seconds_now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A text in double quotes, with quotes and backslashes escaped.
std::string quoted(const std::string& text) {
  // For example, ab"c becomes "ab\"c", the outer quotes included.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int run_server_list(const SimOptions& o, std::FILE* out, std::FILE* err) {
  BrowseRequest request;
  request.list_servers = o.list_servers;
  request.lan = o.lan || !o.broadcast.empty();
  for (const std::string& target : o.broadcast) {
    ServerAddress a;
    if (!net_resolve(&a, target.c_str(), DEFAULT_SERVER_PORT)) {
      std::fprintf(err, "bermline-sim: can't resolve '%s'\n", target.c_str());
      return 1;
    }
    request.lan_targets.push_back(a);
  }
  ServerBrowser browser;
  if (!browse_start(browser, request, seconds_now())) {
    std::fprintf(err, "bermline-sim: can't create socket\n");
    return 1;
  }
  while (!browse_done(browser)) {
    pollfd p{browser.socket, POLLIN, 0};
    // The wait for a readable socket lasts at most 20 ms; browse_poll runs either way, so its
    // timeouts advance even when nothing arrives.
    poll(&p, 1, 20);
    browse_poll(browser, seconds_now());
  }
  // Success needs the LAN search or at least one page from a list server; servers found are not
  // required.
  bool listed = request.lan;
  for (const ListServerQuery& q : browser.lists) {
    if (!q.problem.empty()) std::fprintf(err, "list server %s: %s\n", q.name.c_str(), q.problem.c_str());
    if (q.pages > 0) listed = true;
  }
  if (browser.refused > 0 || browser.unusable > 0)
    std::fprintf(err, "answers dropped=%d addresses unusable=%d\n", browser.refused, browser.unusable);
  // Only servers in the answered state are printed and counted in servers=N.
  std::vector<const BrowsedServer*> live;
  for (const BrowsedServer& s : browser.servers)
    if (s.state == BROWSE_ANSWERED) live.push_back(&s);
  std::sort(live.begin(), live.end(), [](const BrowsedServer* a, const BrowsedServer* b) {
    return compare_listed(listed_address(a->address), listed_address(b->address)) < 0;
  });
  for (const BrowsedServer* s : live)
    std::fprintf(out, "server %s name=%s track=%s riders=%d/%d ping_ms=%d password=%s stage=%s race=%s lan=%s\n",
                 s->address_text.c_str(), quoted(s->name).c_str(), quoted(s->track).c_str(), s->riders, s->max_riders,
                 s->ping_ms, s->password ? "yes" : "no", race_stage_text(s->stage),
                 quoted(race_length_text(s->race_seconds, s->laps)).c_str(), s->from_lan ? "yes" : "no");
  std::fprintf(out, "servers=%d\n", static_cast<int>(live.size()));
  browse_stop(browser);
  return listed ? 0 : 1;
}
