// The reliable part of the protocol, the same on both sides: outgoing
// messages wait in a bounded queue and only its head is on the wire (sent
// at once, then again every half second until acknowledged); incoming
// ones are all acknowledged and handed on once each, in sequence order.
// The queue's room is taken once, when the channel is set up.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/datagram.h"

constexpr double RELIABLE_RESEND_INTERVAL = 0.5;  // seconds

struct ReliableMessage {
  int32_t sequence = 0;
  uint8_t kind = 0;
  bool sent = false;  // has been on the wire (no longer changed)
  int length = 0;
  uint8_t payload[RELIABLE_PAYLOAD_MAX];
};

struct ReliableChannel {
  // Room for `capacity` waiting messages of at most `payload_limit` bytes.
  void set_up(int capacity, int payload_limit);
  // Empties the queue and starts both sequences from 0 (the room stays).
  void reset();
  // Frees the room too.
  void release();

  // Queues a message (a longer payload is cut to the limit); null when the
  // queue is full.
  ReliableMessage* push(uint8_t kind, const void* payload, int length);
  // The newest waiting message, or null.
  ReliableMessage* newest();
  // The head when it is due at `now` (it is then counted as sent, and due
  // again after the resend interval), else null.
  const ReliableMessage* due(double now);
  // The other side has the message with this sequence number: when it is
  // the head, the next one goes out at once.
  void acknowledge(int32_t sequence);
  // An incoming message: true when it is the next in order (then handled
  // once); every one is acknowledged whatever this says.
  bool accept(int32_t sequence);

  int size() const { return count; }
  bool empty() const { return count == 0; }
  int capacity() const { return static_cast<int>(ring.size()); }

  std::vector<ReliableMessage> ring;
  int first = 0, count = 0;
  int limit = 0;
  int32_t next_sequence = 0;      // of the next outgoing message
  int32_t expected_sequence = 0;  // of the next incoming one
  double next_send = 0;           // when the head goes out again
};
