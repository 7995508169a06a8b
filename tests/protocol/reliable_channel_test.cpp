// The reliable channel both sides use: only the head of the queue is on
// the wire, sent at once and again every half second until acknowledged;
// the queue is bounded; incoming messages are handed on once, in order.
#include <string>

#include <gtest/gtest.h>

#include "protocol/reliable_channel.h"

namespace {

ReliableChannel channel(int capacity = 4, int limit = 16) {
  ReliableChannel c;
  c.set_up(capacity, limit);
  return c;
}

TEST(ReliableChannel, TheHeadGoesOutAtOnceThenEveryHalfSecondUntilAcknowledged) {
  ReliableChannel c = channel();
  ASSERT_NE(c.push(19, "one", 3), nullptr);
  ASSERT_NE(c.push(19, "two", 3), nullptr);
  const ReliableMessage* head = c.due(10.0);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->sequence, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(head->payload), static_cast<size_t>(head->length)), "one");
  // Not again before the resend interval, and never the second behind it.
  EXPECT_EQ(c.due(10.4), nullptr);
  head = c.due(10.5);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->sequence, 0);
  // An acknowledgment of anything but the head changes nothing.
  c.acknowledge(1);
  EXPECT_EQ(c.size(), 2);
  c.acknowledge(0);
  EXPECT_EQ(c.size(), 1);
  // The next goes out at once.
  head = c.due(10.6);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->sequence, 1);
  c.acknowledge(1);
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(c.due(20.0), nullptr);
}

TEST(ReliableChannel, TheQueueIsBoundedAndPayloadsAreCut) {
  ReliableChannel c = channel(2, 4);
  ASSERT_NE(c.push(19, "abcdefgh", 8), nullptr);
  EXPECT_EQ(c.newest()->length, 4);
  ASSERT_NE(c.push(21, nullptr, 0), nullptr);
  EXPECT_EQ(c.push(19, "x", 1), nullptr);
  EXPECT_EQ(c.size(), 2);
  // The newest can still be filled while it waits; once the head is sent it is not the newest any more.
  EXPECT_EQ(c.newest()->kind, 21);
  EXPECT_FALSE(c.newest()->sent);
  c.due(0);
  EXPECT_TRUE(c.ring[static_cast<size_t>(c.first)].sent);
  // Sequence numbers go on across a wrap of the ring.
  c.acknowledge(0);
  ASSERT_NE(c.push(19, "y", 1), nullptr);
  EXPECT_EQ(c.newest()->sequence, 2);
  c.reset();
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(c.push(19, "z", 1)->sequence, 0);
}

TEST(ReliableChannel, IncomingMessagesAreHandedOnOnceInOrder) {
  ReliableChannel c = channel();
  EXPECT_TRUE(c.accept(0));
  EXPECT_FALSE(c.accept(0));  // a repeat
  EXPECT_FALSE(c.accept(2));  // one ahead of its turn
  EXPECT_TRUE(c.accept(1));
  EXPECT_TRUE(c.accept(2));
  // A channel with no room yet still reads in order.
  ReliableChannel bare;
  EXPECT_TRUE(bare.accept(0));
  EXPECT_EQ(bare.push(19, "x", 1), nullptr);
}

}  // namespace
