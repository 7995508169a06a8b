/*
 * Saves the edited track. check_track asks the shared timing check for its first fault.
 * save_edited_track closes any open stroke and refuses a track that is empty or has a fault. It
 * then gathers the text of each changed part as name and text pairs, writes them in one call, and
 * on success clears the changed flags and refreshes the track hash.
 */
#include "editor/editor_save.h"

#include <utility>
#include <vector>

#include "data/data_dirs.h"
#include "editor/editor.h"
#include "track/scenery.h"
#include "track/terrain.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include "track/track_check.h"
#include "track/track_files.h"
#include "track/track_load.h"

std::string check_track() {
  const Terrain& t = track().terrain;
  if (t.heights.empty()) return "No track is loaded";
  const std::vector<TimingFault> faults = timing_faults(track().timing, t.extent);
  // Only the first fault is reported; an empty string means the track passed the check.
  return faults.empty() ? std::string() : faults.front().fault;
}

bool save_edited_track() {
  EditorState& state = editor();
  // Closing an open stroke first puts its changes into the history and sets the changed flags that
  // the steps below read.
  if (state.stroking) end_stroke();
  const std::string& name = track().name;
  if (name.empty() || track().terrain.heights.empty()) {
    editor_message("No track to save");
    return false;
  }
  std::string wrong = check_track();
  if (!wrong.empty()) {
    editor_message("Not saved: %s", wrong.c_str());
    return false;
  }
  std::vector<std::pair<std::string, std::string>> files;
  if (state.ground_changed && !terrain_file_texts(track().terrain, &files)) {
    editor_message("Not saved: the ground could not be encoded");
    return false;
  }
  // The ground's files carry the decals; moved decals alone rewrite only theirs.
  if (state.decals_changed && !state.ground_changed) files.emplace_back("decals", decals_file_text(track().terrain));
  if (state.timing_changed) files.emplace_back("timing_gates", timing_gates_file_text());
  if (state.scenery_changed) {
    files.emplace_back("billboards", billboards_file_text());
    files.emplace_back("statues", statues_file_text());
  }
  // Having nothing to write still counts as success, because the home copy already matches the
  // track.
  if (files.empty()) {
    editor_message("Nothing changed since the last save");
    return true;
  }
  std::string failed;
  if (!save_track_files(name, files, &failed)) {
    editor_message("Can't open '%s'", failed.c_str());
    return false;
  }
  track().hash = track_files_hash(name);
  // The flags are cleared only after every file was written, so a failed save leaves them set for
  // the next attempt.
  state.ground_changed = state.timing_changed = state.scenery_changed = state.decals_changed = false;
  editor_message("Track saved to %.200s%.200s", home_folder().c_str(), name.c_str());
  return true;
}
