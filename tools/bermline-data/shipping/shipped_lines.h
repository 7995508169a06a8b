// The racing lines kept with the sources (data/lines in the repository):
// a lines file per track and skill, as the trainer wrote it, and
// "trained-from", the inputs they were trained from (line_inputs.h) with
// each file's digest. The build copies a file into the game data while
// its inputs are unchanged; RETRAIN_COMMAND trains the stale ones and
// rewrites the folder.
#pragma once

#include <string>
#include <vector>

#include "shipping/line_inputs.h"

namespace lines {

inline constexpr const char* TRAINED_FROM = "trained-from";
inline constexpr const char* RETRAIN_COMMAND = "scripts/retrain-lines.sh";
inline constexpr int SKILLS = 3;

struct ShippedFile {
  std::string track;
  int skill = 0;
  std::string inputs;     // inputs_digest() when it was trained
  std::string bytes;      // digest of the file
  std::string toolchain;  // what built the trainer that trained it
};

struct ShippedLines {
  LineInputs inputs;  // what every file was trained from
  std::vector<ShippedFile> files;
};

// Reads `folder`/trained-from (`folder` ends in "/"); an empty record when
// there is none. False, with what is wrong, when it cannot be read.
bool read_shipped_lines(const std::string& folder, ShippedLines* shipped, std::string* error);
std::string trained_from_text(const ShippedLines& shipped);

// One track's lines of one skill, held against the inputs now.
struct LinesState {
  std::string track;
  int skill = 0;
  std::string inputs;  // inputs_digest() now
  bool current = false;
  std::string why;  // what changed, when it is not current
};
std::vector<LinesState> check_shipped_lines(const std::string& folder, const ShippedLines& shipped,
                                            const LineInputs& now, const std::vector<std::string>& tracks);

// The stale lines by track and skill, what changed, and the command that
// trains them again; "" when every one is current.
std::string stale_lines_report(const std::vector<LinesState>& states);

// Writes the lines files of `trained` (a data folder, ending in "/") for
// `tracks` into the shipped folder with their inputs `now`; the files of
// other tracks go. `retrained` (track/skill-file names) get `toolchain`;
// the others keep theirs. trained-from is written last, so an interrupted
// write leaves files it does not describe, which count as stale.
bool write_shipped_lines(const std::string& folder, const std::string& trained, const std::vector<std::string>& tracks,
                         const LineInputs& now, const ShippedLines& before, const std::vector<std::string>& retrained,
                         const std::string& toolchain);

}  // namespace lines
