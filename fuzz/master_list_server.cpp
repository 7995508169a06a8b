// The list server's handler: any bytes from any of sixteen senders (time
// passing between them) never crash or read outside the datagram, never
// get an answer larger than themselves, and never list a server that did
// not echo the cookie sent to its own address. Input: datagrams, each a
// byte naming the sender (bit 7: time passes first; bit 6: the datagram
// becomes a heartbeat carrying that sender's true cookie, so the listing
// paths are reached), a length byte pair (little-endian, cut to what is
// left), then its bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "master/list_server.h"

namespace {

int sent_bytes = 0, sent_count = 0;

void sink(const ServerAddress&, const uint8_t*, int length) {
  sent_bytes += length;
  ++sent_count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ServerAddress senders[16];
  static bool ready = false;
  if (!ready) {
    for (int k = 0; k < 16; ++k) {
      ListedAddress a;
      a.family = k < 12 ? 4 : 6;
      a.bytes[0] = 10;
      a.bytes[3] = static_cast<uint8_t>(k / 4);
      a.port = static_cast<uint16_t>(19800 + k % 4);
      senders[k] = address_of(a);
    }
    ready = true;
  }
  ListServerConfig config;
  config.max_servers = 6;
  config.per_host = 2;
  config.silence_seconds = 5;
  double now = 1000;
  list_server_start_bare(config, 7, now);
  list_server.sink = sink;
  bool proven[16] = {};
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t who = data[at];
    size_t length = data[at + 1] | static_cast<size_t>(data[at + 2]) << 8;
    at += 3;
    if (length > size - at) length = size - at;
    if (who & 0x80) {
      now += (who & 0x30) * 0.5;
      list_server_advance(now);
    }
    const int k = who & 15;
    uint8_t datagram[MAX_DATAGRAM];
    int n = static_cast<int>(length < sizeof datagram ? length : sizeof datagram);
    std::memcpy(datagram, data + at, static_cast<size_t>(n));
    if (who & 0x40) {
      const Datagram beat = encode(Heartbeat{list_cookie(listed_address(senders[k]), static_cast<int64_t>(std::floor(now / COOKIE_SECONDS)))});
      std::memcpy(datagram, beat.bytes, static_cast<size_t>(beat.size));
      n = n > beat.size ? n : beat.size;
      proven[k] = true;
    }
    at += length;
    sent_bytes = sent_count = 0;
    list_server_handle(senders[k], datagram, n, now);
    if (sent_bytes > n || sent_count > 1) std::abort();
    if (list_server.servers.size() > config.max_servers) std::abort();
  }
  // Only the senders that echoed their own cookie can be on the list.
  for (int k = 0; k < 16; ++k)
    if (!proven[k] && list_server.servers.find(listed_address(senders[k]))) std::abort();
  list_server.sink = nullptr;
  return 0;
}
