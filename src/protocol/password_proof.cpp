/*
 * Feeds the password, then the key as four bytes, to RIPEMD-160 and returns the digest's first
 * four bytes read in reverse order.
 */
#include "protocol/password_proof.h"

#include "core/ripemd160.h"
#include "protocol/datagram.h"

int32_t password_proof(std::string_view password, uint32_t key) {
  if (password.empty()) return 0;
  Ripemd160 digest;
  digest.update(password.data(), password.size());
  uint8_t k[4];
  put_u32(k, key);
  digest.update(k, 4);
  const Ripemd160::Digest d = digest.finish();
  const uint8_t reversed[4] = {d[3], d[2], d[1], d[0]};
  return static_cast<int32_t>(get_u32(reversed));
}
