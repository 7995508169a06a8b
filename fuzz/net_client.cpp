// The client's datagram handler: any bytes, in any connection state, must
// never crash, read outside the datagram or grow a queue without bound.
// Input: one byte choosing the state, then datagrams, each a length byte
// pair (little-endian, cut to what is left) followed by its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/client.h"
#include "race/race_core.h"
#include "race/race_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int states[] = {NET_CONTACTING, NET_ACCEPTED, NET_TRACK_FOUND, NET_RIDERS, NET_STARTED, NET_RACING, NET_NEW_RACE};
  static const bool ready = [] {
    start_race_core();  // a start packet may start a race
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  net_reset();
  net.net_state = states[data[0] % 7];
  net.my_slot = data[0] & 0x80 ? NO_SLOT : 2;
  net.session_id = 77;
  net.session_known = (data[0] & 0x40) == 0;
  size_t at = 1;
  while (at + 2 <= size) {
    size_t length = data[at] | static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    if (length > size - at) length = size - at;
    net_handle_datagram(data + at, static_cast<int>(length));
    at += length;
    if (net.reliable.size() > RELIABLE_QUEUE_MAX || net.fake_count > FAKE_QUEUE_LENGTH) std::abort();
    if (net.my_slot != NO_SLOT && (net.my_slot < 0 || net.my_slot > NO_SLOT)) std::abort();
    if (net.my_gate < 0 || net.my_gate > NO_SLOT || net.last_rider_ack < 0 || net.last_rider_ack > NO_SLOT) std::abort();
    for (const RiderDescription& r : net.server_riders)
      if (r.number.size() > 3 || r.name.size() > 63) std::abort();
  }
  return 0;
}
