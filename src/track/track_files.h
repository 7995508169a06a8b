// Where a track's files are read from, and the all-or-nothing save of the
// files the track editor writes.
//
// The home folder's copy of a track ("<home>/NAME/") keeps the editor's
// files as a set: a folder of its own ("save-N/") that a small index file
// ("saved") names, with the files it holds. A save writes the new set
// beside the old one and switches the index over with one rename; a reader
// that takes the index once (the track loader does, for each load) so sees
// the old set or the new one whole, never a mix. Every other file of the
// track, and all of them when there is no set, come from the track folder
// as always: the home copy, then the game data.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The files a saved set may hold: the ones the editor writes.
bool is_edited_track_file(const std::string& file);

struct TrackFiles {
  std::string folder;              // "@" + track folder
  std::string set;                 // the saved set's folder in the home copy ("save-7"); "" for none
  std::vector<std::string> saved;  // the files it holds
  bool in_set(const std::string& file) const;
  // The virtual path a file of the track is read from.
  std::string path(const std::string& file) const;
};

// A track's files as its home copy's index names them now. An index that
// is not one the save wrote is ignored (and logged).
TrackFiles find_track_files(const std::string& name);
// The same for a track folder ("@" + track directory); any other folder
// has no saved set.
TrackFiles track_folder_files(const std::string& folder);

// The file-system steps of a save, as a table so that tests can make any
// one of them fail. Each returns false on failure.
struct TrackSaveSteps {
  bool (*make_folder)(const std::string& path);
  // Written whole and flushed to the disk through a temporary file that is
  // renamed over `path`: the file is the old one or the new one.
  bool (*write_file)(const std::string& path, const std::string& bytes);
  bool (*remove_folder)(const std::string& path);  // with everything in it
};
const TrackSaveSteps& real_track_save_steps();
void set_track_save_steps(const TrackSaveSteps& steps);

// Saves `files` (name, bytes; edited files only) of track `name` into its home copy, all or
// nothing: a new set of these and every other file the home copy held for
// the editor, then the index switched to it, then the old set removed.
// False when the new set could not be switched in, with `error` naming
// the file that could not be written; the track then reads as before.
bool save_track_files(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                      std::string* error);
