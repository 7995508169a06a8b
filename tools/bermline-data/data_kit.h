// The default game data, written from code: the same bytes on every run.
#pragma once

#include <string>

// Writes one file of the kit below `root` (which ends in "/"), creating its
// folders; the previous copy survives a failed write. Reports and returns
// false on failure.
bool write_kit_file(const std::string& root, const std::string& name, const std::string& bytes);

// The data-identity archive "zzzz.saf".
bool write_identity_archive(const std::string& root);

// Every track folder, with the textures and models only tracks use.
bool write_tracks(const std::string& root);

// Bikes, riders, wheels, the font, the interface art and the series files.
bool write_art(const std::string& root);

// Where the racing lines of the data come from.
struct LinesOptions {
  std::string shipped;  // the shipped lines (ending in "/"); "": every file is trained, nothing kept
  std::string sources;  // with `shipped`: the trainer's sources as the build lists them
  bool train = true;    // train the stale ones (else they are copied as they are)
  bool ship = false;    // write the ones trained into `shipped`, with what they were trained from
};

// The robots' racing lines of every track in `root` (which must already
// hold the tracks, bikes and shapes), "lines_novice", "lines_amateur" and
// "lines_expert" in each track folder: the shipped ones that are current,
// the others trained by racing (or taken from the lines cache, where this
// machine trained them from the same inputs before).
bool write_racing_lines(const std::string& root, const LinesOptions& options);

// Removes the racing lines of every track in `root`, for data without them.
void remove_racing_lines(const std::string& root);
