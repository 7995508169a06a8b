/*
 * Token buckets and the per-host table. admit_host hashes the sender's address to pick one set,
 * finds its entry there or replaces one, and then spends a token from that entry's bucket. The
 * table keeps the size it was given at construction; forget_hosts empties it without shrinking it.
 */
#include "net/rate_limit.h"

#include <netinet/in.h>

#include <algorithm>

namespace {

// FNV-1a over the host's family and address (not the port).
uint32_t host_hash(const ServerAddress& a) {
  uint32_t h = 2166136261u;
  auto mix = [&h](const void* bytes, size_t length) {
    for (size_t k = 0; k < length; ++k) h = (h ^ static_cast<const uint8_t*>(bytes)[k]) * 16777619u;
  };
  const int family = a.address.ss_family;
  mix(&family, sizeof family);
  // Only the address is hashed, so every port of one host shares one set and one bucket.
  if (family == AF_INET) mix(&reinterpret_cast<const sockaddr_in&>(a.address).sin_addr, 4);
  else if (family == AF_INET6) mix(&reinterpret_cast<const sockaddr_in6&>(a.address).sin6_addr, 16);
  return h;
}

}  // namespace

bool take_token(TokenBucket& b, double now, double per_second, double burst) {
  // A fresh bucket starts full. Otherwise it refills for the time elapsed, capped at burst: with
  // burst 5, rate 2, 0.3 tokens and 1 s elapsed it holds 2.3, gives one token and keeps 1.3. A
  // clock that runs backwards adds nothing.
  if (b.tokens < 0) b.tokens = burst;
  else b.tokens = std::min(burst, b.tokens + std::max(now - b.last, 0.0) * per_second);
  b.last = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

HostLimiter::HostLimiter(int room, double rate, double most) : per_second(rate), burst(most) {
  size_t sets = 1;
  while (sets * HOST_LIMITER_WAYS < static_cast<size_t>(std::max(room, 1))) sets *= 2;
  hosts.resize(sets * HOST_LIMITER_WAYS);
}

bool admit_host(HostLimiter& limiter, const ServerAddress& from, double now) {
  const size_t sets = limiter.hosts.size() / HOST_LIMITER_WAYS;
  HostBucket* set = limiter.hosts.data() + (host_hash(from) & (sets - 1)) * HOST_LIMITER_WAYS;
  HostBucket* entry = nullptr;
  for (HostBucket* h = set; h < set + HOST_LIMITER_WAYS; ++h) {
    if (h->host.length > 0 && same_host(h->host, from)) {
      entry = h;
      break;
    }
    if (!entry || h->heard < entry->heard) entry = h;  // empty entries have never been heard
  }
  // A host not found takes the slot chosen above with a fresh, full bucket rather than the evicted
  // host's tokens.
  if (!same_host(entry->host, from)) *entry = HostBucket{from, TokenBucket(), now};
  entry->heard = now;
  return take_token(entry->tokens, now, limiter.per_second, limiter.burst);
}

void forget_hosts(HostLimiter& limiter) { std::fill(limiter.hosts.begin(), limiter.hosts.end(), HostBucket()); }
