/*
 * Refills a token bucket by elapsed seconds times the rate, capped at the burst, and spends one
 * token per admitted event. admit_connect uses the slot that already holds the host, or else the
 * one heard from longest ago, which gets a fresh bucket.
 */
#include "server/rate_limit.h"

#include <algorithm>

bool take_token(TokenBucket& b, double now, double per_second, double burst) {
  // A fresh bucket (tokens below 0) starts full; time running backwards adds nothing.
  if (b.tokens < 0) b.tokens = burst;
  else b.tokens = std::min(burst, b.tokens + std::max(now - b.last, 0.0) * per_second);
  b.last = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

bool admit_connect(ConnectLimiter& limiter, const ServerAddress& from, double now) {
  HostBucket* entry = nullptr;
  for (HostBucket& h : limiter.hosts) {
    if (h.host.length > 0 && same_host(h.host, from)) {
      entry = &h;
      break;
    }
    if (!entry || h.heard < entry->heard) entry = &h;  // empty slots have never been heard
  }
  if (!same_host(entry->host, from)) *entry = HostBucket{from, TokenBucket(), now};
  entry->heard = now;
  return take_token(entry->connects, now, HOST_CONNECTS_PER_SECOND, HOST_CONNECT_BURST);
}
