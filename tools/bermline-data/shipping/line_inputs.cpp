/*
 * Gathers everything the racing lines depend on and reduces it to one digest per track and skill.
 * The trainer's sources come from a file of keyword lines. current_line_inputs digests each
 * compile unit with its includes, the compile definitions, the shape files under the data root and
 * each track's hashed files, and sorts the lists by name so directory order cannot change the
 * result. inputs_digest writes these into a fixed text layout and digests that text, so a changed
 * code digest, shape or track file gives a new digest.
 */
#include "shipping/line_inputs.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "race/race_hooks.h"
#include "shipping/file_bytes.h"
#include "shipping/source_digest.h"
#include "track/track_load.h"

namespace lines {

namespace {

namespace fs = std::filesystem;

// A data file by its content; a file kept compressed (the data layer reads
// "name.gz" in its place) is another input than the plain one.
InputEntry data_entry(const std::string& root, const std::string& name) {
  std::string bytes;
  // The plain name is tried first; a file readable under neither name is recorded as "absent"
  // under the plain name, so its later appearance changes the digest.
  for (const std::string& stored : {name, name + ".gz"})
    if (fs::is_regular_file(root + stored) && read_whole_file(root + stored, &bytes)) return {hex_digest(bytes), stored};
  return {"absent", name};
}

bool is_shape(const std::string& name) {
  auto ends_with = [&](const std::string& tail) {
    return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  return ends_with(".shp") || ends_with(".shp.gz");
}

std::vector<InputEntry> shape_entries(const std::string& root) {
  std::vector<InputEntry> shapes;
  std::error_code error;
  // Errors end the walk instead of throwing, and the shapes found up to that point are kept.
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    // The generic form uses '/' separators, so names match the way track files are named below.
    const std::string name = fs::relative(it->path(), root, error).generic_string();
    if (is_shape(name)) shapes.push_back(data_entry(root, name));
  }
  std::sort(shapes.begin(), shapes.end(), [](const InputEntry& a, const InputEntry& b) { return a.name < b.name; });
  return shapes;
}

}  // namespace

bool read_trainer_sources(const std::string& path, TrainerSources* sources, std::string* error) {
  std::string text;
  if (!read_whole_file(path, &text)) {
    *error = "can't read '" + path + "'";
    return false;
  }
  *sources = TrainerSources{};
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' ');
    // Each line is a keyword, one space, then the rest of the line as the value; a line with no
    // space gets an empty value, and unknown keywords are skipped. For example "unit src/a.cpp"
    // adds src/a.cpp to the units.
    const std::string word = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "root")
      sources->root = value;
    else if (word == "include")
      sources->include_dirs.push_back(value);
    else if (word == "unit")
      sources->units.push_back(value);
    else if (word == "definitions")
      sources->definitions.push_back(value);
    else if (word == "toolchain")
      sources->toolchain = value;
  }
  if (sources->root.empty() || sources->units.empty()) {
    *error = "'" + path + "' names no source folder or no sources";
    return false;
  }
  // The trailing '/' lets the root be joined directly to relative source paths.
  if (sources->root.back() != '/') sources->root += '/';
  return true;
}

LineInputs current_line_inputs(const TrainerSources& sources, const std::string& root,
                               const std::vector<std::string>& tracks) {
  LineInputs inputs;
  SourceDigests digests(sources.root, sources.include_dirs);
  for (const std::string& unit : sources.units) {
    const std::string digest = digests.digest(unit);
    inputs.code.push_back({digest.empty() ? "absent" : digest, unit});
  }
  std::string definitions;
  for (const std::string& line : sources.definitions) definitions += line + "\n";
  // Listed in both code and files; inputs_digest reads only the code list, so changed definitions
  // change every track's digest.
  const InputEntry definitions_entry{hex_digest(definitions), "compile-definitions"};
  inputs.code.push_back(definitions_entry);
  inputs.files.push_back(definitions_entry);
  for (const auto& [path, digest] : digests.own_digests()) inputs.files.push_back({digest, path});
  for (std::vector<InputEntry>* list : {&inputs.code, &inputs.files})
    std::sort(list->begin(), list->end(), [](const InputEntry& a, const InputEntry& b) { return a.name < b.name; });
  inputs.shapes = shape_entries(root);
  for (const std::string& track : tracks)
    for (const char* file : TRACK_HASHED_FILES) inputs.tracks[track].push_back(data_entry(root, track + "/" + file));
  return inputs;
}

std::string inputs_digest(const LineInputs& inputs, const std::string& track, int skill) {
  std::vector<std::string> code;
  // Only the sorted code digests enter the text, not unit names, so renaming or reordering units
  // with unchanged content keeps the digest.
  for (const InputEntry& entry : inputs.code) code.push_back(entry.digest);
  std::sort(code.begin(), code.end());
  // The format tag and the skill's file name head the text, so the skill is part of the digest.
  std::string text = std::string("racing lines 1\n") + lines_file_name(skill) + "\ncode\n";
  for (const std::string& digest : code) text += digest + "\n";
  text += "shapes\n";
  for (const InputEntry& entry : inputs.shapes) text += entry.digest + " " + entry.name + "\n";
  text += "track\n";
  if (auto files = inputs.tracks.find(track); files != inputs.tracks.end())
    for (const InputEntry& entry : files->second) text += entry.digest + " " + entry.name.substr(track.size() + 1) + "\n";
  return hex_digest(text);
}

}  // namespace lines
