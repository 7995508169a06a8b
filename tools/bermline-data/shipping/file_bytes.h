// Whole files and their digests, as the lines' shipping reads them.
#pragma once

#include <string>

namespace lines {

// The bytes of the file at `path`; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string* bytes);

// The RIPEMD-160 digest of `bytes` in 40 lowercase hex digits.
std::string hex_digest(const std::string& bytes);

}  // namespace lines
