// What rendering one ground picture draws, worked out without OpenGL: for
// a square of the tile map rendered into a D x D texture, the tile-map
// tiles with their material textures, the decals painted over them, and
// the low-detail textures whose shading is multiplied in last. Positions
// are pixels of the target: x grows with the grid column (world x), y
// with the grid row (world z), (0, 0) at the square's first cell. The
// OpenGL side walks the lists in order; the buffers are reused, so a plan
// allocates nothing once it has grown to the largest square's needs.
#pragma once

#include <cstdint>
#include <vector>

#include "render/ground_cache.h"

struct Terrain;
struct LowDetailTextures;

// Tile textures are drawn from 0.0625 to 0.9375 in both directions: the
// outer sixteenth of each tile picture on every side overlaps its
// neighbours and is not shown.
constexpr float TILE_TEXTURE_FIRST = 0.0625f;
constexpr float TILE_TEXTURE_LAST = 0.9375f;
// Graphics cards with the large-decal fault draw decals at most this size
// as one quad; larger ones are split.
constexpr float DECAL_SPLIT_SIZE = 256.0f;

struct PlanTile {
  int kind = 0;
  int texture = 0;  // the kind's texture id
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One quad of a decal (the whole decal, or one of its k x k pieces):
// corners in order around the rectangle with their texture coordinates.
struct PlanDecal {
  int decal = 0;  // index into the terrain's decal table
  int texture = 0;
  float x[4] = {}, y[4] = {};
  float s[4] = {}, t[4] = {};
};

// The part of the square one low-detail texture lights.
struct PlanLight {
  int index = 0;    // i + W * j
  int texture = 0;  // its id
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
};

struct GroundTilePlan {
  std::vector<PlanTile> tiles;
  std::vector<PlanDecal> decals;  // in increasing decal index
  std::vector<PlanLight> lights;
  // Gathering the decals from the buckets, each once.
  std::vector<int> decal_order;
  std::vector<uint8_t> decal_seen;
};

// Pieces per side a decal of `size` is cut into when large decals are
// split: 1 up to 256, else the smallest power of two k with size / k <= 256.
int decal_pieces_per_side(float size);
// True, with a log line, when the renderer string names the graphics card
// that draws large decals wrongly.
bool detect_decal_split(const char* renderer);

// Plans the square `square` of the terrain's tile map rendered into a
// target of target_size x target_size pixels; `split_large_decals` cuts
// decals larger than 256 into pieces.
void plan_ground_tile(GroundTilePlan& plan, const Terrain& t, const LowDetailTextures& low, const TileSquare& square,
                      int target_size, bool split_large_decals);
