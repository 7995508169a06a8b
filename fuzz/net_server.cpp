// The server's datagram handler: any bytes from any of four senders must
// never crash, read outside the datagram or grow a client's queue without
// bound, and the clock may run between datagrams. Input: datagrams, each a
// byte naming the sender (and whether time passes first), a length byte
// pair (little-endian, cut to what is left), then its bytes.
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "race/race_core.h"
#include "server/server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ServerAddress senders[4];
  static bool ready = false;
  if (!ready) {
    for (int k = 0; k < 4; ++k) {
      auto& v4 = reinterpret_cast<sockaddr_in&>(senders[k].address);
      v4.sin_family = AF_INET;
      v4.sin_port = htons(static_cast<uint16_t>(40000 + k));
      v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      senders[k].length = sizeof v4;
    }
    start_race_core();  // the gate drop starts the standings' race
    ready = true;
  }
  ServerConfig config;
  config.max_riders = 3;
  server_start_bare(config, "flats");
  double now = 100;
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t who = data[at];
    size_t length = data[at + 1] | static_cast<size_t>(data[at + 2]) << 8;
    at += 3;
    if (length > size - at) length = size - at;
    if (who & 0x80) {
      now += (who & 0x70) * 0.01;
      server_advance(now);
    }
    server_handle_datagram(senders[who & 3], data + at, static_cast<int>(length), now);
    at += length;
    for (const ServerClient& c : server.clients)
      if (c.reliable.size() > SERVER_OUT_QUEUE || c.description.size() > MAX_DESCRIPTION || c.rider.name.size() > 63) std::abort();
    if (server_rider_count() > config.max_riders) std::abort();
  }
  return 0;
}
