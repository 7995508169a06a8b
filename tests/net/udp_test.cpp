// The UDP transport over loopback: server names and their ports, lookups,
// non-blocking receives, datagrams and their senders, error texts.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "net/udp.h"

namespace {

// Reads the port from either address family: the family field decides whether the storage is
// viewed as sockaddr_in6 or sockaddr_in, and ntohs turns network byte order back to host order.
// Any family other than AF_INET6 is read as IPv4.
int port_of(const ServerAddress& a) {
  if (a.address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a.address).sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in&>(a.address).sin_port);
}

// One row of the split test. The host is compared only when ok is true, but the port is compared
// on every row, so ":99" still expects 99 written out even though the split fails.
struct NameCase {
  const char* name;
  bool ok;
  const char* host;
  int port;
};

TEST(ServerName, SplitsHostAndPortByThePortRules) {
  const NameCase cases[] = {
      {"example", true, "example", 19800},          // no colon: the default port
      {"example:1234", true, "example", 1234},
      {"example:80abc", true, "example", 80},       // trailing text after a leading number
      {"example:abc", true, "example:abc", 19800},  // not a number: the whole name is the host
      {"a:b:7", true, "a:b", 7},                    // split at the last colon
      {"::1", true, "::1", 19800},                  // a bare IPv6 literal
      {"[::1]:555", true, "::1", 555},
      {"[fe80::2]", true, "fe80::2", 19800},
      {"", false, "", 19800},
      {":99", false, "", 99},
      {"[::1", false, "", 19800},
  };
  for (const NameCase& c : cases) {
    char host[64] = {};
    // Starts at -7, which no row expects, so a call that left the port unwritten would show up as
    // a mismatch.
    int port = -7;
    EXPECT_EQ(split_server_name(c.name, 19800, host, sizeof host, &port), c.ok) << c.name;
    if (c.ok) {
      EXPECT_STREQ(host, c.host) << c.name;
    }
    // Checked even on failure: every failing row still expects a port, either the default 19800 or
    // the number that was parsed.
    EXPECT_EQ(port, c.port) << c.name;
  }
}

TEST(ServerName, ResolvesLoopbackWithThePortAsSixteenBits) {
  ServerAddress a;
  ASSERT_EQ(net_resolve(&a, "127.0.0.1", DEFAULT_SERVER_PORT), 1);
  EXPECT_EQ(a.address.ss_family, AF_INET);
  EXPECT_EQ(port_of(a), 19800);
  // A port above 16 bits is kept modulo 65536 rather than refused: 70000 & 0xFFFF is 4464.
  ASSERT_EQ(net_resolve(&a, "127.0.0.1:70000", DEFAULT_SERVER_PORT), 1);
  EXPECT_EQ(port_of(a), 70000 & 0xFFFF);
  ASSERT_EQ(net_resolve(&a, "localhost:4000", DEFAULT_SERVER_PORT), 1);
  EXPECT_EQ(port_of(a), 4000);
  // localhost may resolve to both families; the IPv4 answer must be the one kept.
  EXPECT_EQ(a.address.ss_family, AF_INET);  // IPv4 preferred
  EXPECT_EQ(net_resolve(&a, "[::1]:4001", DEFAULT_SERVER_PORT), 1);
  EXPECT_EQ(a.address.ss_family, AF_INET6);
  EXPECT_EQ(port_of(a), 4001);
}

TEST(ServerName, FailedLookupsReturnZero) {
  ServerAddress a;
  // "127.0.0.1:abc" keeps the colon in the host name, which no lookup finds.
  for (const char* name : {"127.0.0.1:abc", "no-such-host.invalid", "", "[::1"})
    EXPECT_EQ(net_resolve(&a, name, DEFAULT_SERVER_PORT), 0) << name;
}

// With nothing sent, a receive must return at once with -1, or the test would hang.
TEST(Udp, ReceivingWithNothingWaitingIsNoError) {
  ServerAddress any;
  ASSERT_EQ(net_resolve(&any, "127.0.0.1:0", 0), 1);
  const int s = net_open_bound(0, &any);
  ASSERT_GE(s, 0);
  uint8_t buffer[64];
  ServerAddress from;
  EXPECT_EQ(net_receive(s, buffer, sizeof buffer, &from), -1);
  // A would-block result leaves no error text, so callers can tell an empty socket from a failure.
  EXPECT_EQ(net_error_text(), nullptr);
  net_close(s);
}

TEST(Udp, DatagramsCarryTheirSender) {
  ServerAddress where;
  ASSERT_EQ(net_resolve(&where, "127.0.0.1", 0), 1);
  const int a = net_open_bound(0, &where);
  const int b = net_open_bound(0, &where);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ServerAddress to_a, to_b;
  // Both sockets were bound to port 0, so the system chose their ports; they are read back and
  // turned into names that resolve to each socket.
  ASSERT_EQ(net_resolve(&to_a, ("127.0.0.1:" + std::to_string(net_local_port(a))).c_str(), 0), 1);
  ASSERT_EQ(net_resolve(&to_b, ("127.0.0.1:" + std::to_string(net_local_port(b))).c_str(), 0), 1);
  EXPECT_EQ(net_send(b, "hello", 5, to_a), 5);
  uint8_t buffer[16];
  ServerAddress from;
  int got = -1;
  // Loopback delivery need not be immediate, so non-blocking receives are retried up to 1000 times
  // until one returns data.
  for (int tries = 0; tries < 1000 && got < 0; ++tries) got = net_receive(a, buffer, sizeof buffer, &from);
  ASSERT_EQ(got, 5);
  EXPECT_EQ(std::memcmp(buffer, "hello", 5), 0);
  EXPECT_TRUE(same_address(from, to_b));
  // to_a and to_b differ only in port, so this shows same_address compares ports as well as hosts.
  EXPECT_FALSE(same_address(from, to_a));
  net_close(a);
  net_close(b);
}

TEST(Udp, ErrorTexts) {
  // Would-block and interrupted calls map to no text, matching the empty receive above.
  EXPECT_EQ(net_error_for(EAGAIN), nullptr);
  EXPECT_EQ(net_error_for(EWOULDBLOCK), nullptr);
  EXPECT_EQ(net_error_for(EINTR), nullptr);
  EXPECT_STREQ(net_error_for(ECONNREFUSED), "Connection refused");
  EXPECT_STREQ(net_error_for(EMSGSIZE), "Message too long");
  EXPECT_STREQ(net_error_for(12345), "Unknown network error");
  // A send on a closed socket reports its error.
  ServerAddress to;
  ASSERT_EQ(net_resolve(&to, "127.0.0.1:9", 0), 1);
  // -1 is no open socket; the send fails and the last error text is set from its error code.
  EXPECT_EQ(net_send(-1, "x", 1, to), -1);
  EXPECT_STREQ(net_error_text(), "Bad socket");
}

}  // namespace
