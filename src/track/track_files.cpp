/*
 * Reads a track's saved-set index and performs the set-switching save. find_track_files parses the
 * home copy's index into a TrackFiles whose path() sends listed files into the set folder and all
 * others to the track folder. save_track_files builds the next numbered set through the
 * replaceable step table, writes the index last, and only then removes the old set.
 */
#include "track/track_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "data/data_dirs.h"
#include "data/safe_write.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"

namespace {

constexpr const char* INDEX_FILE = "saved";
constexpr const char* SET_PREFIX = "save-";

// A save writes these, and lists them in the new index, in this order.
const char* const EDITED_FILES[] = {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap",
                                    "decals",     "timing_gates", "billboards", "statues"};

// remove_all on a path that does not exist reports no error, so clearing a set folder that was
// never made counts as success.
bool remove_tree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  return !error;
}

TrackSaveSteps steps = real_track_save_steps();

// The number of a set's folder name ("save-12" -> 12), or -1.
long set_number(const std::string& set) {
  const size_t prefix = std::char_traits<char>::length(SET_PREFIX);
  // At most 9 digits, so the number fits a long: "save-12" gives 12, while "save-", "save-1a" and
  // "save-1234567890" give -1.
  if (set.size() <= prefix || set.compare(0, prefix, SET_PREFIX) != 0 || set.size() > prefix + 9) return -1;
  long number = 0;
  for (size_t k = prefix; k < set.size(); ++k) {
    if (set[k] < '0' || set[k] > '9') return -1;
    number = number * 10 + (set[k] - '0');
  }
  return number;
}

bool read_whole(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

bool is_edited_track_file(const std::string& file) {
  return std::find(std::begin(EDITED_FILES), std::end(EDITED_FILES), file) != std::end(EDITED_FILES);
}

bool TrackFiles::in_set(const std::string& file) const {
  return !set.empty() && std::find(saved.begin(), saved.end(), file) != saved.end();
}

std::string TrackFiles::path(const std::string& file) const {
  return in_set(file) ? folder + "/" + set + "/" + file : folder + "/" + file;
}

TrackFiles find_track_files(const std::string& name) {
  TrackFiles files;
  files.folder = "@" + name;
  const std::string home = home_folder();
  std::string text;
  if (home.empty() || !read_whole(home + name + "/" + INDEX_FILE, &text)) return files;
  std::istringstream lines(text);
  std::string set, file;
  // The first line must be a set name and every later non-empty line an edited file's name; one
  // bad line discards the whole index, so the track reads as if it had no set.
  bool good = std::getline(lines, set) && set_number(set) >= 0;
  while (good && std::getline(lines, file)) {
    if (file.empty()) continue;
    good = is_edited_track_file(file);
    files.saved.push_back(file);
  }
  if (!good) {
    voxa_log("Ignoring the saved track index '%s%s/%s'\n", home.c_str(), name.c_str(), INDEX_FILE);
    files.saved.clear();
    return files;
  }
  files.set = set;
  return files;
}

TrackFiles track_folder_files(const std::string& folder) {
  if (folder.size() > 1 && folder[0] == '@') return find_track_files(folder.substr(1));
  TrackFiles files;
  files.folder = folder;
  return files;
}

const TrackSaveSteps& real_track_save_steps() {
  static const TrackSaveSteps real{make_folders, write_file_safely, remove_tree};
  return real;
}

void set_track_save_steps(const TrackSaveSteps& table) { steps = table; }

bool save_track_files(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                      std::string* error) {
  const std::string home = home_folder();
  const std::string copy = home + name + "/";
  const TrackFiles current = find_track_files(name);
  // The new set is numbered one past the current one: "save-7" is followed by "save-8"; with no
  // set, set_number gives -1, raised to 0, so the first set is "save-1".
  const std::string set = SET_PREFIX + std::to_string(std::max(set_number(current.set), 0L) + 1);
  const std::string folder = copy + set + "/";
  // Each failure, up to and including writing the index, removes the half-built set, so the index
  // still names the old, untouched set.
  auto fail = [&](const std::string& what) {
    *error = what;
    steps.remove_folder(folder);
    return false;
  };
  // A set left by a save that failed is written anew.
  if (home.empty() || !steps.make_folder(copy) || !steps.remove_folder(folder) || !steps.make_folder(folder))
    return fail(name);

  // The new set: the files given, and every other file the editor's set
  // held (or, before the first set, the home copy's own files).
  std::vector<std::string> names;
  for (const char* file : EDITED_FILES) {
    const auto given = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == file; });
    std::string bytes;
    if (given != files.end()) {
      bytes = given->second;
    } else {
      // A file the old set did not hold is taken from the home copy's root if it is there, so the
      // new set may hold more files than the old one; a file found in neither place is left out.
      const std::string kept = copy + (current.in_set(file) ? current.set + "/" : "") + file;
      if (!exists(kept)) continue;
      if (!read_whole(kept, &bytes)) return fail(file);
    }
    if (!steps.write_file(folder + file, bytes)) return fail(file);
    names.push_back(file);
  }
  std::string index = set + "\n";
  for (const std::string& file : names) index += file + "\n";
  // The switch: the index names the new set from here on.
  if (!steps.write_file(copy + INDEX_FILE, index)) return fail(INDEX_FILE);
  // The old set goes; a failure only leaves it behind, unread.
  if (!current.set.empty() && !steps.remove_folder(copy + current.set))
    voxa_log("Can't remove the old saved set '%s%s'\n", copy.c_str(), current.set.c_str());
  return true;
}
