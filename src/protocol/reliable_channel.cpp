/*
 * A ring of fixed room holds the outgoing queue: `first` is the head slot and `count` the waiting
 * messages, so the tail slot is (first + count) mod capacity. Only the head is handed out by due
 * and removed by acknowledge, and incoming order needs just one counter.
 */
#include "protocol/reliable_channel.h"

#include <algorithm>
#include <cstring>

void ReliableChannel::set_up(int capacity, int payload_limit) {
  // At least one slot, so capacity() is never zero for the modulo steps until release.
  ring.assign(static_cast<size_t>(std::max(capacity, 1)), ReliableMessage());
  limit = std::clamp(payload_limit, 0, RELIABLE_PAYLOAD_MAX);
  reset();
}

void ReliableChannel::reset() {
  first = count = 0;
  next_sequence = expected_sequence = 0;
  next_send = 0;
}

void ReliableChannel::release() {
  reset();
  ring.clear();
  ring.shrink_to_fit();
}

ReliableMessage* ReliableChannel::push(uint8_t kind, const void* payload, int length) {
  if (count >= capacity()) return nullptr;
  ReliableMessage& m = ring[static_cast<size_t>((first + count) % capacity())];
  ++count;
  m.sequence = next_sequence++;
  m.kind = kind;
  m.sent = false;
  m.length = std::clamp(length, 0, limit);
  if (m.length > 0) std::memcpy(m.payload, payload, static_cast<size_t>(m.length));
  // A message alone in the queue goes out with the next update.
  if (count == 1) next_send = 0;
  return &m;
}

ReliableMessage* ReliableChannel::newest() {
  return count > 0 ? &ring[static_cast<size_t>((first + count - 1) % capacity())] : nullptr;
}

const ReliableMessage* ReliableChannel::due(double now) {
  if (count == 0 || next_send > now) return nullptr;
  ReliableMessage& head = ring[static_cast<size_t>(first)];
  head.sent = true;
  next_send = now + RELIABLE_RESEND_INTERVAL;
  return &head;
}

void ReliableChannel::acknowledge(int32_t sequence) {
  // An acknowledgement for anything but the head, such as a repeat, is ignored.
  if (count == 0 || ring[static_cast<size_t>(first)].sequence != sequence) return;
  first = (first + 1) % capacity();
  --count;
  next_send = 0;
}

bool ReliableChannel::accept(int32_t sequence) {
  if (sequence != expected_sequence) return false;
  ++expected_sequence;
  return true;
}
