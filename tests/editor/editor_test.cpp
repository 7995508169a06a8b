#include "editor/editor.h"

#include <cmath>
#include <filesystem>

#include "core/messages.h"
#include "data/data_dirs.h"
#include "testkit.h"
#include "track/terrain.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include "track/track_load.h"
#include "track_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int SHIFT = 3;  // 17 x 17 vertices 2 apart (extent 32), 8 x 8 tiles of 4
constexpr int P = (2 << SHIFT) + 1;

// The kinds of "vale": dirt, grass and every dirt-to-grass transition, so
// painting grass into dirt has a fitting tile for each neighbour.
std::string vale_texturelist() {
  std::string text = "textures/dirt.png\ntextures/grass.png\n";
  for (int mask = 1; mask < 15; ++mask) {
    text += "textures/dirt-grass-";
    for (int bit = 8; bit >= 1; bit >>= 1) text += (mask & bit) ? '1' : '0';
    text += ".png\n";
  }
  return text;
}

const char* const VALE_GATES =
    "startinggate:\n[ 6 0 6 ] 0\n[ 8 0 6 ] 0\n"
    "checkpoints:\n3 [ 10 0 6 ] [ 1 0 0 ]\n3 [ 26 0 16 ] [ 0 0 1 ]\n3 [ 10 0 26 ] [ -1 0 0 ]\n"
    "firstlap:\n0 1 2\nnormallap:\n0 100001 2\n";

// The whole editable state, to compare before and after.
struct Snapshot {
  std::vector<float> heights;
  std::vector<uint8_t> shading, tiles;
  TimingCopy timing;
  bool operator==(const Snapshot& o) const {
    return heights == o.heights && shading == o.shading && tiles == o.tiles && timing == o.timing;
  }
};

Snapshot snapshot() {
  const Track& t = track();
  Snapshot s{t.terrain.heights, t.terrain.shading, t.terrain.tile_map, {}};
  s.timing.start_positions = t.timing.start_positions;
  s.timing.gates = t.timing.gates;
  s.timing.lap_sequence = t.timing.lap_sequence;
  s.timing.first_lap_count = t.timing.first_lap_count;
  s.timing.normal_lap_count = t.timing.normal_lap_count;
  return s;
}

float height(int i, int j) { return track().terrain.heights[static_cast<size_t>(i + P * j)]; }

struct Editor : ::testing::Test {
  testkit::DataFolders folders;
  std::string shipped;
  void SetUp() override {
    shipped = folders.data + "vale/";
    testkit::write_file(shipped + "terrain.hf",
                        fixture::inline_heights(SHIFT, 2.0f, 0.0f, 10.0f, std::vector<uint16_t>(P * P, 13107)));  // all at 2
    testkit::write_file(shipped + "shading.ppm", fixture::flat_ppm(P, 200, 100, 50));
    testkit::write_file(shipped + "texturelist", vale_texturelist());
    testkit::write_file(shipped + "tilemap", std::string(64, '\0'));
    testkit::write_file(shipped + "timing_gates", VALE_GATES);
    for (const char* name : {"startgate.ppm", "textures/dirt.png", "textures/grass.png"})
      testkit::write_file(folders.data + name, fixture::tiny_png());
    testkit::write_file(folders.data + "startgate.jm", "starting gate model\n");
    ASSERT_EQ(LoadTrack("vale"), 1) << (message_line(0) ? message_line(0) : "");
    editor_reset();
    editor().brush = Brush{};
  }
  void TearDown() override {
    UnloadTrack();
    editor_reset();
  }
  void stroke(int tool, float x, float z, int dabs = 10) {
    begin_stroke();
    for (int k = 0; k < dabs; ++k) brush_dab(tool, x, z, 1.0f / 128.0f);
    end_stroke();
  }
};

TEST_F(Editor, HeightToolsChangeOnlyTheGroundUnderTheBrush) {
  struct Case {
    int tool;
    float centre_change_sign;  // +1 up, -1 down, 0 none
  };
  // A spike at vertex (8, 8) gives smoothing and flattening something to do.
  const Case cases[] = {{TOOL_RAISE, +1}, {TOOL_LOWER, -1}, {TOOL_SMOOTH, -1}, {TOOL_FLATTEN, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(editor_tool_name(c.tool));
    track().terrain.heights[static_cast<size_t>(8 + P * 8)] = 6.0f;
    editor().brush = Brush{5.0f, 6.0f};
    editor().flatten_height = 2.0f;
    Snapshot before = snapshot();
    stroke(c.tool, 16.0f, 16.0f);
    float change = height(8, 8) - before.heights[static_cast<size_t>(8 + P * 8)];
    EXPECT_GT(change * c.centre_change_sign, 0.01f);
    // Vertices at or beyond the radius (5) keep their heights.
    for (int j = 0; j < P; ++j)
      for (int i = 0; i < P; ++i) {
        float d = std::hypot(static_cast<float>(i) * 2 - 16, static_cast<float>(j) * 2 - 16);
        if (d >= 5.0f) {
          EXPECT_EQ(height(i, j), before.heights[static_cast<size_t>(i + P * j)]) << i << "," << j;
        }
      }
    // The light follows the new slope: the shading near the change moved.
    EXPECT_NE(track().terrain.shading, before.shading);
    EXPECT_TRUE(editor_undo());
    EXPECT_TRUE(snapshot() == before);
  }
  // Raising and lowering scale with strength and time: twice as long, twice as high.
  track().terrain.heights[static_cast<size_t>(8 + P * 8)] = 2.0f;
  editor().brush = Brush{5.0f, 6.0f};
  stroke(TOOL_RAISE, 16.0f, 16.0f, 64);
  float half_second = height(8, 8) - 2.0f;
  stroke(TOOL_RAISE, 16.0f, 16.0f, 64);
  EXPECT_NEAR(half_second, 3.0f, 1e-3f);
  EXPECT_NEAR(height(8, 8) - 2.0f, 6.0f, 1e-3f);
}

TEST_F(Editor, SmudgeDragsTheGroundAndFlowKeepsItsVolume) {
  // A step: 2 below x = 16, 6 from there on.
  Terrain& t = track().terrain;
  for (int j = 0; j < P; ++j)
    for (int i = 8; i < P; ++i) t.heights[static_cast<size_t>(i + P * j)] = 6.0f;
  editor().brush = Brush{6.0f, 6.0f};
  // Dragging from the high side towards the low side carries high ground along.
  begin_stroke();
  for (float x = 20.0f; x >= 12.0f; x -= 1.0f) brush_dab(TOOL_SMUDGE, x, 16.0f, 1.0f / 128);
  end_stroke();
  EXPECT_GT(height(6, 8), 4.0f);   // x = 12 was low ground
  EXPECT_EQ(height(6, 2), 2.0f);   // beyond the brush
  EXPECT_EQ(height(10, 8), 6.0f);  // high ground stays high
  ASSERT_TRUE(editor_undo());

  // Flow eases the step without making or losing material.
  double before = 0, after = 0;
  for (float h : t.heights) before += h;
  begin_stroke();
  for (int k = 0; k < 20; ++k) brush_dab(TOOL_FLOW, 16.0f, 16.0f, 1.0f / 16);
  end_stroke();
  for (float h : t.heights) after += h;
  EXPECT_NEAR(after, before, 1e-3);
  EXPECT_LT(height(8, 8), 6.0f);  // the edge came down
  EXPECT_GT(height(7, 8), 2.0f);  // and the foot filled
  EXPECT_LE(height(7, 8), height(8, 8));
}

TEST_F(Editor, RampRunsStraightBetweenItsEnds) {
  editor().brush = Brush{4.0f, 6.0f};
  begin_stroke();
  make_ramp(8.0f, 16.0f, 2.0f, 24.0f, 16.0f, 10.0f);
  end_stroke();
  // On the line the ground rises evenly from 2 to 10.
  for (int i = 4; i <= 12; ++i) EXPECT_NEAR(height(i, 8), 2.0f + (static_cast<float>(i) * 2 - 8) / 16 * 8, 1e-4f) << i;
  // Within half the radius of the line it is the ramp's height too; beyond
  // the radius and beyond the ends it is untouched.
  EXPECT_NEAR(height(10, 7), 8.0f, 1e-4f);
  EXPECT_EQ(height(10, 5), 2.0f);
  EXPECT_EQ(height(2, 8), 2.0f);
  EXPECT_EQ(height(14, 8), 2.0f);
  ASSERT_EQ(editor().undo_steps.size(), 1u);
}

TEST_F(Editor, PaintLaysTheKindAndFitsTransitionsAround) {
  Terrain& t = track().terrain;
  ASSERT_EQ(t.tile_count, 16);
  editor().brush = Brush{1.0f, 6.0f};
  editor().paint_kind = 1;
  begin_stroke();
  brush_dab(TOOL_PAINT, 4 * 4 + 2, 4 * 4 + 2, 1.0f / 128);  // the centre of tile (4, 4)
  end_stroke();
  auto kind_at = [&](int tx, int tz) { return static_cast<int>(t.tile_map[static_cast<size_t>(tx + 8 * tz)]); };
  auto kind_named = [&](const char* mask) {
    for (int k = 0; k < t.tile_count; ++k)
      if (t.tile_texture_name[k].find(std::string("-grass-") + mask) != std::string::npos) return k;
    return -1;
  };
  EXPECT_EQ(kind_at(4, 4), 1);
  // Each neighbour shows grass on the corners it shares with the tile.
  EXPECT_EQ(kind_at(5, 4), kind_named("1010"));  // its low-x corners
  EXPECT_EQ(kind_at(3, 4), kind_named("0101"));
  EXPECT_EQ(kind_at(4, 3), kind_named("0011"));
  EXPECT_EQ(kind_at(3, 3), kind_named("0001"));
  EXPECT_EQ(kind_at(5, 5), kind_named("1000"));
  EXPECT_EQ(kind_at(6, 4), 0);
  EXPECT_TRUE(editor().ground_changed);
  EXPECT_TRUE(editor_undo());
  for (uint8_t k : t.tile_map) EXPECT_EQ(k, 0);
}

TEST_F(Editor, GateEditsKeepTheLapsWhole) {
  TrackTiming& timing = track().timing;
  // A new gate goes into both laps after the gate nearest to it (gate 1).
  ASSERT_TRUE(add_gate(26.0f, 22.0f));
  EXPECT_EQ(timing.gates.size(), 4u);
  EXPECT_EQ(timing.lap_sequence, (std::vector<int32_t>{0, 1, 3, 2, 0, 100001, 3, 2}));
  EXPECT_EQ(timing.first_lap_count, 4);
  EXPECT_EQ(timing.normal_lap_real_count, 3);
  EXPECT_NEAR(timing.gates[3].centre[1], 2.0f, 1e-4f);  // on the ground
  // Deleting gate 1 renumbers the later gates and keeps the flags.
  ASSERT_TRUE(delete_gate(1));
  EXPECT_EQ(timing.lap_sequence, (std::vector<int32_t>{0, 2, 1, 0, 2, 1}));
  ASSERT_TRUE(move_gate(0, 12.0f, 8.0f));
  EXPECT_EQ(timing.gates[0].centre[0], 12.0f);
  ASSERT_TRUE(turn_gate(0, static_cast<float>(M_PI) / 2));
  EXPECT_NEAR(timing.gates[0].direction[0], 0.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(timing.gates[0].direction[2]), 1.0f, 1e-6f);
  EXPECT_EQ(editor().undo_steps.size(), 4u);
  EXPECT_TRUE(check_track().empty());
}

TEST_F(Editor, EditsThatWouldMakeTheTrackUnloadableAreRefused) {
  struct Case {
    const char* what;
    bool (*edit)();
    const char* message_part;
  };
  const Case cases[] = {
      {"start off the field", [] { return move_start(0, -5.0f, 6.0f); }, "outside the field"},
      {"new start off the field", [] { return add_start(40.0f, 6.0f); }, "outside the field"},
      {"gate off the field", [] { return move_gate(1, 16.0f, 33.0f); }, "outside the field"},
      {"last real gate of the normal lap", [] {
         // Normal lap 0 100001 2: without 0 and 2 only the flagged entry is left.
         return delete_gate(2) && delete_gate(0);
       }, "no gate to race through"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Snapshot before = snapshot();
    size_t steps = editor().undo_steps.size();
    EXPECT_FALSE(c.edit());
    EXPECT_NE(editor().last_message.find(c.message_part), std::string::npos) << editor().last_message;
    EXPECT_TRUE(check_track().empty()) << check_track();
    while (editor().undo_steps.size() > steps) editor_undo();
    EXPECT_TRUE(snapshot() == before);
  }
  // A gate left out of every lap is caught by the check as well.
  track().timing.gates.push_back(track().timing.gates[0]);
  EXPECT_NE(check_track().find("in no lap"), std::string::npos);
}

TEST_F(Editor, SceneryMovesTurnsAndDeletesThroughHistoryAndSave) {
  testkit::write_file(shipped + "billboards", "[ 10 1 10 ] 5 0.5 @textures/grass.png\n");
  testkit::write_file(shipped + "statues", "[ 20 0 20 ] 0 @startgate.jm @startgate.ppm null\n");
  UnloadTrack();
  ASSERT_EQ(LoadTrack("vale"), 1);
  const auto hash_before = track().hash;
  TrackScenery& sc = track().scenery;
  const SceneryPick board = scenery_near(11.0f, 10.0f, 3.0f), statue = scenery_near(20.0f, 21.0f, 3.0f);
  ASSERT_FALSE(board.statue);
  ASSERT_EQ(board.index, sc.first_track_billboard);
  ASSERT_TRUE(statue.statue);
  ASSERT_EQ(statue.index, sc.first_track_statue);
  EXPECT_EQ(scenery_near(30.0f, 2.0f, 3.0f).index, -1);
  const Billboard board_before = sc.billboards[static_cast<size_t>(board.index)];

  // Raising the ground under the billboard lifts it without making it a scenery edit.
  editor().brush = Brush{4.0f, 6.0f};
  stroke(TOOL_RAISE, 10.0f, 10.0f, 64);
  EXPECT_NEAR(sc.billboards[static_cast<size_t>(board.index)].y, height(5, 5) + 1.0f, 1e-4f);
  EXPECT_FALSE(editor().scenery_changed);
  ASSERT_TRUE(editor_undo());
  EXPECT_NEAR(sc.billboards[static_cast<size_t>(board.index)].y, 3.0f, 1e-4f);

  ASSERT_TRUE(move_scenery(board, 12.0f, 14.0f));
  EXPECT_NEAR(sc.billboards[static_cast<size_t>(board.index)].y, 3.0f, 1e-4f);  // ground 2 + lift 1
  EXPECT_FALSE(move_scenery(board, 12.0f, 40.0f));                               // off the field
  // A copy of the billboard, placed and then taken back, leaves no trace in the file.
  const int copy = copy_billboard(board, 6.0f, 8.0f);
  ASSERT_EQ(copy, board.index + 1);
  EXPECT_EQ(sc.billboards[static_cast<size_t>(copy)].texture, board_before.texture);
  EXPECT_NE(billboards_file_text().find("[6.000000 1.000000 8.000000] 5.000000 0.500000"), std::string::npos);
  ASSERT_TRUE(editor_undo());
  EXPECT_EQ(billboards_file_text().find("[6.000000"), std::string::npos);
  EXPECT_EQ(scenery_near(6.0f, 8.0f, 3.0f).index, -1);
  ASSERT_TRUE(editor_redo());
  EXPECT_NE(billboards_file_text().find("[6.000000"), std::string::npos);
  ASSERT_TRUE(editor_undo());
  ASSERT_TRUE(turn_scenery(statue, static_cast<float>(M_PI) / 2));
  EXPECT_FALSE(turn_scenery(board, 1.0f));  // billboards face the camera
  ASSERT_TRUE(delete_scenery(board));
  EXPECT_EQ(billboards_file_text(), "");
  EXPECT_EQ(scenery_near(12.0f, 14.0f, 3.0f).index, -1);
  ASSERT_EQ(editor().undo_steps.size(), 3u);

  for (int k = 0; k < 3; ++k) ASSERT_TRUE(editor_undo());
  const Billboard& restored = sc.billboards[static_cast<size_t>(board.index)];
  EXPECT_EQ(restored.x, board_before.x);
  EXPECT_EQ(restored.z, board_before.z);
  EXPECT_EQ(restored.texture, board_before.texture);
  EXPECT_EQ(sc.statues[static_cast<size_t>(statue.index)].heading, 0.0f);
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(editor_redo());

  ASSERT_TRUE(save_edited_track()) << editor().last_message;
  EXPECT_EQ(testkit::read_file(folders.home + "vale/billboards"), "");
  EXPECT_NE(track().hash, hash_before);  // the statues file is part of the hash
  UnloadTrack();
  ASSERT_EQ(LoadTrack("vale"), 1);
  ASSERT_EQ(track().scenery.statues.size() - static_cast<size_t>(track().scenery.first_track_statue), 1u);
  EXPECT_NEAR(track().scenery.statues.back().heading, M_PI / 2, 1e-5);
  EXPECT_EQ(track().scenery.billboards.size(), static_cast<size_t>(track().scenery.first_track_billboard));
}

TEST_F(Editor, UndoAndRedoWalkManyStepsBackAndForthExactly) {
  std::vector<Snapshot> states{snapshot()};
  editor().brush = Brush{3.0f, 6.0f};
  editor().paint_kind = 1;
  for (int k = 0; k < 60; ++k) {
    float x = 4.0f + static_cast<float>((k * 7) % 24), z = 4.0f + static_cast<float>((k * 11) % 24);
    switch (k % 4) {
      case 0: stroke(TOOL_RAISE, x, z, 3); break;
      case 1: stroke(TOOL_PAINT, x, z, 1); break;
      case 2: ASSERT_TRUE(move_start(0, x, z)); break;
      default: stroke(TOOL_SMOOTH, x, z, 3); break;
    }
    // An edit that changed nothing (smoothing flat ground, painting grass
    // on grass) leaves no step.
    if (!(snapshot() == states.back())) states.push_back(snapshot());
  }
  const int steps = static_cast<int>(states.size()) - 1;
  ASSERT_GE(steps, 40);
  ASSERT_EQ(editor().undo_steps.size(), static_cast<size_t>(steps));
  for (int k = steps - 1; k >= 0; --k) {
    ASSERT_TRUE(editor_undo());
    ASSERT_TRUE(snapshot() == states[static_cast<size_t>(k)]) << "after undoing step " << k;
  }
  EXPECT_FALSE(editor_undo());
  for (int k = 1; k <= steps; ++k) {
    ASSERT_TRUE(editor_redo());
    ASSERT_TRUE(snapshot() == states[static_cast<size_t>(k)]) << "after redoing step " << k;
  }
  EXPECT_FALSE(editor_redo());
  // A new edit after undoing drops the steps that were undone.
  editor_undo();
  stroke(TOOL_LOWER, 16.0f, 16.0f, 2);
  EXPECT_FALSE(editor_redo());
}

TEST_F(Editor, SaveWritesTheHomeCopyThatLoadsAsEdited) {
  const std::string shipped_hf = testkit::read_file(shipped + "terrain.hf");
  const auto hash_before = track().hash;
  editor().brush = Brush{5.0f, 6.0f};
  stroke(TOOL_RAISE, 16.0f, 16.0f, 128);  // 6 up at the centre
  editor().paint_kind = 1;
  editor().brush.radius = 1.0f;
  stroke(TOOL_PAINT, 18.0f, 18.0f, 1);
  ASSERT_TRUE(move_gate(1, 24.0f, 18.0f));
  Snapshot edited = snapshot();
  ASSERT_TRUE(save_edited_track()) << editor().last_message;
  EXPECT_FALSE(editor().ground_changed || editor().timing_changed);

  const std::string home = folders.home + "vale/";
  for (const char* name : {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap", "timing_gates"})
    EXPECT_TRUE(testkit::file_exists(home + name)) << name;
  for (const auto& entry : fs::directory_iterator(home))
    EXPECT_EQ(entry.path().filename().string().find(".saving"), std::string::npos) << entry.path();
  EXPECT_EQ(testkit::read_file(shipped + "terrain.hf"), shipped_hf);  // the shipped data is never written
  const auto hash_saved = track().hash;
  EXPECT_NE(hash_saved, hash_before);

  UnloadTrack();
  ASSERT_EQ(LoadTrack("vale"), 1);
  EXPECT_EQ(track().hash, hash_saved);
  Snapshot loaded = snapshot();
  const float step = (edited.heights[8 + P * 8] - 2.0f) / 65535.0f;
  for (size_t k = 0; k < loaded.heights.size(); ++k) ASSERT_NEAR(loaded.heights[k], edited.heights[k], step) << k;
  EXPECT_EQ(loaded.shading, edited.shading);
  EXPECT_EQ(loaded.tiles, edited.tiles);
  EXPECT_EQ(track().timing.gates[1].centre[0], 24.0f);
  EXPECT_EQ(track().timing.lap_sequence, edited.timing.lap_sequence);
}

TEST_F(Editor, AFailedSaveKeepsTheLastGoodTrack) {
  stroke(TOOL_RAISE, 16.0f, 16.0f, 32);
  ASSERT_TRUE(save_edited_track());
  const std::string home = folders.home + "vale/";
  const std::string good_hf = testkit::read_file(home + "terrain.hf"), good_png = testkit::read_file(home + "terrain.png");
  const auto good_hash = track().hash;

  // The tile map's temporary name is taken by a folder: that file cannot be written.
  fs::create_directories(home + "tilemap.saving/blocked");
  stroke(TOOL_RAISE, 16.0f, 16.0f, 64);
  EXPECT_FALSE(save_edited_track());
  EXPECT_NE(editor().last_message.find("tilemap"), std::string::npos) << editor().last_message;
  EXPECT_EQ(testkit::read_file(home + "terrain.hf"), good_hf);
  EXPECT_EQ(testkit::read_file(home + "terrain.png"), good_png);
  EXPECT_FALSE(testkit::file_exists(home + "terrain.hf.saving"));
  EXPECT_EQ(track().hash, good_hash);
  EXPECT_TRUE(editor().ground_changed);  // still unsaved

  // A track the check rejects is not saved at all.
  fs::remove_all(home + "tilemap.saving");
  track().timing.start_positions[0].x = -1.0f;
  EXPECT_FALSE(save_edited_track());
  EXPECT_NE(editor().last_message.find("Not saved"), std::string::npos);
  EXPECT_EQ(testkit::read_file(home + "terrain.hf"), good_hf);
}

}  // namespace
