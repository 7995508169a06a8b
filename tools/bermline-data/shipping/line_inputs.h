// What decides a track's racing lines, so that lines trained once can be
// shipped and known to be current:
// - the trainer's code: every translation unit linked into the training
//   (lines kit, auto pilot, race, effects, physics, track, data, core,
//   platform base) with what it includes, by content (source_digest.h),
//   and the compile definitions of those libraries; the data kit's code is
//   judged by the data it writes instead;
// - the shapes (".shp"): the collision spheres of the bikes, riders and
//   statues, wherever they lie in the data;
// - the track's files that decide how it rides, the ones the track hash
//   covers (track/track_load.h).
// The bikes' own figures are code (physics/bike_table.cpp). What is only
// drawn (textures, models, billboards, flaggers, decals, lighting, the
// map, the sky, the shading) decides nothing: DRAWN_ONLY_TRACK_FILES names
// the track files of that kind, and a test checks that a race reads no
// other file of the data outside these two lists.
// The compiler and ODE are not inputs here: lines trained elsewhere are
// good game data; `toolchain` records them beside the lines, and the lines
// cache keys by them too.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace lines {

// One input: a digest (40 hex digits, or "absent") and what it is.
struct InputEntry {
  std::string digest;
  std::string name;
  bool operator==(const InputEntry&) const = default;
};

struct LineInputs {
  std::vector<InputEntry> code;                           // by name
  std::vector<InputEntry> files;                          // every source by its own text: names what changed
  std::vector<InputEntry> shapes;                         // by name, relative to the data folder
  std::map<std::string, std::vector<InputEntry>> tracks;  // track -> its riding files ("<track>/<file>")
};

// The track files that are drawn and never ridden.
inline constexpr const char* DRAWN_ONLY_TRACK_FILES[] = {"billboards", "flaggers", "decals", "lighting", "desc"};

// What the build says about the trainer: its source folder, include
// folders, translation units, the libraries' compile definitions and the
// toolchain. Written by CMake as "line-trainer-sources.txt".
struct TrainerSources {
  std::string root;  // ends in "/"
  std::vector<std::string> include_dirs;
  std::vector<std::string> units;
  std::vector<std::string> definitions;
  std::string toolchain;
};
bool read_trainer_sources(const std::string& path, TrainerSources* sources, std::string* error);

// The inputs as they are now: the code from `sources`, the data from the
// data folder `root` (ending in "/") for `tracks`.
LineInputs current_line_inputs(const TrainerSources& sources, const std::string& root,
                               const std::vector<std::string>& tracks);

// The digest of everything that decides the lines of `track` at `skill`:
// the code by content only (a moved file is the same input), the shapes
// and the track's files by name and content (not the track's own name).
std::string inputs_digest(const LineInputs& inputs, const std::string& track, int skill);

}  // namespace lines
