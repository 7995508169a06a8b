// Plans one ground picture: tiles, decals and lighting of a tile-map square.
#include "render/ground_tile_plan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/log.h"
#include "render/low_detail.h"
#include "track/terrain.h"

namespace {

// Bounds the pieces of absurdly large decals from a damaged file.
constexpr int MAX_DECAL_PIECES = 64;

// Clamps a bucket coordinate into 0..DECAL_BUCKETS_PER_SIDE-1. Negative values and NaN fail the >=
// test and go to cell 0, and values at or past the last cell go to the last cell. Otherwise the
// floor is taken, so 3.7 gives cell 3.
int bucket_cell(float value) {
  if (!(value >= 0.0f)) return 0;
  if (value >= DECAL_BUCKETS_PER_SIDE - 1) return DECAL_BUCKETS_PER_SIDE - 1;
  return static_cast<int>(std::floor(value));
}

// Maps world coordinates to the target's pixels.
struct Target {
  // These are in world units, and pixels_per_unit turns a world offset from them into target
  // pixels.
  float origin_x, origin_z;  // the square's first corner in the world
  float pixels_per_unit;
};

// The decals whose buckets overlap the world rectangle, each once, in
// increasing index order.
void gather_decals(GroundTilePlan& plan, const Terrain& t, float x0, float z0, float x1, float z1) {
  // Cleared before the early return, so a terrain without decals or extent leaves no stale order
  // from an earlier square.
  plan.decal_order.clear();
  if (t.decals.empty() || !(t.extent > 0.0f)) return;
  // decal_seen only grows, and is all zero between calls.
  if (plan.decal_seen.size() < t.decals.size()) plan.decal_seen.resize(t.decals.size(), 0);
  // The bucket grid spans 0..extent on both world axes, with DECAL_BUCKETS_PER_SIDE cells per
  // side.
  float scale = DECAL_BUCKETS_PER_SIDE / t.extent;
  // The bucket ranges are inclusive, because the rectangle's far edge lies inside its own bucket
  // and the loops run with <=.
  int bx0 = bucket_cell(x0 * scale), bx1 = bucket_cell(x1 * scale);
  int bz0 = bucket_cell(z0 * scale), bz1 = bucket_cell(z1 * scale);
  for (int bz = bz0; bz <= bz1; ++bz) {
    for (int bx = bx0; bx <= bx1; ++bx) {
      // Buckets are stored row by row, at bx + N * bz. A decal listed in several buckets is taken
      // once, and indices outside the decal table are skipped.
      for (int index : t.decal_buckets[static_cast<size_t>(bx + DECAL_BUCKETS_PER_SIDE * bz)]) {
        if (index < 0 || static_cast<size_t>(index) >= t.decals.size() || plan.decal_seen[static_cast<size_t>(index)])
          continue;
        plan.decal_seen[static_cast<size_t>(index)] = 1;
        plan.decal_order.push_back(index);
      }
    }
  }
  // Only the flags set above are cleared, which restores the all-zero rule at a cost proportional
  // to the decals found rather than the whole table.
  for (int index : plan.decal_order) plan.decal_seen[static_cast<size_t>(index)] = 0;
  // Sorting gives the plan its increasing decal-index order, independent of bucket walk order.
  std::sort(plan.decal_order.begin(), plan.decal_order.end());
}

// Adds the decal's quads: its rectangle runs size * aspect along (cos, -sin)
// and size along (sin, cos) in (x, z), turned the way statue headings turn.
void add_decal(GroundTilePlan& plan, int index, const Decal& d, const Target& target, int pieces) {
  // These are half the rectangle's length and width. For example, size 10 and aspect 2 give 10 and
  // 5.
  float half_length = d.size * d.aspect * 0.5f, half_width = d.size * 0.5f;
  float ux = d.cos_angle * half_length, uz = -d.sin_angle * half_length;
  float vx = d.sin_angle * half_width, vz = d.cos_angle * half_width;
  // Each piece covers step of the 0..1 texture square on each axis.
  float step = 1.0f / static_cast<float>(pieces);
  for (int b = 0; b < pieces; ++b) {
    for (int a = 0; a < pieces; ++a) {
      PlanDecal quad;
      quad.decal = index;
      quad.texture = d.texture;
      // The last piece ends at exactly 1, because pieces * step may round short of it and leave a
      // sliver uncovered.
      float s0 = static_cast<float>(a) * step, s1 = a + 1 == pieces ? 1.0f : static_cast<float>(a + 1) * step;
      float t0 = static_cast<float>(b) * step, t1 = b + 1 == pieces ? 1.0f : static_cast<float>(b + 1) * step;
      // The corners run (s0,t0), (s1,t0), (s1,t1), (s0,t1), in order around the piece.
      const float corner_s[4] = {s0, s1, s1, s0}, corner_t[4] = {t0, t0, t1, t1};
      for (int k = 0; k < 4; ++k) {
        // -1..1 across the rectangle's length (p) and width (q).
        float p = corner_s[k] * 2.0f - 1.0f, q = corner_t[k] * 2.0f - 1.0f;
        // The corner is the centre plus p along the length vector plus q along the width vector.
        // For example, p = q = -1 gives the corner centre - u - v.
        float wx = d.x + p * ux + q * vx, wz = d.z + p * uz + q * vz;
        // World x becomes target x and world z becomes target y, both measured from the square's
        // origin.
        quad.x[k] = (wx - target.origin_x) * target.pixels_per_unit;
        quad.y[k] = (wz - target.origin_z) * target.pixels_per_unit;
        quad.s[k] = corner_s[k];
        quad.t[k] = corner_t[k];
      }
      // Each piece is its own quad, so a decal adds pieces * pieces quads.
      plan.decals.push_back(quad);
    }
  }
}

void plan_decals(GroundTilePlan& plan, const Terrain& t, const Target& target, float x0, float z0, float x1, float z1,
                 bool split_large_decals) {
  gather_decals(plan, t, x0, z0, x1, z1);
  for (int index : plan.decal_order) {
    const Decal& d = t.decals[static_cast<size_t>(index)];
    // These are the half-extents of the rotated rectangle's axis-aligned box, |u| + |v| per axis.
    // With size 10 and aspect 2, angle 0 gives half_x 10 and half_z 5, and a quarter turn swaps
    // them.
    float half_x = std::fabs(d.size * d.aspect * d.cos_angle * 0.5f) + std::fabs(d.size * d.sin_angle * 0.5f);
    float half_z = std::fabs(d.size * d.cos_angle * 0.5f) + std::fabs(d.size * d.aspect * d.sin_angle * 0.5f);
    // A box that only touches the square's edge paints nothing inside it.
    if (!(d.x + half_x > x0 && d.x - half_x < x1 && d.z + half_z > z0 && d.z - half_z < z1)) continue;
    // Without splitting, each decal is a single quad.
    add_decal(plan, index, d, target, split_large_decals ? decal_pieces_per_side(d.size) : 1);
  }
}

// The low-detail textures over the square of cells c0..c1 by r0..r1, each
// clipped to the cells it is drawn over (which stop at the field's edge),
// with texture coordinates at pixel centres: pixel x of texture i holds
// the vertex at its coverage's first cell + x.
void plan_lights(GroundTilePlan& plan, const LowDetailTextures& low, int c0, int r0, int c1, int r1,
                 float pixels_per_cell) {
  // Every texture of the per_side by per_side grid is tried, and only those whose drawn span
  // overlaps the square by at least one cell on both axes are kept.
  for (int j = 0; j < low.per_side; ++j) {
    CellSpan down = low_detail_drawn(low.grid_shift, j);
    int top = std::max(down.first, r0), bottom = std::min(down.last, r1);
    if (top >= bottom) continue;
    // Texture coordinates count from the coverage's first cell, which can differ from the first
    // cell actually drawn.
    float first_j = static_cast<float>(low_detail_coverage(low.grid_shift, j).first);
    float height = static_cast<float>(low_detail_size(low.grid_shift, j));
    for (int i = 0; i < low.per_side; ++i) {
      CellSpan across = low_detail_drawn(low.grid_shift, i);
      int left = std::max(across.first, c0), right = std::min(across.last, c1);
      if (left >= right) continue;
      float first_i = static_cast<float>(low_detail_coverage(low.grid_shift, i).first);
      float width = static_cast<float>(low_detail_size(low.grid_shift, i));
      PlanLight light;
      light.index = i + low.per_side * j;
      // A texture table shorter than the grid yields texture 0 for the missing entries.
      light.texture = static_cast<size_t>(light.index) < low.texture.size() ? low.texture[static_cast<size_t>(light.index)] : 0;
      light.x0 = static_cast<float>(left - c0) * pixels_per_cell;
      light.x1 = static_cast<float>(right - c0) * pixels_per_cell;
      light.y0 = static_cast<float>(top - r0) * pixels_per_cell;
      light.y1 = static_cast<float>(bottom - r0) * pixels_per_cell;
      // For example, with coverage first 8, width 17 and left 10, s0 = 2.5 / 17, the centre of
      // pixel 2, which holds vertex 10.
      light.s0 = (static_cast<float>(left) - first_i + 0.5f) / width;
      light.s1 = (static_cast<float>(right) - first_i + 0.5f) / width;
      light.t0 = (static_cast<float>(top) - first_j + 0.5f) / height;
      light.t1 = (static_cast<float>(bottom) - first_j + 0.5f) / height;
      plan.lights.push_back(light);
    }
  }
}

}  // namespace

// Doubles pieces until size / pieces is at most DECAL_SPLIT_SIZE, capped at MAX_DECAL_PIECES. Size
// 600 goes 1, 2, 4 (150 each), size 256 stays 1, and a NaN size stays 1 because the comparison
// fails.
int decal_pieces_per_side(float size) {
  int pieces = 1;
  while (pieces < MAX_DECAL_PIECES && size / static_cast<float>(pieces) > DECAL_SPLIT_SIZE) pieces *= 2;
  return pieces;
}

// Matches the name anywhere in the renderer string, and a null string gives false.
bool detect_decal_split(const char* renderer) {
  if (!renderer || !std::strstr(renderer, "ATI Radeon X1270")) return false;
  voxa_log("Working around ATI Radeon X1270 bug\n");
  return true;
}

void plan_ground_tile(GroundTilePlan& plan, const Terrain& t, const LowDetailTextures& low, const TileSquare& square,
                      int target_size, bool split_large_decals) {
  // The lists are cleared but keep their storage, so later squares reuse it.
  plan.tiles.clear();
  plan.decals.clear();
  plan.lights.clear();
  // A square of no tiles or an empty target plans nothing.
  if (square.tiles <= 0 || target_size <= 0) return;
  // For example, a 512-pixel target over 8 tiles gives 64 pixels per tile.
  float pixels_per_tile = static_cast<float>(target_size) / static_cast<float>(square.tiles);

  int map_tiles = terrain_tiles(t);
  // Tiles are planned only when the map holds all map_tiles² entries, but decals and lights below
  // are still planned either way.
  if (t.tile_map.size() >= static_cast<size_t>(map_tiles) * static_cast<size_t>(map_tiles)) {
    // The square is clipped to the map, while positions stay relative to the unclipped square, so
    // any part outside the map stays empty.
    int tz0 = std::max(square.row, 0), tz1 = std::min(square.row + square.tiles, map_tiles);
    int tx0 = std::max(square.column, 0), tx1 = std::min(square.column + square.tiles, map_tiles);
    for (int tz = tz0; tz < tz1; ++tz) {
      for (int tx = tx0; tx < tx1; ++tx) {
        PlanTile tile;
        tile.kind = t.tile_map[static_cast<size_t>(tx) + static_cast<size_t>(map_tiles) * static_cast<size_t>(tz)];
        tile.texture = t.tile_texture[static_cast<size_t>(tile.kind)];
        tile.x0 = static_cast<float>(tx - square.column) * pixels_per_tile;
        tile.x1 = static_cast<float>(tx + 1 - square.column) * pixels_per_tile;
        tile.y0 = static_cast<float>(tz - square.row) * pixels_per_tile;
        tile.y1 = static_cast<float>(tz + 1 - square.row) * pixels_per_tile;
        plan.tiles.push_back(tile);
      }
    }
  }

  // A tile spans two grid spacings of world. For example, spacing 4 gives 8 world units per tile,
  // and at 64 pixels per tile that is 8 pixels per unit.
  float tile_world = 2.0f * t.spacing;
  if (tile_world > 0.0f) {
    Target target{static_cast<float>(square.column) * tile_world, static_cast<float>(square.row) * tile_world,
                  pixels_per_tile / tile_world};
    float side = static_cast<float>(square.tiles) * tile_world;
    plan_decals(plan, t, target, target.origin_x, target.origin_z, target.origin_x + side, target.origin_z + side,
                split_large_decals);
  }

  // Low-detail cells are half a tile, so the cell indices double and each cell gets half a tile's
  // pixels.
  int c0 = 2 * square.column, r0 = 2 * square.row;
  plan_lights(plan, low, c0, r0, c0 + 2 * square.tiles, r0 + 2 * square.tiles, pixels_per_tile * 0.5f);
}
