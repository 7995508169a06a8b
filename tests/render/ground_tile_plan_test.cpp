/*
 * Checks how plan_ground_tile turns one square of a synthetic terrain into draw lists: the map
 * tiles inside it, the decals that overlap it (whole or split into pieces), and the low-detail
 * textures that light it, all in the square's pixel space. Field builds the terrain and its
 * low-detail layout, and add_decal registers decals in the buckets the planner searches. The tests
 * also check decal_pieces_per_side, that a plan's buffers keep their storage when it is planned
 * again, and the renderer-name check in detect_decal_split.
 */
#include "render/ground_tile_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "render/low_detail.h"
#include "track/terrain.h"

namespace {

// A field of 2^shift tiles per side, spacing 2, tile kinds in a pattern
// and kind k drawn with texture 100 + k; low-detail texture k gets id 10 + k.
struct Field {
  Terrain t;
  LowDetailTextures low;
  explicit Field(int shift) {
    t.grid_shift = shift;
    // With tile_size 4 and spacing 2 a tile spans two cells, so shift 3 gives 2 << 3 = 16 cells
    // and 17 grid points per side.
    t.grid_size = (2 << shift) + 1;
    t.spacing = 2.0f;
    t.tile_size = 4.0f;
    // The extent is cells times spacing: 16 cells of 2 units for shift 3 give 32, the same as 8
    // tiles of 4 units.
    t.extent = 2.0f * static_cast<float>(2 << shift);
    int tiles = 1 << shift;
    t.tile_map.resize(static_cast<size_t>(tiles * tiles));
    // The kind pattern (tx + 3 * tz) % 7 makes neighbouring tiles differ, so a wrong tile lookup
    // shows; tile (2, 1), for example, gets kind 5.
    for (int tz = 0; tz < tiles; ++tz)
      for (int tx = 0; tx < tiles; ++tx) t.tile_map[static_cast<size_t>(tx + tiles * tz)] = static_cast<uint8_t>((tx + 3 * tz) % 7);
    t.tile_count = 7;
    for (int k = 0; k < 7; ++k) t.tile_texture[static_cast<size_t>(k)] = 100 + k;
    layout_low_detail(low, t);
    // The ids 10 + k let the lights test check each light's texture against its index.
    for (size_t k = 0; k < low.texture.size(); ++k) low.texture[k] = 10 + static_cast<int>(k);
  }
  // Adds a decal and lists it in the buckets, as the decals file does.
  void add_decal(float x, float z, float angle, float size, float aspect, int texture) {
    Decal d;
    d.x = x, d.z = z, d.angle = angle, d.size = size, d.aspect = aspect, d.texture = texture;
    d.sin_angle = std::sin(angle), d.cos_angle = std::cos(angle);
    t.decals.push_back(d);
    // The decal is pushed before it is bucketed, so its index is the new size less one.
    insert_decal_bucket(t, static_cast<int>(t.decals.size()) - 1);
  }
};

// Collapses runs of pieces from one decal into a single index, so a split decal counts once; this
// relies on a decal's pieces lying next to each other in the plan.
std::vector<int> decal_indices(const GroundTilePlan& plan) {
  std::vector<int> indices;
  for (const PlanDecal& d : plan.decals)
    if (indices.empty() || indices.back() != d.decal) indices.push_back(d.decal);
  return indices;
}

TEST(GroundTilePlan, TilesOfTheMapInsideTheSquare) {
  Field field(3);  // 8 x 8 tiles
  GroundTilePlan plan;
  struct Case {
    TileSquare square;
    int target, count;
  } cases[] = {{{2, 4, 4}, 256, 16}, {{6, 6, 4}, 256, 4}, {{0, 0, 64}, 128, 64}, {{5, 3, 1}, 64, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "square " << c.square.column << "," << c.square.row << " x" << c.square.tiles);
    plan_ground_tile(plan, field.t, field.low, c.square, c.target, false);
    ASSERT_EQ(plan.tiles.size(), static_cast<size_t>(c.count));
    float pixels = static_cast<float>(c.target) / static_cast<float>(c.square.tiles);
    std::set<std::pair<int, int>> seen;
    for (const PlanTile& tile : plan.tiles) {
      EXPECT_FLOAT_EQ(tile.x1 - tile.x0, pixels);
      EXPECT_FLOAT_EQ(tile.y1 - tile.y0, pixels);
      // Recovers the tile's map column from its pixel offset: in the first case x0 = 128 at 64
      // pixels a tile gives column 2 + 2 = 4. lround absorbs float error.
      int tx = c.square.column + static_cast<int>(std::lround(tile.x0 / pixels));
      int tz = c.square.row + static_cast<int>(std::lround(tile.y0 / pixels));
      ASSERT_TRUE(tx >= 0 && tx < 8 && tz >= 0 && tz < 8) << tx << "," << tz;
      // The set fails the test if any tile is planned twice.
      EXPECT_TRUE(seen.insert({tx, tz}).second);
      EXPECT_EQ(tile.kind, (tx + 3 * tz) % 7) << tx << "," << tz;
      EXPECT_EQ(tile.texture, 100 + tile.kind);
    }
  }
}

TEST(GroundTilePlan, DecalsOverlappingTheSquareOnceInIndexOrder) {
  Field field(5);  // extent 128, buckets 16 units wide
  field.add_decal(110, 110, 0, 4, 1, 1);      // 0: far away
  field.add_decal(40, 40, 0, 40, 1, 2);       // 1: in several buckets
  // With aspect 3 and angle 0 the length along x is 2 * 3 = 6, so the decal spans x 37..43; its
  // width of 2 spans z 39..41.
  field.add_decal(40, 40, 0, 2, 3, 3);        // 2: x 37..43, z 39..41
  field.add_decal(50, 20, 0, 4, 1, 4);        // 3: shares a bucket, outside
  field.add_decal(33, 47, 0.3f, 3, 2, 5);     // 4: turned
  field.add_decal(50, 40, 0, 4, 1, 6);        // 5: only touches the edge x = 48
  GroundTilePlan plan;
  // Tile 8 starts at 8 * 4 = 32 world units and 4 tiles span 16 units, so 256 pixels give 16
  // pixels a unit.
  const TileSquare square{8, 8, 4};  // world 32..48, 16 pixels a unit
  plan_ground_tile(plan, field.t, field.low, square, 256, false);
  // Decal 5 spans x 48..52 and only touches the square's edge at 48, so touching does not count as
  // overlapping; decal 3 shares a bucket but lies at z 18..22, outside the square.
  EXPECT_EQ(decal_indices(plan), (std::vector<int>{1, 2, 4}));
  ASSERT_EQ(plan.decals.size(), 3u);

  const PlanDecal& small = plan.decals[1];
  EXPECT_EQ(small.texture, 3);
  // Pixels are (world - 32) * 16: x 37..43 becomes 80..176 and z 39..41 becomes 112..144. Corners
  // go round from (x0, y0), with s along the length and t across.
  const float x[4] = {80, 176, 176, 80}, y[4] = {112, 112, 144, 144};
  const float s[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(small.x[k], x[k], 1e-3f) << k;
    EXPECT_NEAR(small.y[k], y[k], 1e-3f) << k;
    EXPECT_EQ(small.s[k], s[k]);
    EXPECT_EQ(small.t[k], t[k]);
  }

  // The turned decal is its rectangle (length along s) and fills the box
  // the buckets were chosen by.
  const PlanDecal& turned = plan.decals[2];
  const Decal& d = field.t.decals[4];
  // Edge 0 to 1 follows s, the length, and edge 0 to 3 follows t, the width.
  float length = std::hypot(turned.x[1] - turned.x[0], turned.y[1] - turned.y[0]);
  float width = std::hypot(turned.x[3] - turned.x[0], turned.y[3] - turned.y[0]);
  EXPECT_NEAR(length, d.size * d.aspect * 16, 1e-2f);
  EXPECT_NEAR(width, d.size * 16, 1e-2f);
  // The half extents of the turned rectangle's axis-aligned box: for size 3, aspect 2 and angle
  // 0.3, half_x is 3 cos 0.3 + 1.5 sin 0.3, about 3.31, and half_z is 1.5 cos 0.3 + 3 sin 0.3,
  // about 2.32.
  float half_x = std::fabs(d.size * d.aspect * d.cos_angle * 0.5f) + std::fabs(d.size * d.sin_angle * 0.5f);
  float half_z = std::fabs(d.size * d.cos_angle * 0.5f) + std::fabs(d.size * d.aspect * d.sin_angle * 0.5f);
  auto [x_low, x_high] = std::minmax_element(std::begin(turned.x), std::end(turned.x));
  auto [y_low, y_high] = std::minmax_element(std::begin(turned.y), std::end(turned.y));
  EXPECT_NEAR(*x_low, (d.x - half_x - 32) * 16, 1e-2f);
  EXPECT_NEAR(*x_high, (d.x + half_x - 32) * 16, 1e-2f);
  EXPECT_NEAR(*y_low, (d.z - half_z - 32) * 16, 1e-2f);
  EXPECT_NEAR(*y_high, (d.z + half_z - 32) * 16, 1e-2f);
}

TEST(GroundTilePlan, PiecesPerSideOfLargeDecals) {
  // Sizes up to 256 give one piece a side, and each doubling beyond that doubles the count, so 300
  // gives 2 and 1025 gives 8. NaN gives 1, and a huge size is capped at 64.
  const std::pair<float, int> cases[] = {{100, 1}, {256, 1}, {257, 2},  {300, 2},        {512, 2},
                                         {513, 4}, {1024, 4}, {1025, 8}, {NAN, 1}, {1e30f, 64}};
  for (auto [size, pieces] : cases) EXPECT_EQ(decal_pieces_per_side(size), pieces) << size;
}

TEST(GroundTilePlan, SplitDecalPiecesTileTheDecalExactly) {
  struct Case {
    float size;
    int pieces;
  } cases[] = {{1024, 4}, {300, 2}, {200, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size);
    Field field(5);
    field.add_decal(40, 60, 0.7f, c.size, 1.5f, 9);
    GroundTilePlan whole, split;
    const TileSquare square{8, 8, 8};
    plan_ground_tile(whole, field.t, field.low, square, 256, false);
    plan_ground_tile(split, field.t, field.low, square, 256, true);
    ASSERT_EQ(whole.decals.size(), 1u);
    // A size of 1024 is split into 4 pieces a side, so 16 pieces; a size of 200 stays whole.
    ASSERT_EQ(split.decals.size(), static_cast<size_t>(c.pieces * c.pieces));
    const PlanDecal& w = whole.decals[0];
    std::set<std::pair<float, float>> cells;
    double area = 0;
    for (const PlanDecal& piece : split.decals) {
      EXPECT_EQ(piece.texture, 9);
      float s0 = *std::min_element(piece.s, piece.s + 4), s1 = *std::max_element(piece.s, piece.s + 4);
      float t0 = *std::min_element(piece.t, piece.t + 4), t1 = *std::max_element(piece.t, piece.t + 4);
      // Each piece covers an equal share of the texture: a quarter of s and of t when there are 4
      // pieces a side.
      EXPECT_FLOAT_EQ(s1 - s0, 1.0f / static_cast<float>(c.pieces));
      EXPECT_FLOAT_EQ(t1 - t0, 1.0f / static_cast<float>(c.pieces));
      // Keying by the lowest texture corner catches duplicates. With n squared distinct pieces of
      // side 1/n, an area summing to 1 shows that they cover the texture once.
      EXPECT_TRUE(cells.insert({s0, t0}).second) << "piece drawn twice";
      area += static_cast<double>(s1 - s0) * (t1 - t0);
      // Each corner lies where the whole decal shows that texture point.
      for (int k = 0; k < 4; ++k) {
        // Maps the piece's texture point through the whole decal: corner 0 is the origin, edge 0
        // to 1 is the s axis and edge 0 to 3 is the t axis.
        float ex = w.x[0] + piece.s[k] * (w.x[1] - w.x[0]) + piece.t[k] * (w.x[3] - w.x[0]);
        float ey = w.y[0] + piece.s[k] * (w.y[1] - w.y[0]) + piece.t[k] * (w.y[3] - w.y[0]);
        EXPECT_NEAR(piece.x[k], ex, 1e-2f);
        EXPECT_NEAR(piece.y[k], ey, 1e-2f);
      }
    }
    EXPECT_DOUBLE_EQ(area, 1.0);
  }
}

TEST(GroundTilePlan, LowDetailTexturesLightTheSquareOnceWithTheirOwnVertices) {
  struct Case {
    int shift;
    TileSquare square;
    std::vector<int> lights;
    float covered;  // share of the target lit: less past the field's edge
  } cases[] = {
      {9, {192, 192, 64}, {0, 1, 3, 4}, 1.0f},  // a chunk across four textures
      {9, {480, 480, 32}, {8}, 1.0f},           // the last, smaller texture
      {9, {223, 0, 2}, {0, 1}, 1.0f},           // cells 446..450
      {9, {0, 0, 1}, {0}, 1.0f},
      {5, {0, 0, 64}, {0}, 0.25f},              // a chunk wider than the field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << c.shift << " square " << c.square.column << "," << c.square.row);
    Field field(c.shift);
    GroundTilePlan plan;
    const int target = 256;
    plan_ground_tile(plan, field.t, field.low, c.square, target, false);
    std::vector<int> indices;
    for (const PlanLight& light : plan.lights) indices.push_back(light.index);
    EXPECT_EQ(indices, c.lights);

    // A tile is two cells wide, so a 64-tile square at 256 pixels gives 2 pixels a cell.
    float pixels_per_cell = static_cast<float>(target) / static_cast<float>(2 * c.square.tiles);
    float area = 0;
    for (size_t a = 0; a < plan.lights.size(); ++a) {
      const PlanLight& light = plan.lights[a];
      EXPECT_EQ(light.texture, 10 + light.index);
      area += (light.x1 - light.x0) * (light.y1 - light.y0);
      for (size_t b = a + 1; b < plan.lights.size(); ++b) {
        const PlanLight& other = plan.lights[b];
        // The strict comparisons let lights share an edge but not an area.
        bool overlap = light.x0 < other.x1 && other.x0 < light.x1 && light.y0 < other.y1 && other.y0 < light.y1;
        EXPECT_FALSE(overlap) << light.index << " and " << other.index;
      }
      // The texel a quad edge samples holds the vertex at that edge.
      int i = light.index % field.low.per_side, j = light.index / field.low.per_side;
      float size_i = static_cast<float>(low_detail_size(c.shift, i)), size_j = static_cast<float>(low_detail_size(c.shift, j));
      float first_i = static_cast<float>(low_detail_coverage(c.shift, i).first);
      float first_j = static_cast<float>(low_detail_coverage(c.shift, j).first);
      // Converts the quad's pixel edges back to field cells, starting from the square's first
      // cell, which is 2 * column.
      float cell_x0 = 2.0f * static_cast<float>(c.square.column) + light.x0 / pixels_per_cell;
      float cell_x1 = 2.0f * static_cast<float>(c.square.column) + light.x1 / pixels_per_cell;
      float cell_y0 = 2.0f * static_cast<float>(c.square.row) + light.y0 / pixels_per_cell;
      // Texture coordinate s lands on cell first + s * size - 0.5, so texel k's centre at (k +
      // 0.5) / size falls exactly on grid vertex first + k.
      EXPECT_NEAR(first_i + light.s0 * size_i - 0.5f, cell_x0, 1e-3f);
      EXPECT_NEAR(first_i + light.s1 * size_i - 0.5f, cell_x1, 1e-3f);
      EXPECT_NEAR(first_j + light.t0 * size_j - 0.5f, cell_y0, 1e-3f);
      EXPECT_GE(light.s0, 0.0f);
      EXPECT_LE(light.s1, 1.0f);
      EXPECT_LE(light.t1, 1.0f);
    }
    // With shift 5 the field is 32 tiles wide, so a 64-tile square is lit over only a quarter, 256
    // * 256 / 4 = 16384 pixels.
    EXPECT_FLOAT_EQ(area, c.covered * static_cast<float>(target * target));
  }
}

TEST(GroundTilePlan, ReusesItsBuffersForTheSameSquare) {
  Field field(5);
  for (int k = 0; k < 20; ++k) field.add_decal(8.0f + 5.0f * static_cast<float>(k), 60, 0.1f * static_cast<float>(k), 6, 1, k);
  GroundTilePlan plan;
  const TileSquare chunk{0, 0, 64};
  plan_ground_tile(plan, field.t, field.low, chunk, 256, true);
  ASSERT_EQ(plan.decals.size(), 20u);
  // Records each vector's storage. Replanning the same large square after a smaller one has to
  // reuse it, so the vectors must be emptied without losing capacity.
  const void* buffers[] = {plan.tiles.data(), plan.decals.data(), plan.lights.data(), plan.decal_order.data()};
  plan_ground_tile(plan, field.t, field.low, {8, 8, 4}, 256, true);
  plan_ground_tile(plan, field.t, field.low, chunk, 256, true);
  const void* again[] = {plan.tiles.data(), plan.decals.data(), plan.lights.data(), plan.decal_order.data()};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(buffers[k], again[k]) << k;
  EXPECT_EQ(plan.decals.size(), 20u);
}

TEST(GroundTilePlan, DetectsTheCardThatNeedsDecalsSplit) {
  // Only the first renderer name asks for split decals; a similar name without its suffix, the
  // other name and a null pointer all give false.
  EXPECT_TRUE(detect_decal_split("ATI Radeon X1270 (Microsoft Corporation - WDDM)"));
  EXPECT_FALSE(detect_decal_split("ATI Radeon X1300"));
  EXPECT_FALSE(detect_decal_split("Mesa llvmpipe"));
  EXPECT_FALSE(detect_decal_split(nullptr));
}

}  // namespace
