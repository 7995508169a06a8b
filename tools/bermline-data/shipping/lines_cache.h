// Trained racing lines kept outside the build, by what they were trained
// from: training is deterministic, so the same inputs (line_inputs.h) and
// the same toolchain always give the same lines. A build whose shipped
// lines are stale trains them once; later builds, other clones on the same
// machine and the retrain command take them from here in a moment.
#pragma once

#include <string>

namespace lines {

// The cache folder: "$BL_LINES_CACHE", else "$XDG_CACHE_HOME/bermline/lines"
// or "~/.cache/bermline/lines"; "" when there is no such place.
std::string lines_cache_root();

// The key of one lines file: its inputs digest and the toolchain.
std::string lines_cache_key(const std::string& inputs, const std::string& toolchain);

// The lines kept under `key` in the cache folder `root`; "" when none are.
std::string cached_lines(const std::string& root, const std::string& key);

// Keeps `bytes` under `key` (written aside, then renamed into place) and
// drops all but the newest entries.
void keep_cached_lines(const std::string& root, const std::string& key, const std::string& bytes);

}  // namespace lines
