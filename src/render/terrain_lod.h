// The terrain's level-of-detail quadtree: which squares of the height grid
// are refined around the camera, and the triangle fans that cover the rest.
// No OpenGL here: the drawing side receives the fans through a sink.
//
// Level d = 0 .. N (N = the terrain's grid_shift) has 2^d x 2^d nodes. Node
// (a, b) of level d is the square of 2^(N-d+1) cells per side whose centre
// is grid vertex ((2a + 1) h, (2b + 1) h), h = 2^(N-d). Nodes are numbered
// level by level, the coarser levels first.
//
// Every node carries an error value, a squared horizontal distance: the
// node is refined while the camera is closer than its square root. Two
// arrays of them exist, one read by the drawing while the other is being
// recomputed a slice at a time; they swap when a pass is complete.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Terrain;

// Budget units are charged for the height samples a pass examines: one unit
// per this many samples.
constexpr int LOD_SAMPLES_PER_UNIT = 64;
// Budget of the main loop's per-frame update.
constexpr int LOD_FRAME_BUDGET = 1000;
// The deepest grid the tree is built for (its node arrays grow by 4 a level).
constexpr int LOD_MAX_LEVELS = 14;

// A rectangle of nodes of one level (inclusive ranges).
struct LodWindow {
  int first_a = 0, last_a = -1;
  int first_b = 0, last_b = -1;
};

// Where the incremental error pass stopped, so the next call resumes there.
struct LodCursor {
  int level = 0;        // level being computed, from N down to 0
  int row = 0;          // node row b within the level
  int column = 0;       // node column a within the row
  int sample_row = 0;   // next row of height samples inside the node
  float deviation = 0;  // the node's largest deviation found so far
};

struct TerrainLod {
  int levels = -1;  // N; -1 until prepared for a terrain
  double detail_factor = 0.0025;  // ground geometric detail factor
  std::vector<uint64_t> refine;   // one bit per node, rebuilt every frame
  std::array<std::vector<float>, 2> errors;
  int errors_in_use = 0;  // the array the refinement reads
  // Each node's largest height deviation from its coarse surface, as its
  // error was last worked out from (a region update reuses those of the
  // nodes whose ground did not change).
  std::vector<float> deviations;
  // The deviation of every row of the nodes of the coarse levels 0 ..
  // row_levels (each node's rows in turn, level by level from row_first),
  // so a region update rescans only the rows it changed in those wide nodes.
  int row_levels = -1;
  std::vector<size_t> row_first;
  std::vector<float> row_deviations;
  LodCursor cursor;
  long samples_last_update = 0;  // height samples the last update examined
  // The forced window of each level (index = level) from the last
  // refinement; level 0 is the root alone.
  std::vector<LodWindow> windows;
};

// How far the ground is drawn beyond the field's border, where the border's
// heights carry on outwards (as the ground contact has them): past the
// view's far plane, so no edge of the world is ever seen.
constexpr float TERRAIN_BEYOND_FIELD = 8000;  // ft

// The camera a frame is drawn for. With culling on, nodes whose box lies
// wholly behind the camera's plane are skipped (a node on the border with
// the ground beyond it).
struct LodView {
  float position[3] = {0, 0, 0};
  float direction[3] = {0, 0, -1};  // the viewing direction
  bool cull = true;
};

// A fan vertex as grid indices: vertex (i, j) lies at
// (i * spacing, height, j * spacing).
struct TerrainFanVertex {
  int i = 0, j = 0;
};

// Receives the walk's output. `node` comes once before the fans of each node
// whose unrefined quadrants are fanned (so its ground texture can be bound);
// `fan` gets one triangle fan, centre vertex first, counter-clockwise seen
// from above (+y). A node's fans follow its `node` call without anything in
// between.
struct TerrainFanSink {
  void* context = nullptr;
  void (*node)(void* context, int level, int a, int b) = [](void*, int, int, int) {};
  void (*fan)(void* context, const TerrainFanVertex* vertices, int count) = [](void*, const TerrainFanVertex*, int) {};
};

// Index of node (a, b) of level d in the per-node arrays.
inline size_t lod_node_index(int level, int a, int b) {
  return ((size_t{1} << (2 * level)) - 1) / 3 + static_cast<size_t>(a) + (static_cast<size_t>(b) << level);
}
// Number of nodes of a tree with levels 0 .. levels.
inline size_t lod_node_count(int levels) { return ((size_t{1} << (2 * (levels + 1))) - 1) / 3; }

inline bool lod_refined(const TerrainLod& lod, int level, int a, int b) {
  size_t n = lod_node_index(level, a, b);
  return (lod.refine[n >> 6] >> (n & 63)) & 1;
}
inline void set_lod_refined(TerrainLod& lod, int level, int a, int b) {
  size_t n = lod_node_index(level, a, b);
  lod.refine[n >> 6] |= uint64_t{1} << (n & 63);
}
// The error value of a node that the refinement reads.
inline float lod_error(const TerrainLod& lod, int level, int a, int b) {
  return lod.errors[lod.errors_in_use][lod_node_index(level, a, b)];
}

// Sizes every array for the terrain and runs one complete error pass.
// False (and an empty tree) when the terrain has no valid grid.
bool prepare_terrain_lod(TerrainLod& lod, const Terrain& t, double detail_factor);
void release_terrain_lod(TerrainLod& lod);

// Recomputes node errors into the array not in use, finest level first,
// row by row, for at most `budget` units of LOD_SAMPLES_PER_UNIT height
// samples (every call with a positive budget makes some progress); the next
// call resumes where this one stopped. A negative budget starts the pass
// afresh and completes it. True when a pass completed (the arrays swapped).
bool UpdateTerrainLod(TerrainLod& lod, const Terrain& t, int budget);

// The heights of the vertex rectangle (inclusive) changed: the errors of
// the nodes holding those vertices, and of every coarser node whose error
// depends on theirs, are worked out again in both arrays, so the refinement
// reads what a complete pass would give. A pass under way takes the node it
// was in again from its first row.
void UpdateTerrainLodRegion(TerrainLod& lod, const Terrain& t, int i0, int j0, int i1, int j1);

// Rebuilds the refine bits for a camera at (camera_x, camera_z): the coarse
// levels in full, the forced windows around the camera, then every node
// whose error exceeds its squared horizontal distance from the camera.
void refine_terrain_lod(TerrainLod& lod, const Terrain& t, float camera_x, float camera_z);

// Walks the refined tree front to back and hands its triangle fans to the
// sink. Returns the number of fan vertices sent.
int walk_terrain_lod(const TerrainLod& lod, const Terrain& t, const LodView& view, const TerrainFanSink& sink);

// Whether the refinement leaves a crack: an unrefined node with a refined
// node of the next finer level across one of its edges. Logs
// "Found a crack!" once per call when it does.
bool check_terrain_lod_cracks(const TerrainLod& lod);
