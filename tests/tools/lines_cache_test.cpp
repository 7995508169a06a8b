// The trained-lines cache: what is kept comes back byte for byte under its
// key, nothing else is taken for it, and only the newest entries stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "shipping/lines_cache.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;

// Keeps one entry and then looks it up four ways: only the exact key under the same root returns
// the kept text, and changing either argument of the key gives an empty result.
TEST(LinesCache, KeptLinesComeBackUnderTheirKeyOnly) {
  const std::string root = testkit::scratch_dir("cache") + "lines";
  const std::string key = lines::lines_cache_key(std::string(40, 'a'), "GNU 12.2.0");
  lines::keep_cached_lines(root, key, "ct03 2\n0\n0\n");
  EXPECT_EQ(lines::cached_lines(root, key), "ct03 2\n0\n0\n");
  EXPECT_EQ(lines::cached_lines(root, lines::lines_cache_key(std::string(40, 'a'), "GNU 13.1.0")), "");
  EXPECT_EQ(lines::cached_lines(root, lines::lines_cache_key(std::string(40, 'b'), "GNU 12.2.0")), "");
  // An empty root reads as no cache at all, so the lookup returns the empty string.
  EXPECT_EQ(lines::cached_lines("", key), "");
  std::vector<std::string> left;
  // Every entry in the root is listed, so any temporary file left next to the kept one would make
  // the comparison fail.
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{key}) << "nothing half-written is left beside it";
}

// Three bad keys (a path climbing out of the root, an empty key, and 40 'G' characters) and one
// empty text must each be refused without writing anything.
TEST(LinesCache, OnlyKeysAndWholeFilesAreKept) {
  const std::string root = testkit::scratch_dir("cache");
  for (const std::string& key : {std::string("../outside"), std::string(), std::string(40, 'G')})
    lines::keep_cached_lines(root, key, "ct03 0\n");
  lines::keep_cached_lines(root, std::string(40, 'c'), "");
  // One emptiness check covers all four refused writes at once.
  EXPECT_TRUE(fs::is_empty(root));
  EXPECT_FALSE(fs::exists(root + "../outside"));
  EXPECT_EQ(lines::cached_lines(root, "../outside"), "");
}

TEST(LinesCache, OnlyTheNewestEntriesStay) {
  const std::string root = testkit::scratch_dir("cache");
  const auto now = fs::file_time_type::clock::now();
  std::vector<std::string> keys;
  for (int k = 0; k < 70; ++k) {
    // Each key is built from k's decimal text with an empty second argument.
    keys.push_back(lines::lines_cache_key(std::to_string(k), ""));
    testkit::write_file(root + keys.back(), "ct03 0\n");
    // Entry k is dated 100 - k hours ago: entry 0 is the oldest at 100 hours and entry 69 the
    // newest at 31 hours.
    fs::last_write_time(root + keys.back(), now - std::chrono::hours(100 - k));
  }
  const std::string newest = lines::lines_cache_key("newest", "");
  lines::keep_cached_lines(root, newest, "ct03 1\n");
  size_t left = 0;
  // Only regular files are counted, so a subdirectory in the root does not change the count.
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) left += entry.is_regular_file();
  // There are 71 entries after the keep and 60 stay, so the 11 oldest (keys 0 to 10) go and the
  // new entry stays.
  EXPECT_EQ(left, 60u);
  EXPECT_EQ(lines::cached_lines(root, newest), "ct03 1\n");
  EXPECT_FALSE(fs::exists(root + keys[10])) << "the oldest went";
  EXPECT_TRUE(fs::exists(root + keys[11]));
}

TEST(LinesCache, TheRootComesFromTheEnvironment) {
  // getenv's result may be overwritten by the setenv below, so it is copied into kept first.
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const std::string kept = xdg ? xdg : "";
  setenv("BL_LINES_CACHE", "/somewhere/lines", 1);
  EXPECT_EQ(lines::lines_cache_root(), "/somewhere/lines");
  // With BL_LINES_CACHE unset, the root falls back to XDG_CACHE_HOME followed by
  // "/bermline/lines".
  unsetenv("BL_LINES_CACHE");
  setenv("XDG_CACHE_HOME", "/xdg", 1);
  EXPECT_EQ(lines::lines_cache_root(), "/xdg/bermline/lines");
  // Puts the XDG_CACHE_HOME seen at the start back, or removes it, so later tests see the
  // environment unchanged.
  if (xdg)
    setenv("XDG_CACHE_HOME", kept.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}

}  // namespace
