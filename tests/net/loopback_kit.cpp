/*
 * Picks a loopback port the system chose for a socket bound to port 0, and reads result rows from
 * printed output.
 */
#include "loopback_kit.h"

#include <sstream>

#include "net/udp.h"

int free_port() {
  ServerAddress loopback;
  net_resolve(&loopback, "127.0.0.1", 0);
  const int s = net_open_bound(0, &loopback);
  const int port = net_local_port(s);
  net_close(s);
  return port;
}

std::vector<std::string> result_rows(const std::string& out) {
  std::istringstream in(out);
  std::vector<std::string> rows;
  std::string text;
  bool inside = false;
  while (std::getline(in, text)) {
    if (text.find("No. |") != std::string::npos) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    // The first line without " | " ends the table, so later tables are skipped.
    if (text.find(" | ") == std::string::npos) break;
    rows.push_back(text);
  }
  return rows;
}
