// The trained-lines cache: what is kept comes back byte for byte, an
// incomplete entry is never used, and only the newest entries stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "lines/lines_cache.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> TRACKS = {"mesa", "quarry"};
const char* const SKILLS[] = {"lines_novice", "lines_amateur", "lines_expert"};

// A data folder whose tracks hold lines naming their track and skill.
std::string data_with_lines(const std::string& label) {
  const std::string root = testkit::scratch_dir(label);
  for (const std::string& track : TRACKS)
    for (const char* skill : SKILLS) {
      fs::create_directories(root + track);
      testkit::write_file(root + track + "/" + skill, "ct03 lines of " + track + " " + skill + "\n");
    }
  return root;
}

TEST(LinesCache, KeptLinesComeBackIntoAnotherDataFolder) {
  const std::string trained = data_with_lines("trained");
  const std::string folder = testkit::scratch_dir("cache") + "0123abcd";
  lines::store_cached_lines(folder, trained, TRACKS);
  const std::string fresh = testkit::scratch_dir("fresh");
  ASSERT_TRUE(lines::restore_cached_lines(folder, fresh, TRACKS));
  for (const std::string& track : TRACKS)
    for (const char* skill : SKILLS)
      EXPECT_EQ(testkit::read_file(fresh + track + "/" + skill), testkit::read_file(trained + track + "/" + skill));
  // Nothing half-written is left beside the entry.
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder).parent_path()))
    EXPECT_EQ(entry.path().filename(), "0123abcd");
}

TEST(LinesCache, AnIncompleteEntryIsNotUsed) {
  const std::string trained = data_with_lines("trained");
  const std::string folder = testkit::scratch_dir("cache") + "entry";
  lines::store_cached_lines(folder, trained, TRACKS);
  fs::remove(folder + "/quarry/lines_expert");
  const std::string fresh = testkit::scratch_dir("fresh");
  EXPECT_FALSE(lines::restore_cached_lines(folder, fresh, TRACKS));
  EXPECT_FALSE(testkit::file_exists(fresh + "mesa/lines_novice")) << "nothing is taken from a broken entry";
  // A track the entry never had, and no entry at all.
  EXPECT_FALSE(lines::restore_cached_lines(folder, fresh, {"mesa", "unknown"}));
  EXPECT_FALSE(lines::restore_cached_lines("", fresh, TRACKS));
  // Training that left a lines file missing keeps nothing.
  fs::remove(trained + "mesa/lines_amateur");
  const std::string second = testkit::scratch_dir("cache") + "second";
  lines::store_cached_lines(second, trained, TRACKS);
  EXPECT_FALSE(fs::exists(second));
}

TEST(LinesCache, OnlyTheNewestEntriesStay) {
  const std::string trained = data_with_lines("trained");
  const std::string root = testkit::scratch_dir("cache");
  const auto now = fs::file_time_type::clock::now();
  for (int k = 0; k < 6; ++k) {
    fs::create_directories(root + "old" + std::to_string(k));
    fs::last_write_time(root + "old" + std::to_string(k), now - std::chrono::hours(10 - k));
  }
  lines::store_cached_lines(root + "newest", trained, TRACKS);
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"newest", "old3", "old4", "old5"}));
}

TEST(LinesCache, TheEntryIsNamedByTheProgram) {
  const std::string root = testkit::scratch_dir("cache");
  setenv("BL_LINES_CACHE", root.c_str(), 1);
  const std::string folder = lines::cache_folder_for_this_program();
  unsetenv("BL_LINES_CACHE");
  ASSERT_EQ(folder.size(), root.size() + 1 + 40);
  EXPECT_EQ(folder.substr(0, root.size()), root);
  EXPECT_EQ(folder.find_first_not_of("0123456789abcdef", root.size() + 1), std::string::npos);
}

}  // namespace
