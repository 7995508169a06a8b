// Trained racing lines kept outside the build, by what produced them: the
// training is deterministic, so the same trainer program (which also wrote
// the tracks it trains on) always trains the same lines. A later build, or
// a fresh clone on the same machine, takes them from there in a moment
// instead of racing for minutes.
#pragma once

#include <string>
#include <vector>

namespace lines {

// The cache folder for this program's lines: "$BL_LINES_CACHE/<digest>",
// by default under "$XDG_CACHE_HOME/bermline/lines" (or ~/.cache); "" when
// there is no such place or the program cannot read itself.
std::string cache_folder_for_this_program();
// Copies every track's lines from `folder` into the data folder `root`;
// false (nothing trusted) unless all of them are there.
bool restore_cached_lines(const std::string& folder, const std::string& root, const std::vector<std::string>& tracks);
// Keeps the lines just trained in `folder` (written aside, then moved in
// whole), leaving the few newest folders beside it.
void store_cached_lines(const std::string& folder, const std::string& root, const std::vector<std::string>& tracks);

}  // namespace lines
