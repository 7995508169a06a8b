#include "render/ground_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace {

// Hands out texture ids 1, 2, 3, ... and remembers each tile texture's level.
struct IdMaker {
  int next = 1;
  std::map<int, int> level_of;  // -1 for chunk textures
  GroundTextureMaker maker() {
    return {[this](int level) {
              level_of[next] = level;
              return next++;
            },
            [this]() {
              level_of[next] = -1;
              return next++;
            }};
  }
};

using TileKey = std::tuple<int, int, int>;  // level, column, row

// Renders every tile the cache asks for until it has nothing left.
std::vector<CacheTileJob> drain(GroundTextureCache& cache) {
  std::vector<CacheTileJob> jobs;
  CacheTileJob job;
  while (next_cache_tile(cache, job)) {
    jobs.push_back(job);
    if (jobs.size() > 1000) break;  // a cache that never settles
  }
  return jobs;
}

std::map<TileKey, int> textures_by_tile(const std::vector<CacheTileJob>& jobs) {
  std::map<TileKey, int> textures;
  for (const CacheTileJob& job : jobs) textures[{job.level, job.column, job.row}] = job.texture;
  return textures;
}

// The window of `level` as the set of tiles it holds.
std::set<std::pair<int, int>> window_tiles(const GroundTextureCache& cache, int level) {
  std::set<std::pair<int, int>> tiles;
  const CacheLevel& l = cache.levels[static_cast<size_t>(level)];
  for (int r = l.row; r < l.row + CACHE_WINDOW; ++r)
    for (int c = l.column; c < l.column + CACHE_WINDOW; ++c) tiles.insert({c, r});
  return tiles;
}

std::set<int> dirty_chunks(GroundTextureCache& cache) {
  std::set<int> chunks;
  for (int index = take_dirty_chunk(cache); index >= 0; index = take_dirty_chunk(cache)) chunks.insert(index);
  return chunks;
}

TEST(GroundCache, CreationMakesTexturesForTheLevelsInUseAndDirtyChunks) {
  IdMaker ids;
  GroundTextureCache cache;
  create_ground_cache(cache, 9, 256, 2, ids.maker());
  EXPECT_EQ(cache.finest_level, 2);
  for (int l = 0; l < CACHE_LEVELS; ++l) {
    for (int texture : cache.levels[static_cast<size_t>(l)].texture) {
      if (l < 2) {
        EXPECT_EQ(texture, 0) << "level " << l;
      } else {
        EXPECT_EQ(ids.level_of[texture], l);
      }
    }
  }
  ASSERT_EQ(cache.chunks_per_side, 8);  // 1024 cells, 128 a chunk
  for (int texture : cache.chunk_texture) EXPECT_EQ(ids.level_of.at(texture), -1);
  EXPECT_EQ(dirty_chunks(cache).size(), 64u);
  EXPECT_EQ(ids.next - 1, 4 * CACHE_WINDOW_TILES + 64);

  // The reduction is clamped; a field narrower than a chunk still has one.
  create_ground_cache(cache, 4, 64, 9, ids.maker());
  EXPECT_EQ(cache.finest_level, 5);
  EXPECT_EQ(cache.chunks_per_side, 1);
  EXPECT_EQ(chunk_square(cache, 0).tiles, CHUNK_TILES);

  std::vector<int> destroyed;
  release_ground_cache(cache, [&](int texture) { destroyed.push_back(texture); });
  EXPECT_EQ(destroyed.size(), static_cast<size_t>(CACHE_WINDOW_TILES + 1));
  EXPECT_TRUE(cache.chunk_texture.empty());
}

TEST(GroundCache, WindowStartClampsToTheField) {
  struct Case {
    int shift, level, camera, start;
  } cases[] = {
      {9, 0, 100, 48},  {9, 5, 100, 0},    {9, 2, 300, 36},  {9, 3, 300, 17},
      {9, 0, -1, 0},    {9, 0, -500, 0},   {9, 0, 5000, 508}, {9, 5, 5000, 12},
      {9, 2, 1024, 124}, {9, 5, INT_MIN, 0}, {9, 0, INT_MAX, 508},
      {3, 2, 10, 0},    {3, 5, 10, 0},     {1, 0, 3, 0},  // fewer than four tiles a side
  };
  for (const Case& c : cases)
    EXPECT_EQ(cache_window_start(c.shift, c.level, c.camera), c.start)
        << "shift " << c.shift << " level " << c.level << " camera " << c.camera;
}

TEST(GroundCache, WindowHoldsTheCameraWithATileAndAHalfEachSide) {
  const int shift = 8, cells = 2 << shift;
  for (int level = 0; level < CACHE_LEVELS; ++level) {
    int tile = 2 << level, tiles = cells / tile;
    for (int camera = 0; camera < cells; ++camera) {
      int start = cache_window_start(shift, level, camera);
      ASSERT_GE(start, 0);
      ASSERT_LE(start, tiles - CACHE_WINDOW);
      int low = start * tile, high = (start + CACHE_WINDOW) * tile;
      ASSERT_GE(camera, low) << "level " << level;
      ASSERT_LT(camera, high) << "level " << level;
      // Away from the borders the camera sees 1.5 tiles beyond it both ways.
      bool clamped = start == 0 || start == tiles - CACHE_WINDOW;
      if (!clamped) {
        EXPECT_GE(camera - low, tile * 3 / 2) << "level " << level << " camera " << camera;
        EXPECT_GE(high - camera, tile * 3 / 2) << "level " << level << " camera " << camera;
      }
    }
  }
}

TEST(GroundCache, ScrollingKeepsTilesInsideAndHandsLeavingTexturesToEnteringTiles) {
  struct Move {
    int dc, dr;
  } moves[] = {{1, 0}, {0, -1}, {2, 3}, {-1, -1}, {3, -3}, {5, 0}, {-4, 7}};
  for (const Move& move : moves) {
    IdMaker ids;
    GroundTextureCache cache;
    create_ground_cache(cache, 9, 128, 0, ids.maker());
    scroll_ground_cache(cache, 401, 401);  // level-0 tiles are 2 cells
    std::map<TileKey, int> before = textures_by_tile(drain(cache));
    auto old_tiles = window_tiles(cache, 0);
    // A tile that stays keeps its stamp too.
    mark_ground_cells(cache, 400, 400, 401, 401);

    scroll_ground_cache(cache, 401 + 2 * move.dc, 401 + 2 * move.dr);
    const CacheLevel& level = cache.levels[0];
    ASSERT_EQ(level.column - 199, move.dc);
    ASSERT_EQ(level.row - 199, move.dr);

    std::vector<CacheTileJob> jobs = drain(cache);
    std::map<TileKey, int> after = textures_by_tile(jobs);
    std::multiset<int> old_ids, new_ids;
    for (const auto& [key, texture] : before)
      if (std::get<0>(key) == 0) old_ids.insert(texture);
    for (auto [c, r] : window_tiles(cache, 0)) {
      bool stayed = old_tiles.count({c, r}) > 0;
      auto rendered = after.find({0, c, r});
      if (stayed) {
        // Kept: still valid, so only the stamped one is rendered again,
        // with the texture it had.
        bool stamped = c == 200 && r == 200;
        EXPECT_EQ(rendered != after.end(), stamped) << c << "," << r;
        if (rendered != after.end()) {
          EXPECT_EQ(rendered->second, before.at({0, c, r}));
        }
        new_ids.insert(before.at({0, c, r}));
      } else {
        // Entering: invalid, rendered into a texture a leaving tile had.
        ASSERT_NE(rendered, after.end()) << c << "," << r;
        new_ids.insert(rendered->second);
        bool from_a_leaving_tile = false;
        for (auto [oc, orow] : old_tiles)
          if (!window_tiles(cache, 0).count({oc, orow}) && before.at({0, oc, orow}) == rendered->second)
            from_a_leaving_tile = true;
        EXPECT_TRUE(from_a_leaving_tile) << c << "," << r;
      }
    }
    // No texture lost or shared: the window still owns its 16 textures.
    EXPECT_EQ(new_ids, old_ids) << "move " << move.dc << "," << move.dr;
  }
}

TEST(GroundCache, RendersInvalidTilesFromTheCoarsestLevelThenTheOldestMark) {
  IdMaker ids;
  GroundTextureCache cache;
  create_ground_cache(cache, 9, 128, 2, ids.maker());
  scroll_ground_cache(cache, 300, 300);
  std::vector<CacheTileJob> jobs = drain(cache);
  ASSERT_EQ(jobs.size(), 4u * CACHE_WINDOW_TILES);
  for (size_t k = 0; k < jobs.size(); ++k) {
    const CacheTileJob& job = jobs[k];
    int level = 5 - static_cast<int>(k) / CACHE_WINDOW_TILES, in_level = static_cast<int>(k) % CACHE_WINDOW_TILES;
    const CacheLevel& window = cache.levels[static_cast<size_t>(level)];
    EXPECT_EQ(job.level, level);
    EXPECT_EQ(job.row, window.row + in_level / CACHE_WINDOW);
    EXPECT_EQ(job.column, window.column + in_level % CACHE_WINDOW);
    EXPECT_EQ(ids.level_of.at(job.texture), level);
    EXPECT_EQ(job.square.column, job.column << level);
    EXPECT_EQ(job.square.row, job.row << level);
    EXPECT_EQ(job.square.tiles, 1 << level);
  }
  CacheTileJob job;
  EXPECT_FALSE(next_cache_tile(cache, job));

  // Marked first at a fine level, later at a coarse one: the older mark is
  // rendered first although the search starts at the coarse level.
  const int level2_column = cache.levels[2].column, level2_row = cache.levels[2].row;
  mark_ground_cells(cache, level2_column * 8, level2_row * 8, level2_column * 8, level2_row * 8);
  advance_ground_frame(cache);
  const int level5_column = cache.levels[5].column + 3, level5_row = cache.levels[5].row + 3;
  mark_ground_cells(cache, level5_column * 64, level5_row * 64, level5_column * 64, level5_row * 64);
  jobs = drain(cache);
  std::vector<TileKey> order;
  for (const CacheTileJob& j : jobs) order.push_back({j.level, j.column, j.row});
  // The first mark's cell lies in one tile of each level 2..5 (all the
  // same age: coarsest first), the second mark's cell in one level-5 tile.
  std::vector<TileKey> expected = {{5, level2_column * 8 / 64, level2_row * 8 / 64},
                                   {4, level2_column * 8 / 32, level2_row * 8 / 32},
                                   {3, level2_column * 8 / 16, level2_row * 8 / 16},
                                   {2, level2_column, level2_row},
                                   {5, level5_column, level5_row}};
  EXPECT_EQ(order, expected);

  // An invalid tile comes before any marked one.
  mark_ground_cells(cache, 300, 300, 300, 300);
  scroll_ground_cache(cache, 300 + 64 * 2, 300);  // level 5 moves by two tiles
  ASSERT_TRUE(next_cache_tile(cache, job));
  EXPECT_EQ(job.level, 5);
  EXPECT_EQ(job.column, cache.levels[5].column + 2);
}

TEST(GroundCache, MarkingStampsOnlyUnstampedTilesOfTheLevelsInUse) {
  IdMaker ids;
  GroundTextureCache cache;
  create_ground_cache(cache, 9, 128, 1, ids.maker());
  scroll_ground_cache(cache, 500, 500);
  drain(cache);
  // The counter starts above 0, so a mark before the first frame counts.
  mark_ground_cells(cache, 500, 500, 503, 501);
  const int first = cache.frame;
  for (int k = 0; k < 4; ++k) advance_ground_frame(cache);
  mark_ground_cells(cache, 502, 500, 507, 501);
  const CacheLevel& level1 = cache.levels[1];
  for (int r = level1.row; r < level1.row + CACHE_WINDOW; ++r) {
    for (int c = level1.column; c < level1.column + CACHE_WINDOW; ++c) {
      int stamp = level1.stamp[static_cast<size_t>((c & 3) + 4 * (r & 3))];
      // Level-1 tiles are 4 cells: columns 125 (500..503) and 126 (504..507).
      int expected = r != 125 ? 0 : c == 125 ? first : c == 126 ? first + 4 : 0;
      EXPECT_EQ(stamp, expected) << c << "," << r;
    }
  }
  for (int stamp : cache.levels[0].stamp) EXPECT_EQ(stamp, 0);  // below the finest level
  EXPECT_GT(first, 0);
}

TEST(GroundCache, MarkingSetsTheChunksTheRectangleOverlaps) {
  struct Case {
    int i0, j0, i1, j1;
    std::set<int> chunks;
  } cases[] = {
      {120, 0, 130, 10, {0, 1}},
      {0, 127, 0, 128, {0, 8}},
      {1000, 1000, 5000, 5000, {63}},   // clamped at the far edge
      {-50, -50, 3, 3, {0}},
      {-50, -50, -1, 3, {}},            // wholly outside
      {1024, 0, 1100, 10, {}},
      {300, 300, 200, 400, {}},         // empty
  };
  for (const Case& c : cases) {
    IdMaker ids;
    GroundTextureCache cache;
    create_ground_cache(cache, 9, 128, 0, ids.maker());
    dirty_chunks(cache);
    mark_ground_cells(cache, c.i0, c.j0, c.i1, c.j1);
    EXPECT_EQ(dirty_chunks(cache), c.chunks) << c.i0 << "," << c.j0 << " .. " << c.i1 << "," << c.j1;
  }
  // World rectangles: spacing 2, so x 240..260 is cells 120..130, and the
  // field's far edge belongs to the last cell.
  IdMaker ids;
  GroundTextureCache cache;
  create_ground_cache(cache, 9, 128, 0, ids.maker());
  dirty_chunks(cache);
  mark_ground_area(cache, 2.0f, 240.0f, 0.0f, 260.0f, 5.0f);
  EXPECT_EQ(dirty_chunks(cache), (std::set<int>{0, 1}));
  mark_ground_area(cache, 2.0f, 2048.0f, 2048.0f, 2048.0f, 2048.0f);
  EXPECT_EQ(dirty_chunks(cache), (std::set<int>{63}));
  mark_ground_area(cache, 2.0f, 2048.5f, 0.0f, 3000.0f, 10.0f);
  mark_ground_area(cache, 0.0f, 0.0f, 0.0f, 10.0f, 10.0f);
  EXPECT_TRUE(dirty_chunks(cache).empty());
}

TEST(GroundCache, FrameCounterRestartsAtOneAfterTheLargestInt) {
  IdMaker ids;
  GroundTextureCache cache;
  create_ground_cache(cache, 6, 64, 0, ids.maker());
  int start = cache.frame;
  advance_ground_frame(cache);
  EXPECT_EQ(cache.frame, start + 1);
  cache.frame = INT_MAX;
  advance_ground_frame(cache);
  EXPECT_EQ(cache.frame, 1);
  advance_ground_frame(cache);
  EXPECT_EQ(cache.frame, 2);
}

TEST(GroundCache, NodeUsesTheFinestWindowHoldingItElseItsChunk) {
  IdMaker ids;
  GroundTextureCache cache;
  create_ground_cache(cache, 9, 128, 1, ids.maker());
  scroll_ground_cache(cache, 300, 300);
  std::map<TileKey, int> tiles = textures_by_tile(drain(cache));
  // Windows around cell 300: level 1 covers cells 292..307, level 2
  // 288..319, level 3 272..335, level 5 192..447.
  struct Case {
    int d, a, b;
    int level;  // -1: chunk
    TileSquare square;
  } cases[] = {
      {9, 150, 150, 1, {150, 150, 2}},  // 2 cells at the camera
      {9, 165, 150, 3, {160, 144, 8}},  // cell 330: only level 3 reaches it
      {8, 74, 74, 1, {148, 148, 2}},    // 4 cells fit a level-1 tile
      {8, 72, 72, 2, {144, 144, 4}},    // cell 288: outside level 1's window
      {6, 18, 18, 3, {144, 144, 8}},    // 16 cells need level 3
      {6, 9, 9, -1, {64, 64, 64}},      // cell 144: outside levels 3 to 5
      {4, 4, 4, 5, {128, 128, 32}},     // 64 cells need level 5
      {9, 0, 0, -1, {0, 0, 64}},        // far away
      {9, 511, 300, -1, {448, 256, 64}},
      {3, 2, 2, -1, {128, 128, 64}},    // wider than any tile: its chunk
  };
  for (const Case& c : cases) {
    NodeTexture node = node_ground_texture(cache, c.d, c.a, c.b);
    SCOPED_TRACE(testing::Message() << "node " << c.d << " (" << c.a << ", " << c.b << ")");
    EXPECT_EQ(node.level, c.level);
    EXPECT_EQ(node.square.column, c.square.column);
    EXPECT_EQ(node.square.row, c.square.row);
    EXPECT_EQ(node.square.tiles, c.square.tiles);
    if (c.level >= 0) {
      int tiles_per_tile = 1 << c.level;
      EXPECT_EQ(node.texture, tiles.at({c.level, c.square.column / tiles_per_tile, c.square.row / tiles_per_tile}));
    } else {
      int index = c.square.column / CHUNK_TILES + cache.chunks_per_side * (c.square.row / CHUNK_TILES);
      EXPECT_EQ(node.texture, cache.chunk_texture[static_cast<size_t>(index)]);
    }
  }
}

TEST(GroundCache, PlaceholderIsACheckerboardDarkerForCoarserLevels) {
  const int brightness[CACHE_LEVELS] = {255, 212, 170, 127, 85, 42};
  const int size = 128;
  std::vector<uint8_t> rgb;
  for (int level = 0; level < CACHE_LEVELS; ++level) {
    cache_placeholder(level, size, rgb);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(size * size * 3));
    auto at = [&](int x, int y) { return rgb[static_cast<size_t>((x + size * y) * 3)]; };
    int square = 64 >> level;
    SCOPED_TRACE(testing::Message() << "level " << level);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rgb[static_cast<size_t>(k)], brightness[level]);
    uint8_t light = at(0, 0), dark = at(square, 0);
    EXPECT_LT(dark, light);
    EXPECT_EQ(at(square - 1, square - 1), light);
    EXPECT_EQ(at(0, square), dark);
    EXPECT_EQ(at(square, square), light);
    EXPECT_EQ(at(size - 1, 0), ((size - 1) / square) % 2 == 0 ? light : dark);
  }
}

}  // namespace

TEST(GroundCache, NodeSkipsATileNotRenderedYetForTheNextCoarserPicture) {
  IdMaker ids;
  GroundTextureCache cache;
  create_ground_cache(cache, 9, 128, 1, ids.maker());
  scroll_ground_cache(cache, 300, 300);
  std::map<TileKey, int> tiles = textures_by_tile(drain(cache));
  // The level-1 tile at the camera (cells 300..303) has not been drawn:
  // the level-2 tile holding the same ground stands in for it.
  CacheLevel& level1 = cache.levels[1];
  level1.valid[static_cast<size_t>((75 & 3) + 4 * (75 & 3))] = 0;
  NodeTexture node = node_ground_texture(cache, 9, 150, 150);
  EXPECT_EQ(node.level, 2);
  EXPECT_EQ(node.texture, tiles.at({2, 37, 37}));
  // A node whose own tile is drawn keeps it.
  EXPECT_EQ(node_ground_texture(cache, 9, 148, 148).level, 1);
}
