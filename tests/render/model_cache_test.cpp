/*
 * Tests the model cache. load_model reads a model file by its data name once and returns the same
 * pointer on later requests. It matches names regardless of case but logs a warning when the case
 * differs, and it chains any readable _lodN distance versions behind the model in digit order. A
 * failed read leaves no entry. purge_models drops models stamped with a generation earlier than
 * the current texture generation, except those of generation 0. The fixture resets the cache, the
 * global generation and the debug level, and compares log lines with their time prefixes cut off.
 * A last test reads every model the game data ships.
 */
#include "render/model_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_settings.h"
#include "data/data_dirs.h"
#include "data/texture_cache.h"
#include "platform/base/log.h"
#include "testkit.h"

namespace {

// A one-mesh model whose shininess tells the files apart.
std::string model_text(int shininess, int triangles = 1) {
  // A header line, then one mesh line led by the shininess, giving three vertices and the
  // requested number of triangles, each over vertices 0, 1 and 2.
  std::string text = "JM1\n" + std::to_string(shininess) + " 0 1 1 1 3 " + std::to_string(triangles) + "\n";
  // Vertices at (0,0,0), (1,0,0) and (0,1,0), each with normal (0,0,1).
  text += "0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n";
  for (int i = 0; i < triangles; ++i) text += "0 1 2\n";
  return text;
}

// Two meshes, and only the second has the material led by -1, so the model's reflective flag must
// look past the first mesh.
const char REFLECTIVE_SECOND[] =
    "JM1\n"
    "8 0 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n"
    "-1 0.5 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n";

std::vector<int> lod_indices(const Model* model) {
  std::vector<int> indices;
  // The model itself comes first with lod_index 0, followed by each distance version along
  // next_lod.
  for (const Model* m = model; m; m = m->next_lod.get()) indices.push_back(m->lod_index);
  return indices;
}

class ModelCache : public ::testing::Test {
 protected:
  testkit::DataFolders folders;
  std::string log_path;

  // Each test starts with an empty cache, generation 0 and debug level 0, because loading stamps
  // models with the generation and purging compares against it.
  void SetUp() override {
    clear_model_cache();
    texture_memory.generation = 0;
    run_settings.debug_level = 0;
    unsetenv("VOXA_LOGFILE");
    voxa_log_reset();
    log_path = testkit::scratch_dir("log") + "lastlog.txt";
    voxa_log("VOXA_LOGFILE=%s", log_path.c_str());
  }
  void TearDown() override {
    clear_model_cache();
    texture_memory.generation = 0;
    run_settings.debug_level = 0;
    voxa_log_reset();
  }
  void data(const std::string& name, const std::string& text) { testkit::write_file(folders.data + name, text); }
  // What was logged, without the time prefixes.
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(testkit::read_file(log_path));
    for (std::string line; std::getline(in, line);) {
      // Everything up to the first "] " is the time prefix. A line without one is kept whole.
      size_t end = line.find("] ");
      lines.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return lines;
  }
  // Only an exact match of a whole line counts, after the prefix is cut.
  bool logged(const std::string& line) const {
    for (const std::string& l : log_lines())
      if (l == line) return true;
    return false;
  }
};

}  // namespace

// A case-mismatched request returns the cached model and logs a warning naming the requested
// spelling. No second entry is made.
TEST_F(ModelCache, ExactAndCaseMismatchHitsShareTheModel) {
  data("Crate.jm", model_text(8));
  Model* crate = load_model("@Crate.jm");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->name, "@Crate.jm");
  EXPECT_EQ(crate->meshes.size(), 1u);
  EXPECT_EQ(crate->lod_index, 0);
  EXPECT_EQ(load_model("@Crate.jm"), crate);
  EXPECT_FALSE(logged("Warning: case mismatch on '@Crate.jm'"));
  EXPECT_EQ(load_model("@crate.JM"), crate);
  EXPECT_TRUE(logged("Warning: case mismatch on '@crate.JM'"));
  EXPECT_EQ(cached_models().size(), 1u);
  // A different name is a different model, even with the same bytes.
  data("crate2.jm", model_text(8));
  Model* other = load_model("@crate2.jm");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, crate);
}

// A null name, a missing file and an unreadable header each return null and leave the cache empty.
TEST_F(ModelCache, AFileThatFailsIsNotCached) {
  EXPECT_EQ(load_model("@missing.jm"), nullptr);
  EXPECT_EQ(load_model(nullptr), nullptr);
  data("broken.jm", "JM3\n");
  EXPECT_EQ(load_model("@broken.jm"), nullptr);
  EXPECT_TRUE(cached_models().empty());
  // Mended on disk, the next request reads it.
  data("broken.jm", model_text(8));
  Model* mended = load_model("@broken.jm");
  ASSERT_NE(mended, nullptr);
  // Shininess 8 shows that the rewritten file was read, not a cached failure.
  EXPECT_EQ(mended->meshes[0].shininess, 8.0f);
}

// In this headless run, every mesh's display_list stays 0.
TEST_F(ModelCache, ReflectiveFlagAndNoDisplayListsHeadless) {
  data("plain.jm", model_text(8));
  data("chrome.jm", REFLECTIVE_SECOND);
  Model* plain = load_model("@plain.jm");
  Model* chrome = load_model("@chrome.jm");
  ASSERT_TRUE(plain && chrome);
  EXPECT_FALSE(plain->reflective);
  EXPECT_TRUE(chrome->reflective);
  for (const Mesh& mesh : chrome->meshes) EXPECT_EQ(mesh.display_list, 0u);
}

TEST_F(ModelCache, DistanceVersionsChainInDigitOrder) {
  data("frame.jm", model_text(8));
  data("frame_lod7.jm", model_text(7));
  data("frame_lod5.jm", model_text(5));
  data("frame_lod6.jm", "JM1\n");  // does not read: left out
  Model* frame = load_model("@frame.jm");
  ASSERT_NE(frame, nullptr);
  // Digits 5 and 7 are chained in ascending order. The unreadable _lod6 is skipped without
  // breaking the chain.
  EXPECT_EQ(lod_indices(frame), (std::vector<int>{0, 5, 7}));
  EXPECT_EQ(frame->next_lod->meshes[0].shininess, 5.0f);
  EXPECT_EQ(frame->next_lod->name, "@frame_lod5.jm");
  EXPECT_EQ(frame->next_lod->next_lod->meshes[0].shininess, 7.0f);

  // A set with only the file for digit 2.
  data("gate.jm", model_text(8));
  data("gate_lod2.jm", model_text(2));
  Model* gate = load_model("@gate.jm");
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(lod_indices(gate), (std::vector<int>{0, 2}));
  EXPECT_EQ(cached_models().size(), 2u);  // distance versions are not cache entries
}

// Trace: kept is stamped 0, old and refreshed 1, and current 2. The uppercase hit restamps
// refreshed to 2. That leaves only old older than generation 2 and not 0, so only old is dropped
// and logged at debug level 1.
TEST_F(ModelCache, PurgeDropsModelsOfEarlierGenerations) {
  run_settings.debug_level = 1;
  // old_lod3.jm exists from the start, so every load of old chains a version 3.
  for (const char* name : {"kept.jm", "old.jm", "current.jm", "refreshed.jm", "old_lod3.jm"}) data(name, model_text(8));
  ASSERT_NE(load_model("@kept.jm"), nullptr);  // generation 0: kept for good
  texture_memory.generation = 1;
  ASSERT_NE(load_model("@old.jm"), nullptr);
  ASSERT_NE(load_model("@refreshed.jm"), nullptr);
  texture_memory.generation = 2;
  ASSERT_NE(load_model("@current.jm"), nullptr);
  Model* refreshed = load_model("@REFRESHED.jm");  // a hit stamps the model again
  ASSERT_NE(refreshed, nullptr);
  EXPECT_EQ(refreshed->generation, 2);

  purge_models();
  std::set<std::string> names;
  for (const auto& model : cached_models()) names.insert(model->name);
  EXPECT_EQ(names, (std::set<std::string>{"@kept.jm", "@current.jm", "@refreshed.jm"}));
  EXPECT_TRUE(logged("deleting model @old.jm"));
  EXPECT_FALSE(logged("deleting model @kept.jm"));

  // Gone for real: the next request reads the file as it is now.
  data("old.jm", model_text(16));
  // The reload gets the current generation 2, the new shininess 16 and its _lod3 version again.
  Model* again = load_model("@old.jm");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->meshes[0].shininess, 16.0f);
  EXPECT_EQ(again->generation, 2);
  EXPECT_EQ(lod_indices(again), (std::vector<int>{0, 3}));
}

// The same purge at debug level 0 drops the model but logs no line.
TEST_F(ModelCache, PurgeIsQuietWithoutDebugLogging) {
  data("old.jm", model_text(8));
  texture_memory.generation = 1;
  ASSERT_NE(load_model("@old.jm"), nullptr);
  texture_memory.generation = 2;
  purge_models();
  EXPECT_TRUE(cached_models().empty());
  EXPECT_FALSE(logged("deleting model @old.jm"));
}

// Every model the data kit ships reads cleanly through the game's reader,
// and the cache chains exactly the distance versions that are there.
TEST(ShippedModels, EveryModelReadsWithItsDistanceVersions) {
  // A scratch user home and the game folder as data home. reset_data_layer runs after both
  // variables are set, so the listing below comes from them.
  std::string home = testkit::scratch_dir("home");
  setenv("BL_USER_HOME", home.c_str(), 1);
  setenv("BL_HOME", testkit::game_dir().c_str(), 1);
  reset_data_layer();
  clear_model_cache();
  std::set<std::string> files;
  for (const std::string& name : list_data_files())
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".jm") == 0) files.insert(name);
  ASSERT_FALSE(files.empty()) << "no models in " << testkit::game_dir();
  int skinned = 0;
  for (const std::string& name : files) {
    std::vector<Mesh> meshes;
    std::string problem;
    // Every file, distance versions included, must read with an empty problem string.
    EXPECT_TRUE(read_model_path(("@" + name).c_str(), &meshes, &problem)) << name;
    EXPECT_EQ(problem, "") << name;
    // Distance versions are checked only as links in their base model's chain.
    if (name.find("_lod") != std::string::npos) continue;
    Model* model = load_model(("@" + name).c_str());
    ASSERT_NE(model, nullptr) << name;
    std::vector<int> expected = {0};
    // The expected chain is 0, then each digit 0..9 whose model_lod_path is among the listed
    // files, in ascending order.
    for (int digit = 0; digit <= 9; ++digit)
      if (files.count(model_lod_path(name, digit))) expected.push_back(digit);
    EXPECT_EQ(lod_indices(model), expected) << name;
    // Only the first mesh is checked for bones. Every skinned model must have 9, and at least one
    // must exist.
    if (model->meshes[0].bone_count > 0) {
      ++skinned;
      EXPECT_EQ(model->meshes[0].bone_count, 9) << name;  // the rider's rig
    }
  }
  EXPECT_GT(skinned, 0);
  clear_model_cache();
  reset_data_layer();
}
