#include "editor/editor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "core/messages.h"
#include "data/data_dirs.h"
#include "testkit.h"
#include "track/terrain.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include "track/track_files.h"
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
  EXPECT_EQ(testkit::read_file(fixture::saved_file(folders.home, "vale", "billboards")), "");
  EXPECT_NE(track().hash, hash_before);  // the statues file is part of the hash
  UnloadTrack();
  ASSERT_EQ(LoadTrack("vale"), 1);
  ASSERT_EQ(track().scenery.statues.size() - static_cast<size_t>(track().scenery.first_track_statue), 1u);
  EXPECT_NEAR(track().scenery.statues.back().heading, M_PI / 2, 1e-5);
  EXPECT_EQ(track().scenery.billboards.size(), static_cast<size_t>(track().scenery.first_track_billboard));
}

TEST_F(Editor, PlacedStatuesAreCopiesThatUndoAndSave) {
  testkit::write_file(shipped + "statues", "[ 20 0 20 ] 0.5 @startgate.jm @startgate.ppm null\n");
  UnloadTrack();
  ASSERT_EQ(LoadTrack("vale"), 1);
  TrackScenery& sc = track().scenery;
  const SceneryPick statue = scenery_near(20.0f, 20.0f, 3.0f);
  ASSERT_TRUE(statue.statue);
  const std::string one = statues_file_text();

  // Raised ground where it goes: the copy stands on it, turned like the original.
  editor().brush = Brush{4.0f, 6.0f};
  stroke(TOOL_RAISE, 8.0f, 24.0f, 64);
  const int made = copy_statue(statue, 8.0f, 24.0f);
  ASSERT_EQ(made, static_cast<int>(sc.statues.size()) - 1);
  const Statue& copy = sc.statues[static_cast<size_t>(made)];
  EXPECT_EQ(copy.model_file, sc.statues[static_cast<size_t>(statue.index)].model_file);
  EXPECT_EQ(copy.heading, 0.5f);
  EXPECT_NEAR(copy.y, height(4, 12), 1e-4f);
  EXPECT_GT(copy.y, 4.0f);
  const SceneryPick found = scenery_near(8.0f, 24.0f, 1.0f);
  EXPECT_TRUE(found.statue);
  EXPECT_EQ(found.index, made);
  EXPECT_NE(statues_file_text().find("[8.000000 0.000000 24.000000] 0.500000 @startgate.jm"), std::string::npos);
  // Nothing is placed off the field or from a pick that names no statue.
  EXPECT_EQ(copy_statue(statue, 8.0f, 40.0f), -1);
  EXPECT_EQ(copy_statue(SceneryPick{false, statue.index}, 8.0f, 8.0f), -1);
  EXPECT_EQ(copy_statue(SceneryPick{true, -1}, 8.0f, 8.0f), -1);

  ASSERT_TRUE(editor_undo());
  EXPECT_EQ(statues_file_text(), one);
  EXPECT_EQ(scenery_near(8.0f, 24.0f, 3.0f).index, -1);
  ASSERT_TRUE(editor_redo());
  ASSERT_TRUE(save_edited_track()) << editor().last_message;
  UnloadTrack();
  ASSERT_EQ(LoadTrack("vale"), 1);
  ASSERT_EQ(track().scenery.statues.size() - static_cast<size_t>(track().scenery.first_track_statue), 2u);
  EXPECT_EQ(track().scenery.statues.back().x, 8.0f);
  EXPECT_EQ(track().scenery.statues.back().z, 24.0f);
}

// The ground pictures the renderer was told to draw again.
std::vector<std::array<float, 4>> marked_ground;

bool marked_over(float x, float z) {
  for (const auto& box : marked_ground)
    if (box[0] <= x && x <= box[2] && box[1] <= z && z <= box[3]) return true;
  return false;
}

bool bucket_lists(int decal, float x, float z) {
  const Terrain& t = track().terrain;
  const int cx = static_cast<int>(x * DECAL_BUCKETS_PER_SIDE / t.extent), cz = static_cast<int>(z * DECAL_BUCKETS_PER_SIDE / t.extent);
  const std::vector<int>& bucket = t.decal_buckets[static_cast<size_t>(cx + DECAL_BUCKETS_PER_SIDE * cz)];
  return std::find(bucket.begin(), bucket.end(), decal) != bucket.end();
}

TEST_F(Editor, DecalsArePlacedMovedTurnedAndDeletedThroughHistoryAndSave) {
  testkit::write_file(shipped + "decals", "[ 10 10 ] 0 4 2 @textures/grass.png\n");
  UnloadTrack();
  ASSERT_EQ(LoadTrack("vale"), 1);
  TerrainRendererHooks recording;
  recording.mark_ground = [](Terrain&, float x0, float z0, float x1, float z1) { marked_ground.push_back({x0, z0, x1, z1}); };
  set_terrain_renderer_hooks(recording);
  marked_ground.clear();
  const std::vector<Decal>& decals = track().terrain.decals;
  ASSERT_EQ(decals.size(), 1u);
  EXPECT_EQ(decal_near(11.0f, 10.0f, 3.0f), 0);
  EXPECT_EQ(decal_near(20.0f, 20.0f, 3.0f), -1);

  // A copy lands where asked, with the picture, size and turn of the original.
  ASSERT_EQ(copy_decal(0, 20.0f, 20.0f), 1);
  EXPECT_EQ(decals[1].texture, decals[0].texture);
  EXPECT_EQ(decals[1].size, 4.0f);
  EXPECT_TRUE(bucket_lists(1, 20.0f, 20.0f));
  EXPECT_TRUE(marked_over(20.0f, 20.0f));
  // Moved: the buckets follow, and the ground it left and reached is redrawn.
  marked_ground.clear();
  ASSERT_TRUE(move_decal(1, 24.0f, 8.0f));
  EXPECT_TRUE(bucket_lists(1, 24.0f, 8.0f));
  EXPECT_FALSE(bucket_lists(1, 20.0f, 20.0f));
  EXPECT_TRUE(marked_over(20.0f, 20.0f));
  EXPECT_TRUE(marked_over(24.0f, 8.0f));
  ASSERT_TRUE(turn_decal(1, static_cast<float>(M_PI) / 2));
  EXPECT_NEAR(decals[1].sin_angle, 1.0f, 1e-6f);
  EXPECT_NEAR(decals[1].cos_angle, 0.0f, 1e-6f);
  // Deleting the first renumbers the second, in the buckets too.
  ASSERT_TRUE(delete_decal(0));
  ASSERT_EQ(decals.size(), 1u);
  EXPECT_EQ(decals[0].x, 24.0f);
  EXPECT_TRUE(bucket_lists(0, 24.0f, 8.0f));
  EXPECT_FALSE(bucket_lists(0, 10.0f, 10.0f));
  // Refused: off the field, no such decal.
  EXPECT_FALSE(move_decal(0, 24.0f, 33.0f));
  EXPECT_EQ(copy_decal(3, 8.0f, 8.0f), -1);
  EXPECT_FALSE(delete_decal(1));
  ASSERT_EQ(editor().undo_steps.size(), 4u);

  for (int k = 0; k < 4; ++k) ASSERT_TRUE(editor_undo());
  ASSERT_EQ(decals.size(), 1u);
  EXPECT_EQ(decals[0].x, 10.0f);
  EXPECT_EQ(decals[0].angle, 0.0f);
  EXPECT_TRUE(bucket_lists(0, 10.0f, 10.0f));
  EXPECT_FALSE(bucket_lists(0, 24.0f, 8.0f));
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(editor_redo());
  set_terrain_renderer_hooks(TerrainRendererHooks{});

  // Only the decals changed: only their file is written.
  ASSERT_TRUE(save_edited_track()) << editor().last_message;
  EXPECT_TRUE(testkit::file_exists(fixture::saved_file(folders.home, "vale", "decals")));
  EXPECT_FALSE(testkit::file_exists(fixture::saved_file(folders.home, "vale", "terrain.hf")));
  UnloadTrack();
  ASSERT_EQ(LoadTrack("vale"), 1);
  ASSERT_EQ(track().terrain.decals.size(), 1u);
  EXPECT_EQ(track().terrain.decals[0].x, 24.0f);
  EXPECT_EQ(track().terrain.decals[0].z, 8.0f);
  EXPECT_NEAR(track().terrain.decals[0].angle, M_PI / 2, 1e-5);
}

TEST_F(Editor, CopyBrushCopiesTheShapeOntoTheGroundThere) {
  Terrain& t = track().terrain;
  auto at = [&](int i, int j) -> float& { return t.heights[static_cast<size_t>(i + P * j)]; };
  // A small peak at vertex (4, 4) on ground at 2; a plateau at 5 from vertex (9, 9) on.
  at(4, 4) = 6.0f;
  at(3, 4) = at(5, 4) = at(4, 3) = at(4, 5) = 4.0f;
  for (int j = 9; j < P; ++j)
    for (int i = 9; i < P; ++i) at(i, j) = 5.0f;
  editor().brush = Brush{5.0f, 100.0f};

  // Without a source the brush does nothing but say what it needs.
  const Snapshot plain = snapshot();
  begin_stroke();
  brush_dab(TOOL_COPY, 24.0f, 24.0f, 1.0f);
  end_stroke();
  EXPECT_TRUE(snapshot() == plain);
  EXPECT_TRUE(editor().undo_steps.empty());
  EXPECT_NE(editor().last_message.find("Right click"), std::string::npos) << editor().last_message;
  EXPECT_FALSE(set_copy_source(-1.0f, 8.0f));

  // The peak copied onto the plateau sits on it: 3 higher than the ground it came from.
  ASSERT_TRUE(set_copy_source(8.0f, 8.0f));
  begin_stroke();
  brush_dab(TOOL_COPY, 24.0f, 24.0f, 1.0f);
  brush_dab(TOOL_COPY, 24.0f, 24.0f, 1.0f);  // reads the ground as the stroke found it, not its own copy
  end_stroke();
  EXPECT_NEAR(height(12, 12), 9.0f, 1e-5f);
  EXPECT_NEAR(height(13, 12), 7.0f, 1e-5f);
  EXPECT_NEAR(height(12, 11), 7.0f, 1e-5f);
  EXPECT_NEAR(height(13, 13), 5.0f, 1e-5f);
  for (int j = 0; j < P; ++j)
    for (int i = 0; i < P; ++i)
      if (std::hypot(static_cast<float>(i) * 2 - 24, static_cast<float>(j) * 2 - 24) >= 5.0f) {
        EXPECT_EQ(height(i, j), plain.heights[static_cast<size_t>(i + P * j)]) << i << "," << j;
      }
  EXPECT_EQ(editor().undo_steps.size(), 1u);
  ASSERT_TRUE(editor_undo());
  EXPECT_TRUE(snapshot() == plain);

  // Overlapping its own source, the stroke still copies the ground as it
  // began (a copy of the copy would have carried the peak's flank further).
  editor().brush.radius = 8.0f;
  begin_stroke();
  for (int k = 0; k < 3; ++k) brush_dab(TOOL_COPY, 10.0f, 8.0f, 1.0f);
  end_stroke();
  EXPECT_NEAR(height(5, 4), 6.0f, 1e-5f);  // the peak, one vertex on
  EXPECT_NEAR(height(6, 4), 4.0f, 1e-5f);
  EXPECT_NEAR(height(4, 4), 4.0f, 1e-5f);
  EXPECT_NEAR(height(3, 4), 2.0f, 1e-5f);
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
    EXPECT_TRUE(testkit::file_exists(fixture::saved_file(folders.home, "vale", name))) << name;
  // Nothing half-written is left: the index and the one set it names.
  for (const auto& entry : fs::recursive_directory_iterator(home))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  EXPECT_EQ(std::distance(fs::directory_iterator(home), fs::directory_iterator()), 2);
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

// The file-system steps of a save, the one numbered `fail_at` failing.
int steps_taken = 0, fail_at = -1;
const TrackSaveSteps& real_steps = real_track_save_steps();
bool step_allowed() { return steps_taken++ != fail_at; }
const TrackSaveSteps FAILING_STEPS{
    [](const std::string& path) { return step_allowed() && real_steps.make_folder(path); },
    [](const std::string& path, const std::string& bytes) { return step_allowed() && real_steps.write_file(path, bytes); },
    [](const std::string& path) { return step_allowed() && real_steps.remove_folder(path); }};

// A save that fails at any one of its steps leaves, for the loader, the
// last good track whole or the new one whole, never a mix; the next save
// goes through.
TEST_F(Editor, ASaveFailingAtAnyStepLeavesTheOldTrackOrTheNewOne) {
  stroke(TOOL_RAISE, 16.0f, 16.0f, 32);
  ASSERT_TRUE(move_gate(1, 24.0f, 18.0f));
  ASSERT_TRUE(save_edited_track());
  const std::string copy = folders.home + "vale";
  const std::string kept = testkit::scratch_dir("kept") + "vale";
  fs::copy(copy, kept, fs::copy_options::recursive);
  auto reload = [] {
    UnloadTrack();
    EXPECT_EQ(LoadTrack("vale"), 1);
    editor_reset();
  };
  reload();
  const Snapshot old_track = snapshot();
  const auto old_hash = track().hash;
  // The edit every attempt saves: ground, tiles, gates and scenery files.
  auto edit = [&] {
    stroke(TOOL_LOWER, 8.0f, 8.0f, 64);
    editor().paint_kind = 1;
    stroke(TOOL_PAINT, 18.0f, 18.0f, 1);
    EXPECT_TRUE(move_gate(2, 12.0f, 24.0f));
    EXPECT_TRUE(move_start(0, 4.0f, 4.0f));
  };
  edit();
  ASSERT_TRUE(save_edited_track());
  reload();
  const Snapshot new_track = snapshot();
  const auto new_hash = track().hash;
  ASSERT_FALSE(new_track == old_track);

  int kept_old = 0, kept_new = 0;
  for (fail_at = 0;; ++fail_at) {
    SCOPED_TRACE("failing step " + std::to_string(fail_at));
    fs::remove_all(copy);
    fs::copy(kept, copy, fs::copy_options::recursive);
    reload();
    ASSERT_TRUE(snapshot() == old_track);
    edit();
    steps_taken = 0;
    set_track_save_steps(FAILING_STEPS);
    const bool saved = save_edited_track();
    set_track_save_steps(real_steps);
    if (steps_taken <= fail_at) {
      EXPECT_TRUE(saved);  // every step went through
      break;
    }
    if (saved) {
      ++kept_new;
      reload();
      EXPECT_TRUE(snapshot() == new_track);
      EXPECT_EQ(track().hash, new_hash);
      continue;
    }
    ++kept_old;
    EXPECT_NE(editor().last_message.find("Can't open"), std::string::npos) << editor().last_message;
    EXPECT_TRUE(editor().ground_changed);  // still unsaved
    reload();
    EXPECT_TRUE(snapshot() == old_track);
    EXPECT_EQ(track().hash, old_hash);
    // The next save, with nothing failing, goes through.
    edit();
    ASSERT_TRUE(save_edited_track()) << editor().last_message;
    reload();
    EXPECT_TRUE(snapshot() == new_track);
  }
  // Every step up to the index's switch fails the save; only removing the
  // old set comes after it.
  EXPECT_GT(kept_old, 5);
  EXPECT_EQ(kept_new, 1);
}

// A track the check rejects is not saved at all.
TEST_F(Editor, AnUnloadableTrackIsNotSaved) {
  stroke(TOOL_RAISE, 16.0f, 16.0f, 32);
  ASSERT_TRUE(save_edited_track());
  const std::string good_hf = testkit::read_file(fixture::saved_file(folders.home, "vale", "terrain.hf"));
  stroke(TOOL_RAISE, 16.0f, 16.0f, 64);
  track().timing.start_positions[0].x = -1.0f;
  EXPECT_FALSE(save_edited_track());
  EXPECT_NE(editor().last_message.find("Not saved"), std::string::npos);
  EXPECT_EQ(testkit::read_file(fixture::saved_file(folders.home, "vale", "terrain.hf")), good_hf);
}

}  // namespace
