// Rates a source may send at: token buckets (a burst at once, then a
// steady rate), and a bucket per host in a fixed table, so a flood from
// one source, or from many, costs neither memory nor anyone else's
// service. The table is set-associative: a host's hash picks a set of
// four, and within it the host heard from longest ago is forgotten first.
#pragma once

#include <vector>

#include "net/udp.h"

struct TokenBucket {
  double tokens = -1;  // below 0: full, not yet used
  double last = 0;
};

// Takes a token at `now` if the bucket has one.
bool take_token(TokenBucket& b, double now, double per_second, double burst);

struct HostBucket {
  ServerAddress host;
  TokenBucket tokens;
  double heard = 0;
};

struct HostLimiter {
  double per_second = 1, burst = 1;
  std::vector<HostBucket> hosts;  // sets of HOST_LIMITER_WAYS, room taken once

  // Room for about `hosts` hosts (rounded up to whole sets of a power of two).
  HostLimiter(int hosts, double per_second, double burst);
};
constexpr int HOST_LIMITER_WAYS = 4;

// Whether `from` may be answered at `now` (a token of its host's bucket).
bool admit_host(HostLimiter& limiter, const ServerAddress& from, double now);
// Forgets every host.
void forget_hosts(HostLimiter& limiter);
