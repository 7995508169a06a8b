/*
 * Tests the low detail textures that cover a terrain field in overlapping squares. The layout
 * comes from a grid shift alone, and layout_low_detail records it on the terrain as a count per
 * side and one dirty flag per square. Building creates every square through a callback. Filling
 * copies one square's pixels from the vertex shading. Refreshing takes one flagged square per call
 * and marks the ground cache chunks and tiles it covers. The pixel checks use a field whose
 * shading spells out each vertex's own grid coordinates, so a wrong pixel names the vertex it came
 * from.
 */
#include "render/low_detail.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/run_settings.h"
#include "platform/base/log.h"
#include "render/ground_cache.h"
#include "testkit.h"
#include "track/terrain.h"

namespace {

// A flat field whose shading names its vertex: red and green are the low
// bytes of i and j, blue their high nibbles.
Terrain shaded_field(int shift) {
  // A field of 2 << shift cells a side has one more vertex a side. Shift 9 gives 1024 cells and
  // 1025 vertices, and extent is spacing times cells, 2048.
  Terrain t;
  t.grid_shift = shift;
  t.grid_size = (2 << shift) + 1;
  t.spacing = 2.0f;
  t.tile_size = 4.0f;
  t.extent = 2.0f * static_cast<float>(2 << shift);
  const size_t p = static_cast<size_t>(t.grid_size);
  // Heights and shadow are flat zeros, so only the shading carries what these tests read back.
  t.heights.assign(p * p, 0.0f);
  t.shadow.assign(p * p, 0);
  t.shading.resize(p * p * 3);
  for (size_t j = 0; j < p; ++j) {
    for (size_t i = 0; i < p; ++i) {
      // Three bytes per vertex in rows of p vertices, so vertex (i, j) starts at (i + p * j) * 3.
      // The refresh test writes to the same index.
      uint8_t* rgb = &t.shading[(i + p * j) * 3];
      rgb[0] = static_cast<uint8_t>(i & 255);
      rgb[1] = static_cast<uint8_t>(j & 255);
      // Example: vertex (900, 10) gets red 132, green 10 and blue 3, since 900 >> 8 is 3 and 10 >>
      // 8 is 0.
      rgb[2] = static_cast<uint8_t>((i >> 8) | ((j >> 8) << 4));
    }
  }
  // A tile of size 4 over spacing 2 is two cells wide, so there are 1 << shift tiles a side.
  size_t tiles = size_t{1} << shift;
  t.tile_map.assign(tiles * tiles, 0);
  return t;
}

// Reverses the shading code: red 132 with blue 3 gives i = 132 | 3 << 8 = 900. Blue's high nibble
// holds j's high bits.
std::pair<int, int> vertex_of(const uint8_t* rgb) { return {rgb[0] | (rgb[2] & 15) << 8, rgb[1] | (rgb[2] >> 4) << 8}; }

// Returns the smallest power of two not below value: 1 for any value up to 1, 256 for 160, and 512
// for 450.
int power_of_two_at_least(int value) {
  int power = 1;
  while (power < value) power *= 2;
  return power;
}

// In each case the coverage spans start 448 cells apart and overlap the next one by 64 cells, as
// in 416..480. The first span is pinned to 0 and the last is cut at the field's last cell. Sizes
// are the covering power of two, so 864..1024 needs only 256.
TEST(LowDetail, LayoutForCommonFields) {
  struct Case {
    int shift, per_side;
    std::vector<int> sizes;
    std::vector<std::pair<int, int>> coverage;
  } cases[] = {
      {9, 3, {512, 512, 256}, {{0, 480}, {416, 928}, {864, 1024}}},
      {8, 2, {512, 128}, {{0, 480}, {416, 512}}},
      {6, 1, {256}, {{0, 128}}},
      {10, 5, {512, 512, 512, 512, 512}, {{0, 480}, {416, 928}, {864, 1376}, {1312, 1824}, {1760, 2048}}},
      {4, 1, {128}, {{0, 32}}},  // the division alone would give none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << c.shift);
    // ASSERT, so a wrong count stops before the expected vectors are indexed out of range.
    ASSERT_EQ(low_detail_per_side(c.shift), c.per_side);
    for (int i = 0; i < c.per_side; ++i) {
      EXPECT_EQ(low_detail_size(c.shift, i), c.sizes[static_cast<size_t>(i)]) << i;
      CellSpan span = low_detail_coverage(c.shift, i);
      EXPECT_EQ(std::make_pair(span.first, span.last), c.coverage[static_cast<size_t>(i)]) << i;
    }
  }
}

// For every shift from 0 to 12, the drawn spans must tile the field end to end with no gap. Each
// span must lie inside its own texture with one spare vertex on each side for filtering, which is
// what the coverage overlap provides.
TEST(LowDetail, TexturesHoldEveryVertexTheyAreDrawnOver) {
  for (int shift = 0; shift <= 12; ++shift) {
    SCOPED_TRACE(testing::Message() << "shift " << shift);
    const int cells = 2 << shift, w = low_detail_per_side(shift);
    ASSERT_GE(w, 1);
    EXPECT_EQ(low_detail_drawn(shift, 0).first, 0);
    EXPECT_EQ(low_detail_drawn(shift, w - 1).last, cells);
    for (int i = 0; i < w; ++i) {
      CellSpan drawn = low_detail_drawn(shift, i), covered = low_detail_coverage(shift, i);
      int size = low_detail_size(shift, i);
      EXPECT_LT(drawn.first, drawn.last) << i;
      if (i + 1 < w) {
        EXPECT_EQ(drawn.last, low_detail_drawn(shift, i + 1).first) << i;
      }
      EXPECT_EQ(size, power_of_two_at_least(size)) << i;
      EXPECT_LE(size, LOW_DETAIL_MAX_SIZE);
      // Every vertex drawn, and its neighbours that filtering reads, lies
      // in the texture's pixels.
      int low = std::max(drawn.first - 1, 0), high = std::min(drawn.last + 1, cells);
      EXPECT_GE(low, covered.first) << i;
      // high is the last vertex that filtering reads, so its offset from covered.first must stay
      // below the texture's pixel count.
      EXPECT_LT(high - covered.first, size) << i;
      EXPECT_LE(drawn.last, covered.last) << i;
    }
    // The reciprocal kept for the last texture follows its own rule.
    LowDetailTextures low;
    Terrain t;
    // Only shift and grid size are set, which is all the layout needs from the terrain here.
    t.grid_shift = shift, t.grid_size = cells + 1;
    layout_low_detail(low, t);
    // Shift 9: 1024 - 448 * 3 + 512 = 192, rounded up to 256, giving a reciprocal of 1/256. Shift
    // 4: 32 - 448 + 512 = 96, rounded to 128.
    int last = std::min(LOW_DETAIL_MAX_SIZE, power_of_two_at_least(cells - 448 * w + 512));
    EXPECT_FLOAT_EQ(low.last_reciprocal, 1.0f / static_cast<float>(last));
    EXPECT_EQ(t.low_detail_per_side, w);
    // One dirty flag per texture, w * w in all.
    EXPECT_EQ(t.low_detail_dirty.size(), static_cast<size_t>(w * w));
  }
}

// Textures are created in index order i + 3 * j, column first, and the names the callback returns
// are kept in that order in low.texture.
TEST(LowDetail, PixelsAreTheShadingOfOneVertexEach) {
  Terrain t = shaded_field(9);
  LowDetailTextures low;
  std::vector<std::tuple<int, int, int>> created;
  int next_id = 40;
  build_low_detail(low, t, [&](int width, int height, const uint8_t* rgb) {
    created.push_back({width, height, rgb[0]});
    return next_id++;
  });
  ASSERT_EQ(created.size(), 9u);
  EXPECT_EQ(low.texture, (std::vector<int>{40, 41, 42, 43, 44, 45, 46, 47, 48}));
  // Column 2 starts at cell 864 and is 256 wide. Its first pixel is vertex (864, 0), whose red
  // byte is 864 & 255.
  EXPECT_EQ(created[2], std::make_tuple(256, 512, 864 & 255));  // texture (2, 0)
  EXPECT_EQ(created[6], std::make_tuple(512, 256, 0));          // texture (0, 2)

  // These are the corner, middle, right-edge and far-corner textures; the last two run past vertex
  // 1024.
  for (int index : {0, 4, 5, 8}) {
    fill_low_detail(low, t, index);
    int i = index % 3, j = index / 3;
    int first_i = low_detail_coverage(9, i).first, first_j = low_detail_coverage(9, j).first;
    ASSERT_EQ(low.pixels_width, low_detail_size(9, i));
    ASSERT_EQ(low.pixels_height, low_detail_size(9, j));
    ASSERT_EQ(low.pixels.size(), static_cast<size_t>(low.pixels_width * low.pixels_height * 3));
    int wrong = 0;
    for (int y = 0; y < low.pixels_height; ++y) {
      for (int x = 0; x < low.pixels_width; ++x) {
        // Past the field's edge the border vertex repeats.
        std::pair<int, int> expected = {std::min(first_i + x, 1024), std::min(first_j + y, 1024)};
        // Example: texture 8 starts at 864 both ways and is 256 wide, so x = 255 would be cell
        // 1119 and must read back as vertex 1024.
        if (vertex_of(&low.pixels[static_cast<size_t>((x + low.pixels_width * y) * 3)]) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "texture " << index;
  }
}

TEST(LowDetail, DebugLogNamesTheTexturesAndTheField) {
  std::string path = testkit::scratch_dir("log") + "lastlog.txt";
  // The log is reset and pointed at a scratch file, so only this test's lines are read back.
  voxa_log_reset();
  voxa_log("VOXA_LOGFILE=%s", path.c_str());
  // run_settings is global, so the saved copy is put back before the checks run.
  RunSettings saved = run_settings;
  Terrain t = shaded_field(9);
  LowDetailTextures low;
  // At debug level 0 the 3x3 layout of shift 9 must leave no line. At level 1 the 5x5 layout of
  // shift 10 must leave one.
  run_settings.debug_level = 0;
  layout_low_detail(low, t);
  run_settings.debug_level = 1;
  t.grid_shift = 10, t.grid_size = 2049;  // only the layout is logged
  layout_low_detail(low, t);
  run_settings = saved;
  voxa_log_reset();
  std::string log = testkit::read_file(path);
  EXPECT_EQ(log.find("3x3 low detail"), std::string::npos);
  EXPECT_NE(log.find("5x5 low detail textures needed for 2049x2049 field\n"), std::string::npos) << log;
}

// refresh_low_detail returns the index of the texture it refilled, or -1 when no dirty flag is
// left. A taken flag is cleared, since the same set is never returned twice.
TEST(LowDetail, RefreshTakesChangedTexturesRoundRobin) {
  Terrain t = shaded_field(9);
  LowDetailTextures low;
  build_low_detail(low, t, [](int, int, const uint8_t*) { return 1; });
  GroundTextureCache cache;
  // A ground cache of the same shift is needed because refresh also marks it. The callbacks here
  // only return fixed names.
  create_ground_cache(cache, 9, 64, 0, {[](int) { return 1; }, []() { return 2; }});
  auto refresh = [&] { return refresh_low_detail(low, t, cache); };

  for (int k : {1, 4, 7}) t.low_detail_dirty[static_cast<size_t>(k)] = 1;
  EXPECT_EQ(refresh(), 1);
  EXPECT_EQ(refresh(), 4);
  EXPECT_EQ(refresh(), 7);
  EXPECT_EQ(refresh(), -1);
  // It goes on after the last one it took, wrapping round, so a texture
  // changed again and again cannot starve the others.
  for (int k : {0, 5, 8}) t.low_detail_dirty[static_cast<size_t>(k)] = 1;
  // The last index taken was 7, so the scan starts at 8. Flagging 8 again then puts it behind 0
  // and 5 on the next pass.
  EXPECT_EQ(refresh(), 8);
  t.low_detail_dirty[8] = 1;
  EXPECT_EQ(refresh(), 0);
  EXPECT_EQ(refresh(), 5);
  EXPECT_EQ(refresh(), 8);
  EXPECT_EQ(refresh(), -1);

  // The new picture carries the changed shading.
  t.shading[(900 + 1025 * 10) * 3] = 7;
  t.low_detail_dirty[2] = 1;
  ASSERT_EQ(refresh(), 2);
  // low.pixels holds the picture of the texture just refilled.
  EXPECT_EQ(low.pixels[static_cast<size_t>((36 + 256 * 10) * 3)], 7);
}

TEST(LowDetail, RefreshMarksTheChunksAndTilesItCovers) {
  Terrain t = shaded_field(9);
  LowDetailTextures low;
  build_low_detail(low, t, [](int, int, const uint8_t*) { return 1; });
  GroundTextureCache cache;
  create_ground_cache(cache, 9, 64, 0, {[](int) { return 1; }, []() { return 2; }});
  // Scrolling, then draining every tile job and dirty chunk, leaves the cache idle, so whatever
  // follows comes from the refresh alone.
  scroll_ground_cache(cache, 950, 300);
  CacheTileJob job;
  while (next_cache_tile(cache, job)) {
  }
  while (take_dirty_chunk(cache) >= 0) {
  }

  t.low_detail_dirty[2] = 1;  // texture (2, 0): cells 864..1024 by 0..480
  ASSERT_EQ(refresh_low_detail(low, t, cache), 2);
  std::set<int> chunks;
  for (int index = take_dirty_chunk(cache); index >= 0; index = take_dirty_chunk(cache)) chunks.insert(index);
  std::set<int> expected_chunks;
  // Cells 864..1024 by 0..480 fall in chunk columns 6..7 and rows 0..3 of a grid eight chunks
  // wide, indexed as a + 8 * b.
  for (int b = 0; b <= 3; ++b)
    for (int a = 6; a <= 7; ++a) expected_chunks.insert(a + 8 * b);
  EXPECT_EQ(chunks, expected_chunks);

  std::set<std::tuple<int, int, int>> rendered, expected_tiles;
  while (next_cache_tile(cache, job)) rendered.insert({job.level, job.column, job.row});
  // At level l a tile is 2 << l cells wide. Every tile of that level's window that touches the
  // covered area, edges included, must be queued again.
  for (int l = 0; l < CACHE_LEVELS; ++l) {
    const CacheLevel& level = cache.levels[static_cast<size_t>(l)];
    int side = 2 << l;
    for (int r = level.row; r < level.row + CACHE_WINDOW; ++r)
      for (int c = level.column; c < level.column + CACHE_WINDOW; ++c)
        if (c * side <= 1024 && (c + 1) * side > 864 && r * side <= 480 && (r + 1) * side > 0)
          expected_tiles.insert({l, c, r});
  }
  EXPECT_EQ(rendered, expected_tiles);
  // The level-5 window reaches cells 768..1023: its first column is clear.
  EXPECT_EQ(rendered.count({5, 12, 3}), 0u);
  // At 64 cells a tile, column 13 spans cells 832..895, which reaches past 864.
  EXPECT_EQ(rendered.count({5, 13, 3}), 1u);
}

// Shift 3 has 16 cells, so there is one texture. Its width is 16 - 448 + 512 = 80, rounded up to
// 128.
TEST(LowDetail, SmallFieldKeepsOneTextureThatEditsMark) {
  Terrain t = shaded_field(3);
  LowDetailTextures low;
  layout_low_detail(low, t);
  ASSERT_EQ(t.low_detail_per_side, 1);
  // Reshading a few cells inside the only texture flags index 0.
  ReshadeRegion(t, 4, 4, 5, 5);
  EXPECT_EQ(t.low_detail_dirty[0], 1);
  GroundTextureCache cache;
  create_ground_cache(cache, 3, 64, 0, {[](int) { return 1; }, []() { return 2; }});
  EXPECT_EQ(refresh_low_detail(low, t, cache), 0);
  EXPECT_EQ(low.pixels_width, 128);
}

}  // namespace
