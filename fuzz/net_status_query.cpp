// The game server's datagrams outside the race (status queries, list
// servers' challenges) among race datagrams: whatever arrives, from
// whichever of four senders, an out-of-band datagram is never answered
// with more bytes than it had, and the server answers a flood of them at a
// bounded rate. Input: datagrams, each a byte naming the sender (and
// whether time passes first), a length byte pair (little-endian, cut to
// what is left), then its bytes; a sender byte with bit 6 set turns the
// datagram into a status query padded to its size, so the answering path
// is reached as well.
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "race/race_core.h"
#include "server/server.h"

namespace {

int sent_bytes = 0, sent_count = 0;

void sink(const ServerAddress&, const uint8_t*, int length) {
  sent_bytes += length;
  ++sent_count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ServerAddress senders[4];
  static bool ready = false;
  if (!ready) {
    for (int k = 0; k < 4; ++k) {
      auto& v4 = reinterpret_cast<sockaddr_in&>(senders[k].address);
      v4.sin_family = AF_INET;
      v4.sin_port = htons(static_cast<uint16_t>(40000 + k));
      v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK + static_cast<uint32_t>(k));
      senders[k].length = sizeof v4;
    }
    start_race_core();
    ready = true;
  }
  ServerConfig config;
  config.max_riders = 3;
  config.name = "fuzz";
  server_start_bare(config, "flats");
  server.sink = sink;
  double now = 100;
  int answered_out_of_band = 0;
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t who = data[at];
    size_t length = data[at + 1] | static_cast<size_t>(data[at + 2]) << 8;
    at += 3;
    if (length > size - at) length = size - at;
    if (who & 0x80) {
      now += (who & 0x30) * 0.01;
      server_advance(now);
    }
    uint8_t datagram[MAX_DATAGRAM];
    int n = static_cast<int>(length < sizeof datagram ? length : sizeof datagram);
    std::memcpy(datagram, data + at, static_cast<size_t>(n));
    if (who & 0x40) {
      const Datagram q = encode(StatusQuery{0});
      std::memcpy(datagram, q.bytes, LISTING_HEADER);
      n = n > LISTING_HEADER ? n : LISTING_HEADER;
    }
    at += length;
    sent_bytes = sent_count = 0;
    server_handle_datagram(senders[who & 3], datagram, n, now);
    if (n > 0 && datagram[0] == PACKET_OUT_OF_BAND) {
      if (sent_bytes > n || sent_count > 1) std::abort();
      answered_out_of_band += sent_count;
    }
  }
  // However many arrived in this time, no more answers than the bounds.
  const double seconds = now - 100;
  if (answered_out_of_band > STATUS_ANSWER_BURST + seconds * STATUS_ANSWERS_PER_SECOND + 1) std::abort();
  server.sink = nullptr;
  return 0;
}
