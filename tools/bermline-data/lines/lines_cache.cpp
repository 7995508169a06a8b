/*
 * Keeps trained lines files in a cache folder named by the RIPEMD-160 digest of the running
 * executable's bytes, so a changed trainer binary gets a folder of its own. Restoring reads every
 * track's files for all three skills before writing any into the data folder, and fails if one is
 * missing or empty. Storing copies them into a folder suffixed ".part" plus the process id,
 * renames that into place, and then prunes the cache root by folder write time. Restoring touches
 * the folder's write time, so pruning treats a folder just used as new.
 */
#include "lines/lines_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/ripemd160.h"
#include "data_kit.h"
#include "race/race_hooks.h"

namespace lines {

namespace {

namespace fs = std::filesystem;

// Restore and store both expect this many lines files per track, for skill indices 0 to 2.
constexpr int SKILLS = 3;
constexpr size_t KEPT_FOLDERS = 4;  // other programs' lines kept beside this one's

bool read_whole(const fs::path& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file still returns true with empty bytes, so callers check for that themselves.
  return !in.bad();
}

std::string cache_root() {
  // An explicit BL_LINES_CACHE wins; variables set to empty count as unset, and with none of them
  // there is no cache.
  if (const char* set = std::getenv("BL_LINES_CACHE"); set && *set) return set;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/bermline/lines";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/bermline/lines";
  return "";
}

// Drops all but the newest folders of the cache root.
void prune(const fs::path& root) {
  std::error_code error;
  std::vector<fs::directory_entry> folders;
  // Folders still being written carry ".part" in their name and are skipped, so a store in
  // progress is neither counted nor removed.
  for (const fs::directory_entry& entry : fs::directory_iterator(root, error))
    if (entry.is_directory(error) && entry.path().filename().string().find(".part") == std::string::npos)
      folders.push_back(entry);
  if (folders.size() <= KEPT_FOLDERS) return;
  // Newest first: with five finished folders, the one with the oldest write time lands at index 4,
  // is removed, and four remain.
  std::sort(folders.begin(), folders.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    std::error_code ignored;
    return a.last_write_time(ignored) > b.last_write_time(ignored);
  });
  for (size_t k = KEPT_FOLDERS; k < folders.size(); ++k) fs::remove_all(folders[k].path(), error);
}

}  // namespace

std::string cache_folder_for_this_program() {
  const std::string root = cache_root();
  std::string program;
  // On Linux /proc/self/exe is the running executable, so its bytes are the digest input and any
  // rebuild that changes the binary names a new folder.
  if (root.empty() || !read_whole("/proc/self/exe", &program) || program.empty()) return "";
  return root + "/" + Ripemd160::hex(Ripemd160::of(program.data(), program.size()));
}

bool restore_cached_lines(const std::string& folder, const std::string& root, const std::vector<std::string>& tracks) {
  if (folder.empty() || tracks.empty()) return false;
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& track : tracks)
    for (int skill = 0; skill < SKILLS; ++skill) {
      const std::string name = track + "/" + lines_file_name(skill);
      std::string bytes;
      // Every file is read before any is written, so an incomplete cache leaves the data folder
      // untouched.
      if (!read_whole(fs::path(folder) / name, &bytes) || bytes.empty()) return false;
      files.emplace_back(name, std::move(bytes));
    }
  for (const auto& [name, bytes] : files)
    if (!write_kit_file(root, name, bytes)) return false;
  std::error_code ignored;
  // Makes this folder the newest for prune, which sorts by write time.
  fs::last_write_time(folder, fs::file_time_type::clock::now(), ignored);  // recently used
  return true;
}

void store_cached_lines(const std::string& folder, const std::string& root, const std::vector<std::string>& tracks) {
  if (folder.empty()) return;
  std::error_code error;
  // The process id keeps stores running at the same time from sharing one partial folder.
  const fs::path aside = folder + ".part" + std::to_string(getpid());
  fs::remove_all(aside, error);
  for (size_t k = 0; k < tracks.size() && !error; ++k) {
    fs::create_directories(aside / tracks[k], error);
    for (int skill = 0; skill < SKILLS && !error; ++skill)
      fs::copy_file(fs::path(root) / tracks[k] / lines_file_name(skill), aside / tracks[k] / lines_file_name(skill), error);
  }
  // A folder already there (another build trained the same lines) stays.
  if (!error) fs::rename(aside, folder, error);
  // Removes the partial copy when a copy or the rename failed; after a successful rename nothing
  // is left under this name.
  fs::remove_all(aside, error);
  prune(fs::path(folder).parent_path());
}

}  // namespace lines
