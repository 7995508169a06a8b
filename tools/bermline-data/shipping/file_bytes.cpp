/*
 * Reads files whole in binary and names byte strings by their RIPEMD-160 digest, the two things
 * the lines' shipping needs to tell inputs apart.
 */
#include "shipping/file_bytes.h"

#include <fstream>
#include <iterator>

#include "core/ripemd160.h"

namespace lines {

bool read_whole_file(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string hex_digest(const std::string& bytes) { return Ripemd160::hex(Ripemd160::of(bytes.data(), bytes.size())); }

}  // namespace lines
