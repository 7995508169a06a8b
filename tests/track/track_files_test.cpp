/*
 * Checks the saved sets kept in a track's home copy. Each save writes a new numbered set folder
 * holding the files saved plus those the copy already had, and the previous set goes.
 * find_track_files reads the copy's "saved" index and resolves each file name to the set or, for a
 * file not in it, to the track folder, as an "@"-prefixed path. A malformed index is ignored as a
 * whole.
 */
#include "track/track_files.h"

#include <filesystem>
#include <string>
#include <vector>

#include "testkit.h"

namespace {

namespace fs = std::filesystem;

struct TrackFilesTest : ::testing::Test {
  testkit::DataFolders folders;
  // The home copy of track t; set folders such as save-1 go inside it.
  std::string copy() const { return folders.home + "t/"; }
  bool save(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string failed;
    return save_track_files("t", files, &failed);
  }
  // Dropping the leading "@" and prefixing the home folder gives the file on disk:
  // "@t/save-1/statues" becomes home + "t/save-1/statues".
  std::string saved(const std::string& file) { return testkit::read_file(folders.home + find_track_files("t").path(file).substr(1)); }
};

TEST_F(TrackFilesTest, WithoutASavedSetEveryFileComesFromTheTrackFolder) {
  const TrackFiles files = find_track_files("t");
  EXPECT_EQ(files.set, "");
  EXPECT_EQ(files.path("timing_gates"), "@t/timing_gates");
  EXPECT_EQ(files.path("lighting"), "@t/lighting");
}

TEST_F(TrackFilesTest, SavesMakeSetsThatCarryTheHomeCopysFiles) {
  // A file the home copy held before any set, and one it never held.
  testkit::write_file(copy() + "statues", "old statues\n");
  // The first set is save-1; saved lists the files this save wrote first, then those carried over
  // from the copy.
  ASSERT_TRUE(save({{"timing_gates", "gates 1\n"}}));
  TrackFiles files = find_track_files("t");
  EXPECT_EQ(files.set, "save-1");
  EXPECT_EQ(files.saved, (std::vector<std::string>{"timing_gates", "statues"}));
  EXPECT_EQ(files.path("timing_gates"), "@t/save-1/timing_gates");
  EXPECT_EQ(files.path("billboards"), "@t/billboards");  // from the game data
  EXPECT_EQ(saved("statues"), "old statues\n");

  // The second save carries timing_gates forward from save-1, replaces statues and adds
  // billboards.
  ASSERT_TRUE(save({{"statues", "new statues\n"}, {"billboards", "boards\n"}}));
  files = find_track_files("t");
  EXPECT_EQ(files.set, "save-2");
  EXPECT_EQ(saved("timing_gates"), "gates 1\n");
  EXPECT_EQ(saved("statues"), "new statues\n");
  EXPECT_EQ(saved("billboards"), "boards\n");
  EXPECT_FALSE(fs::exists(copy() + "save-1"));  // the old set is gone
}

TEST_F(TrackFilesTest, ASetLeftByAFailedSaveIsWrittenAnew) {
  ASSERT_TRUE(save({{"timing_gates", "gates 1\n"}}));
  // A save-2 folder left with a file no save wrote, as a failed save would leave it.
  testkit::write_file(copy() + "save-2/tilemap", "half a tile map");
  // The next set is still save-2, and its folder is written from scratch rather than added to.
  ASSERT_TRUE(save({{"timing_gates", "gates 2\n"}}));
  EXPECT_EQ(find_track_files("t").saved, std::vector<std::string>{"timing_gates"});
  EXPECT_FALSE(fs::exists(copy() + "save-2/tilemap"));
  EXPECT_EQ(saved("timing_gates"), "gates 2\n");
}

TEST_F(TrackFilesTest, AnIndexTheSaveDidNotWriteIsIgnored) {
  // Each index is wrong in one way: empty, no number or a non-number after save-, a wrong prefix,
  // a path climbing out, a name not taken, or a name with a folder part.
  const char* const indexes[] = {"", "save-\n", "save-x\ntimilemap\n", "saves-1\ntilemap\n", "save-1\n../config\n",
                                 "save-1\nlines_expert\n", "save-1\ntilemap\nterrain.hf/x\n"};
  for (const char* index : indexes) {
    SCOPED_TRACE(index);
    testkit::write_file(copy() + "saved", index);
    const TrackFiles files = find_track_files("t");
    EXPECT_EQ(files.set, "");
    EXPECT_EQ(files.path("tilemap"), "@t/tilemap");
  }
  // A trailing blank line is allowed, and the index is followed though no save-4 folder was
  // written in this test.
  testkit::write_file(copy() + "saved", "save-4\ntilemap\n\n");
  EXPECT_EQ(find_track_files("t").path("tilemap"), "@t/save-4/tilemap");
}

TEST_F(TrackFilesTest, AHomeFolderThatCannotBeWrittenSavesNothing) {
  // A plain file stands at home + "t", where the copy folder has to be made.
  testkit::write_file(folders.home + "t", "a file where the folder should be");
  std::string failed;
  EXPECT_FALSE(save_track_files("t", {{"timing_gates", "gates\n"}}, &failed));
  // failed names what could not be written, here the track folder t.
  EXPECT_EQ(failed, "t");
  EXPECT_EQ(find_track_files("t").set, "");
}

}  // namespace
