// Rates a source may send at: token buckets (a burst at once, then a
// steady rate), and the connect requests of every host in a fixed table
// (the host heard from longest ago is forgotten first), so a flood from one
// source, or from many, costs neither memory nor the other riders' races.
#pragma once

#include "net/udp.h"

// Datagrams one client may send: many times what a rider sends (32 states
// a second, acknowledgments, crossings, chat).
constexpr double CLIENT_DATAGRAMS_PER_SECOND = 256;
constexpr double CLIENT_DATAGRAM_BURST = 512;
// Connect requests from one host (riders behind one address share it).
constexpr double HOST_CONNECTS_PER_SECOND = 8;
constexpr double HOST_CONNECT_BURST = 40;
constexpr int CONNECT_HOSTS = 64;

struct TokenBucket {
  double tokens = -1;  // below 0: full, not yet used
  double last = 0;
};

// Takes a token at `now` if the bucket has one.
bool take_token(TokenBucket& b, double now, double per_second, double burst);

struct HostBucket {
  ServerAddress host;
  TokenBucket connects;
  double heard = 0;
};

struct ConnectLimiter {
  HostBucket hosts[CONNECT_HOSTS];
};

// Whether a connect request from `from` may be answered at `now`.
bool admit_connect(ConnectLimiter& limiter, const ServerAddress& from, double now);
