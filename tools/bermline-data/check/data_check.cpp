/*
 * Checks a data folder as the game would see it: both home variables point at the folder, the data
 * layer is reset, the track list is built and each track checked, then every data file is sorted
 * by extension and loaded with the game's readers. Shapes and models must load; series files must
 * read, and each event must name a track in the track list. Every problem, plus one count line at
 * the end, is appended to the report, and the result is false if any check failed.
 */
#include "check/data_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "check/series_reader.h"
#include "data/data_dirs.h"
#include "data/model_file.h"
#include "track/shape.h"
#include "track/track_list.h"
#include "tracks/track_check.h"

namespace check {

namespace {

// A tail longer than the text gives false instead of an out-of-range compare.
bool ends_with(const std::string& text, const char* tail) {
  size_t n = std::char_traits<char>::length(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Even when events name unknown tracks, the series still gets its summary line, so the report
// shows its title and counts.
bool check_series(const std::string& dir, const std::string& name, std::string* report) {
  Series series;
  if (!read_series(read_whole(dir + name), &series)) {
    *report += name + ": does not read as a series\n";
    return false;
  }
  bool ok = true;
  for (const SeriesEvent& event : series.events) {
    // Looked up in track_list.dirs, so this relies on build_track_list having run first, as
    // check_data_folder does.
    if (std::find(track_list.dirs.begin(), track_list.dirs.end(), event.track) == track_list.dirs.end()) {
      *report += name + ": event \"" + event.name + "\" names the unknown track \"" + event.track + "\"\n";
      ok = false;
    }
  }
  *report += name + " \"" + series.title + "\": " + std::to_string(series.riders.size()) + " riders, " +
             std::to_string(series.events.size()) + " events\n";
  return ok;
}

}  // namespace

bool check_data_folder(const std::string& dir, std::string* report) {
  // The folder is both the data and the home folder: nothing else is seen.
  setenv("BL_HOME", dir.c_str(), 1);
  setenv("BL_USER_HOME", dir.c_str(), 1);
  // Runs after both variables are set, so the reset sees the folder in place.
  reset_data_layer();
  bool ok = true;

  if (!build_track_list()) {
    *report += "no tracks found\n";
    ok = false;
  }
  // The check comes before `&& ok` so every track is checked even after one has failed.
  for (size_t i = 0; i < track_list.dirs.size(); ++i) ok = tracks::check_track(track_list.dirs[i], track_list.titles[i], report) && ok;

  int shapes = 0, models = 0, series = 0;
  for (const std::string& name : list_data_files()) {
    if (ends_with(name, ".shp")) {
      ++shapes;
      if (!load_shape(("@" + name).c_str())) {
        *report += name + ": shape does not load\n";
        ok = false;
      }
    } else if (ends_with(name, ".jm")) {
      ++models;
      // The game's own reader: a mesh list that stops early is a fault too.
      std::vector<Mesh> meshes;
      std::string problem;
      // A model is a fault both when the reader fails and when it succeeds but leaves a problem
      // text.
      if (!read_model_path(("@" + name).c_str(), &meshes, &problem) || !problem.empty()) {
        *report += name + ": " + problem + "\n";
        ok = false;
      }
    } else if (ends_with(name, ".series")) {
      ++series;
      ok = check_series(dir, name, report) && ok;
    }
  }
  *report += std::to_string(track_list.dirs.size()) + " tracks, " + std::to_string(shapes) + " shapes, " +
             std::to_string(models) + " models, " + std::to_string(series) + " series: " +
             (ok ? "all good" : "problems found") + "\n";
  return ok;
}

}  // namespace check
