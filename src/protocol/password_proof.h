// The proof a client gives that it knows the server's password without
// sending it: the first four bytes of RIPEMD-160 over the password and the
// connection key (four bytes little-endian), in reverse order.
#pragma once

#include <cstdint>
#include <string_view>

// 0 without a password.
int32_t password_proof(std::string_view password, uint32_t key);
