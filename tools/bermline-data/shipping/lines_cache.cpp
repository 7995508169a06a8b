/*
 * Keeps trained lines files in a per-user cache folder, each stored as one regular file named by a
 * 40-digit lowercase hex key. cached_lines reads an entry and touches its write time, and
 * keep_cached_lines writes an entry and then prunes the folder. Both rely on that write time being
 * the measure of recent use. Only names that pass is_key count as entries, so other files in the
 * folder are never read, counted or removed.
 */
#include "shipping/lines_cache.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "data/safe_write.h"
#include "platform/base/paths.h"
#include "shipping/file_bytes.h"

namespace lines {

namespace {

namespace fs = std::filesystem;

constexpr size_t KEPT_ENTRIES = 60;  // a few trainings' worth of every track and skill

// Exactly 40 lowercase hex digits, so a key can hold no slash or dot and can never name a path
// outside the cache folder.
bool is_key(const std::string& key) {
  return key.size() == 40 && key.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Drops all but the newest entries (temporary files of writes in flight
// are not entries).
void prune(const fs::path& root) {
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(root, error))
    if (entry.is_regular_file(error) && is_key(entry.path().filename().string())) entries.push_back(entry);
  // With KEPT_ENTRIES (60) or fewer entries, nothing is sorted or removed.
  if (entries.size() <= KEPT_ENTRIES) return;
  // Newest first, so from index KEPT_ENTRIES on are the oldest; a time that can't be read comes
  // back as the clock's minimum and sorts last, among the first to go.
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    std::error_code ignored;
    return a.last_write_time(ignored) > b.last_write_time(ignored);
  });
  for (size_t k = KEPT_ENTRIES; k < entries.size(); ++k) fs::remove(entries[k].path(), error);
}

}  // namespace

std::string lines_cache_root() {
  if (const char* set = std::getenv("BL_LINES_CACHE"); set && *set) return set;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/bermline/lines";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/bermline/lines";
  return "";
}

std::string lines_cache_key(const std::string& inputs, const std::string& toolchain) {
  // The newline keeps the two parts apart in the digested text.
  return hex_digest(inputs + "\n" + toolchain);
}

std::string cached_lines(const std::string& root, const std::string& key) {
  if (root.empty() || !is_key(key)) return "";
  std::string bytes;
  if (!read_whole_file(root + "/" + key, &bytes)) return "";
  std::error_code ignored;
  // Prune orders entries by write time, so touching it on every hit keeps entries that are still
  // read.
  fs::last_write_time(root + "/" + key, fs::file_time_type::clock::now(), ignored);  // recently used
  return bytes;
}

void keep_cached_lines(const std::string& root, const std::string& key, const std::string& bytes) {
  if (root.empty() || !is_key(key) || bytes.empty() || !make_folders(root)) return;
  if (write_file_safely(root + "/" + key, bytes)) prune(root);
}

}  // namespace lines
