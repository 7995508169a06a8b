/*
 * Tests the terrain level of detail. prepare_terrain_lod builds per-node errors from a height
 * field, refine_terrain_lod marks refined nodes for a camera position, and walk_terrain_lod sends
 * the chosen squares as triangle fans through a sink's node and fan callbacks. The fields come
 * from make_terrain. walk records each fan into a Frame, and the helpers check that the fans cover
 * each cell once, face up, share each inner edge and start at the centre of the node last
 * announced. Other tests follow the error buffers through budgeted, complete and regional updates
 * against a fresh preparation, and check forced windows, crack detection, culling, quadrant order
 * and allocation.
 */
#include "render/terrain_lod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "allocation_counter.h"
#include "platform/base/log.h"
#include "testkit.h"
#include "track/terrain.h"

namespace {

enum class Shape { flat, ridge, bumps };

// A square field of 2^(shift+1) cells per side.
Terrain make_terrain(int shift, float spacing, Shape shape, float amplitude = 1.0f) {
  Terrain t;
  t.grid_shift = shift;
  // The grid has 2^(shift+1) + 1 vertices per side. Shift 6 gives 129 vertices, 128 cells, and an
  // extent of 128 * spacing.
  t.grid_size = (1 << (shift + 1)) + 1;
  t.spacing = spacing;
  t.tile_size = 2 * spacing;
  t.extent = spacing * static_cast<float>(t.grid_size - 1);
  const int p = t.grid_size;
  t.heights.assign(static_cast<size_t>(p) * p, 0.0f);
  // A fixed seed, so each field is the same on every run.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (int j = 0; j < p; ++j) {
    for (int i = 0; i < p; ++i) {
      float h = 0;
      if (shape == Shape::ridge) {
        // The ridge runs along j. It peaks at 20 on the middle column p/2 and falls linearly to 0
        // at p/4 columns away; for p = 129 that is column 64, reaching zero 32 columns out.
        h = 20.0f * std::max(0.0f, 1.0f - std::fabs(static_cast<float>(i - p / 2)) / static_cast<float>(p / 4));
      } else if (shape == Shape::bumps) {
        const float x = static_cast<float>(i) / static_cast<float>(p), z = static_cast<float>(j) / static_cast<float>(p);
        // Two Gaussian bumps, peaking near (0.3, 0.7) and (0.75, 0.25) of the field, plus a little
        // noise so no area is exactly flat.
        h = 6.0f * std::exp(-60.0f * ((x - 0.3f) * (x - 0.3f) + (z - 0.7f) * (z - 0.7f))) +
            4.0f * std::exp(-90.0f * ((x - 0.75f) * (x - 0.75f) + (z - 0.25f) * (z - 0.25f))) + 0.02f * noise(random);
      }
      t.heights[static_cast<size_t>(i + p * j)] = amplitude * h;
    }
  }
  // The field's height range is stored on the Terrain along with the heights.
  auto [low, high] = std::minmax_element(t.heights.begin(), t.heights.end());
  t.min_height = *low;
  t.max_height = *high;
  return t;
}

struct Triangle {
  TerrainFanVertex v[3];
};

// What one walk sent: its triangles, and whether every fan came after a
// node call and was centred on that node.
struct Frame {
  // level stays -1 until the first node call, so a fan sent before any node counts as off centre.
  int level = -1, a = 0, b = 0;
  int levels = 0;
  std::vector<Triangle> triangles;
  std::vector<TerrainFanVertex> node_centres;  // in the order of the node calls
  int vertices_seen = 0;
  int fans_off_centre = 0;
  int returned = 0;
};

void on_node(void* context, int level, int a, int b) {
  Frame& f = *static_cast<Frame*>(context);
  f.level = level;
  f.a = a;
  f.b = b;
  // h is half a node's width in cells. With 6 levels, a level-6 node (a, b) is centred on vertex
  // (2a+1, 2b+1) and a level-5 node on (4a+2, 4b+2).
  const int h = 1 << (f.levels - level);
  f.node_centres.push_back({(2 * a + 1) * h, (2 * b + 1) * h});
}

void on_fan(void* context, const TerrainFanVertex* v, int count) {
  Frame& f = *static_cast<Frame*>(context);
  f.vertices_seen += count;
  // A fan's first vertex must be the centre of the most recently announced node.
  if (f.level < 0 || f.node_centres.empty() || v[0].i != f.node_centres.back().i || v[0].j != f.node_centres.back().j)
    ++f.fans_off_centre;
  // A fan of count vertices is split into count - 2 triangles, all sharing v[0].
  for (int k = 1; k + 1 < count; ++k) f.triangles.push_back({{v[0], v[k], v[k + 1]}});
}

Frame walk(const TerrainLod& lod, const Terrain& t, const LodView& view) {
  Frame f;
  f.levels = lod.levels;
  TerrainFanSink sink;
  sink.context = &f;
  sink.node = on_node;
  sink.fan = on_fan;
  // The walk's return value is later compared with the number of vertices the fans delivered.
  f.returned = walk_terrain_lod(lod, t, view, sink);
  return f;
}

LodView view_from(float x, float y, float z, float dx, float dy, float dz, bool cull) {
  LodView v;
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  v.direction[0] = dx;
  v.direction[1] = dy;
  v.direction[2] = dz;
  v.cull = cull;
  return v;
}

// Twice the signed area in x/z, positive when the triangle winds
// counter-clockwise seen from above (its normal points up).
long long doubled_area(const TerrainFanVertex& p, const TerrainFanVertex& q, const TerrainFanVertex& r) {
  const long long ux = q.i - p.i, uz = q.j - p.j, vx = r.i - p.i, vz = r.j - p.j;
  // For example, p = (0,0), q = (0,1), r = (1,0) gives uz = 1 and vx = 1, so 1 * 1 - 0 * 0 = 1,
  // which is positive.
  return uz * vx - ux * vz;
}

// How often each cell's sample point (offset so that it never lies on a fan
// edge: fan edges run along grid lines and diagonals) is covered.
std::vector<int> coverage(const Frame& f, int p) {
  // A field of p vertices per side has p - 1 cells per side.
  const int cells = p - 1;
  std::vector<int> covered(static_cast<size_t>(cells) * cells, 0);
  for (const Triangle& tri : f.triangles) {
    const int i0 = std::min({tri.v[0].i, tri.v[1].i, tri.v[2].i}), i1 = std::max({tri.v[0].i, tri.v[1].i, tri.v[2].i});
    const int j0 = std::min({tri.v[0].j, tri.v[1].j, tri.v[2].j}), j1 = std::max({tri.v[0].j, tri.v[1].j, tri.v[2].j});
    // Only cells inside the triangle's bounding box, clipped to the field, are tested.
    for (int j = std::max(j0, 0); j < std::min(j1, cells); ++j) {
      for (int i = std::max(i0, 0); i < std::min(i1, cells); ++i) {
        // The sample point is offset by (0.3, 0.6), so its i and j are never integers and neither
        // is i - j or i + j. It therefore never lies on a grid line or a diagonal.
        const double x = i + 0.3, z = j + 0.6;
        bool inside = true;
        for (int e = 0; e < 3; ++e) {
          const TerrainFanVertex& a = tri.v[e];
          const TerrainFanVertex& b = tri.v[(e + 1) % 3];
          // Each edge uses the same sign test as doubled_area with the sample point as the third
          // vertex. The point is inside only if all three values are positive, which is the upward
          // orientation.
          if ((b.j - a.j) * (x - a.i) - (b.i - a.i) * (z - a.j) <= 0) inside = false;
        }
        if (inside) ++covered[static_cast<size_t>(i + cells * j)];
      }
    }
  }
  return covered;
}

struct EdgeReport {
  int repeated = 0;   // a directed edge used twice: overlapping fans
  int unmatched = 0;  // an inner edge with no fan on its other side: a T-junction or a gap
};

EdgeReport check_edges(const Frame& f, int p) {
  std::unordered_map<int64_t, int> edges;
  auto key = [p](const TerrainFanVertex& a, const TerrainFanVertex& b) {
    // The key packs a directed edge as index(a) * p * p + index(b), with index = i + p * j. Each
    // index is below p * p, so distinct edges get distinct keys, and the reverse edge gets a
    // different key.
    return (static_cast<int64_t>(a.i) + static_cast<int64_t>(p) * a.j) * p * p + b.i + static_cast<int64_t>(p) * b.j;
  };
  for (const Triangle& tri : f.triangles)
    for (int e = 0; e < 3; ++e) ++edges[key(tri.v[e], tri.v[(e + 1) % 3])];
  EdgeReport r;
  const int last = p - 1;
  for (const Triangle& tri : f.triangles) {
    for (int e = 0; e < 3; ++e) {
      const TerrainFanVertex& a = tri.v[e];
      const TerrainFanVertex& b = tri.v[(e + 1) % 3];
      // Two upward triangles on the same directed edge lie on the same side of it, so they
      // overlap.
      if (edges[key(a, b)] != 1) ++r.repeated;
      // Edges that lie along i = 0, i = last, j = 0 or j = last have no neighbour to match.
      const bool border = (a.i == b.i && (a.i == 0 || a.i == last)) || (a.j == b.j && (a.j == 0 || a.j == last));
      // A neighbour on the other side would hold the same edge reversed, b to a. If none does, a
      // vertex lies mid-edge on one side or nothing is drawn there.
      if (!border && edges.find(key(b, a)) == edges.end()) ++r.unmatched;
    }
  }
  return r;
}

// The fans cover the field exactly once, every triangle faces up, and
// every inner edge is shared by the fans on both of its sides.
void expect_tiles_field(const Frame& f, const Terrain& t, const std::string& label) {
  const int p = t.grid_size;
  long long area = 0;
  int flat_or_inverted = 0;
  for (const Triangle& tri : f.triangles) {
    const long long a = doubled_area(tri.v[0], tri.v[1], tri.v[2]);
    if (a <= 0) ++flat_or_inverted;
    area += a;
  }
  EXPECT_EQ(flat_or_inverted, 0) << label;
  // Each cell contributes a doubled area of 2. With 128 x 128 cells the sum must be 32768.
  EXPECT_EQ(area, 2LL * (p - 1) * (p - 1)) << label;
  std::vector<int> covered = coverage(f, p);
  // Every cell's sample point must be covered exactly once.
  EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), static_cast<long>(covered.size())) << label;
  EdgeReport edges = check_edges(f, p);
  EXPECT_EQ(edges.repeated, 0) << label;
  EXPECT_EQ(edges.unmatched, 0) << label;
  EXPECT_EQ(f.fans_off_centre, 0) << label;
  EXPECT_EQ(f.returned, f.vertices_seen) << label;
  // No square drawn is larger than 64 x 64 cells (on fields large enough to
  // have larger ones).
  if (p - 1 > 128) {
    int widest = 0;
    for (const Triangle& tri : f.triangles)
      for (int e = 0; e < 3; ++e)
        widest = std::max({widest, std::abs(tri.v[e].i - tri.v[(e + 1) % 3].i), std::abs(tri.v[e].j - tri.v[(e + 1) % 3].j)});
    EXPECT_LE(widest, 64) << label;
  }
}

// Whether any node was refined beyond the full coarse levels and the forced
// windows, i.e. by its error.
bool refined_by_error(const TerrainLod& lod) {
  // Only the finest six levels, and never level 0, are examined. A refined node outside its
  // level's forced window must have been refined by its error.
  for (int level = std::max(1, lod.levels - 5); level <= lod.levels; ++level) {
    const LodWindow& w = lod.windows[static_cast<size_t>(level)];
    for (int b = 0; b < (1 << level); ++b)
      for (int a = 0; a < (1 << level); ++a)
        if (lod_refined(lod, level, a, b) && (a < w.first_a || a > w.last_a || b < w.first_b || b > w.last_b))
          return true;
  }
  return false;
}

}  // namespace

TEST(TerrainLodFans, CoverTheFieldOnceWithoutTJunctions) {
  struct Field {
    int shift;
    float spacing;
    Shape shape;
    double detail_factor;
  } fields[] = {{3, 2.0f, Shape::bumps, 0.01},   {6, 1.0f, Shape::flat, 0.0025},
                {6, 2.0f, Shape::ridge, 0.0025}, {7, 1.0f, Shape::bumps, 0.002},
                {9, 2.0f, Shape::flat, 0.0025}};
  // Cameras as fractions of the extent, with a height above the ground.
  struct Camera {
    float x, y, z;
  } cameras[] = {{0.5f, 30, 0.5f}, {0.1f, 5, 0.9f}, {0.0f, 2, 0.37f}, {1.0f, 3, 1.0f},
                 {-2.0f, 50, 0.5f}, {1.3f, 10, -0.4f}, {0.31f, 8, 0.69f}};
  for (const Field& field : fields) {
    Terrain t = make_terrain(field.shift, field.spacing, field.shape);
    TerrainLod lod;
    ASSERT_TRUE(prepare_terrain_lod(lod, t, field.detail_factor));
    for (const Camera& c : cameras) {
      // Some camera fractions lie outside 0 to 1, which places the camera beyond the field's
      // border.
      const float x = c.x * t.extent, z = c.z * t.extent;
      refine_terrain_lod(lod, t, x, z);
      const std::string label = "N=" + std::to_string(field.shift) + " camera " + std::to_string(c.x) + "," +
                                std::to_string(c.z);
      EXPECT_FALSE(check_terrain_lod_cracks(lod)) << label;
      // With culling off, the whole field must be tiled whatever the camera position.
      expect_tiles_field(walk(lod, t, view_from(x, c.y, z, 0.6f, -0.3f, 0.7f, false)), t, label);
    }
  }
}

TEST(TerrainLodFans, RandomCamerasOverRoughGroundLeaveNoCracks) {
  Terrain t = make_terrain(7, 1.0f, Shape::bumps, 3.0f);
  TerrainLod lod;
  ASSERT_TRUE(prepare_terrain_lod(lod, t, 0.0025));
  std::mt19937 random(42);
  // Each camera lands anywhere from a quarter extent before the field to a quarter extent past it.
  std::uniform_real_distribution<float> across(-0.25f * t.extent, 1.25f * t.extent);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  int error_refined_frames = 0;
  for (int frame = 0; frame < 120; ++frame) {
    const float x = across(random), z = across(random);
    refine_terrain_lod(lod, t, x, z);
    error_refined_frames += refined_by_error(lod) ? 1 : 0;
    const std::string label = "camera " + std::to_string(x) + "," + std::to_string(z);
    // ASSERT stops at the first cracked frame rather than repeating the failure for the rest.
    ASSERT_FALSE(check_terrain_lod_cracks(lod)) << label;
    Frame f = walk(lod, t, view_from(x, 20, z, unit(random), unit(random), unit(random), false));
    EdgeReport edges = check_edges(f, t.grid_size);
    ASSERT_EQ(edges.unmatched, 0) << label;
    ASSERT_EQ(edges.repeated, 0) << label;
  }
  // The rough ground refines beyond the forced windows, so the neighbour
  // terms of the errors are what keeps the cracks closed.
  EXPECT_GT(error_refined_frames, 60);
}

TEST(TerrainLodFans, CullingDropsOnlyGroundWhollyBehindTheCamera) {
  Terrain t = make_terrain(6, 1.0f, Shape::ridge);
  TerrainLod lod;
  ASSERT_TRUE(prepare_terrain_lod(lod, t, 0.0025));
  struct Case {
    float x, y, z, dx, dy, dz;
  } cases[] = {{110, 25, 64, 1, -0.2f, 0},  // near the high-x border, looking out of the field
               {64, 25, 64, -0.5f, -0.3f, -0.8f},
               {-30, 40, 20, 0.7f, -0.5f, 0.5f},  // outside, looking in
               {20, 60, 100, 0, -1, 0.05f}};      // looking almost straight down
  for (const Case& c : cases) {
    refine_terrain_lod(lod, t, c.x, c.z);
    Frame f = walk(lod, t, view_from(c.x, c.y, c.z, c.dx, c.dy, c.dz, true));
    const std::string label = "camera " + std::to_string(c.x) + "," + std::to_string(c.z);
    EdgeReport edges = check_edges(f, t.grid_size);
    EXPECT_EQ(edges.repeated, 0) << label;
    EXPECT_EQ(f.returned, f.vertices_seen) << label;
    const int cells = t.grid_size - 1;
    std::vector<int> covered = coverage(f, t.grid_size);
    int uncovered_ahead = 0, doubled = 0, dropped = 0;
    for (int j = 0; j < cells; ++j) {
      for (int i = 0; i < cells; ++i) {
        const float x = static_cast<float>(i + 0.3), z = static_cast<float>(j + 0.6);
        // ahead is the dot product of the view direction with the vector from the camera to the
        // sample point, using the ground height there. Cells in front must be covered exactly
        // once; cells behind may be dropped, but never doubled.
        const float ahead = (x - c.x) * c.dx + (TerrainHeightAt(t, x, z) - c.y) * c.dy + (z - c.z) * c.dz;
        const int n = covered[static_cast<size_t>(i + cells * j)];
        if (n > 1) ++doubled;
        if (n == 0) ++dropped;
        if (ahead > 0 && n != 1) ++uncovered_ahead;
      }
    }
    EXPECT_EQ(doubled, 0) << label;
    EXPECT_EQ(uncovered_ahead, 0) << label;
    // Only the first case looks along +x strongly enough to test this.
    if (c.dx > 0.9f) {
      EXPECT_GT(dropped, cells * cells / 2) << label;  // most of the field lies behind
    }
  }
}

TEST(TerrainLodFans, QuadrantsComeFrontToBack) {
  Terrain t = make_terrain(6, 1.0f, Shape::flat);
  TerrainLod lod;
  ASSERT_TRUE(prepare_terrain_lod(lod, t, 0.0025));
  // A camera far beyond the low corner forces refinement only near that corner.
  refine_terrain_lod(lod, t, -500, -500);  // only coarse squares near the middle
  struct Case {
    float dx, dz;
    bool first_high_x, first_high_z;
  } cases[] = {{1, 1, false, false}, {-1, 1, true, false}, {1, -1, false, true}, {-0.2f, -3, true, true}};
  // For p = 129 the middle vertex index is 64.
  const int middle = t.grid_size / 2;
  for (const Case& c : cases) {
    // Each case names the x and z halves the first announced node's centre must lie in. The last
    // node's centre must lie in the opposite halves.
    Frame f = walk(lod, t, view_from(64, 10, 64, c.dx, 0, c.dz, false));
    ASSERT_GT(f.node_centres.size(), 4u);
    const TerrainFanVertex first = f.node_centres.front(), last = f.node_centres.back();
    EXPECT_EQ(first.i > middle, c.first_high_x) << c.dx << "," << c.dz;
    EXPECT_EQ(first.j > middle, c.first_high_z) << c.dx << "," << c.dz;
    EXPECT_EQ(last.i > middle, !c.first_high_x) << c.dx << "," << c.dz;
    EXPECT_EQ(last.j > middle, !c.first_high_z) << c.dx << "," << c.dz;
  }
}

TEST(TerrainLodRefine, ForcedWindowsFollowTheCameraAndClampToTheBorder) {
  // 128 x 128 cells of one unit: level 6 nodes are 2 cells wide, level 5
  // nodes 4.
  Terrain t = make_terrain(6, 1.0f, Shape::flat);
  // In the expected windows, given as first_a, last_a, first_b, last_b, each window is four nodes
  // wide and clamped to the field. For example, x = 10.5 is 5.25 finest nodes in and expects 3 to
  // 6, while x = 128 expects 60 to 63 of 64 nodes.
  TerrainLod lod;
  ASSERT_TRUE(prepare_terrain_lod(lod, t, 0.0025));
  struct Case {
    float x, z;
    LodWindow finest, next;
    // outside marks cameras off the field, where the finest level must be refined inside the
    // window and nowhere else.
    bool outside;
  } cases[] = {
      {-500, -500, {0, 3, 0, 3}, {0, 3, 0, 3}, true},
      {1000, 1000, {60, 63, 60, 63}, {28, 31, 28, 31}, true},
      {-40, 64.5f, {0, 3, 30, 33}, {0, 3, 14, 17}, true},
      {128, 3, {60, 63, 0, 3}, {28, 31, 0, 3}, false},
      {10.5f, 117.2f, {3, 6, 57, 60}, {1, 4, 27, 30}, false},
  };
  auto same = [](const LodWindow& a, const LodWindow& b) {
    return a.first_a == b.first_a && a.last_a == b.last_a && a.first_b == b.first_b && a.last_b == b.last_b;
  };
  for (const Case& c : cases) {
    refine_terrain_lod(lod, t, c.x, c.z);
    const std::string label = "camera " + std::to_string(c.x) + "," + std::to_string(c.z);
    EXPECT_TRUE(same(lod.windows[6], c.finest)) << label;
    EXPECT_TRUE(same(lod.windows[5], c.next)) << label;
    for (int b = 0; b < 64; ++b) {
      for (int a = 0; a < 64; ++a) {
        const bool inside = a >= c.finest.first_a && a <= c.finest.last_a && b >= c.finest.first_b && b <= c.finest.last_b;
        if (inside) {
          EXPECT_TRUE(lod_refined(lod, 6, a, b)) << label << " node " << a << "," << b;
        }
        // Far away nothing is refined by error: the finest level is the window alone.
        if (c.outside && !inside) {
          EXPECT_FALSE(lod_refined(lod, 6, a, b)) << label << " node " << a << "," << b;
        }
      }
    }
  }
}

TEST(TerrainLodCracks, PlantedCrackIsFoundOnceAndOpensTheFans) {
  Terrain t = make_terrain(6, 1.0f, Shape::flat);
  TerrainLod lod;
  ASSERT_TRUE(prepare_terrain_lod(lod, t, 0.0025));
  // The environment variable is removed, the log reset, and a line naming a scratch file is
  // logged. The test then reads that file after a second reset and counts the crack messages in
  // it.
  unsetenv("VOXA_LOGFILE");
  voxa_log_reset();
  const std::string log_path = testkit::scratch_dir() + "lastlog.txt";
  voxa_log("VOXA_LOGFILE=%s", log_path.c_str());

  refine_terrain_lod(lod, t, -500, -500);  // level 5 refined at (0..3, 0..3) only
  EXPECT_FALSE(check_terrain_lod_cracks(lod));
  expect_tiles_field(walk(lod, t, view_from(-500, 10, -500, 1, 0, 1, false)), t, "before planting");
  // Two finest nodes whose edge borders the unrefined level-5 node (4, 0).
  set_lod_refined(lod, 6, 7, 0);
  set_lod_refined(lod, 6, 7, 1);
  EXPECT_TRUE(check_terrain_lod_cracks(lod));
  // The crack must show up both in the check and as unmatched edges in the walk.
  EXPECT_GT(check_edges(walk(lod, t, view_from(-500, 10, -500, 1, 0, 1, false)), t.grid_size).unmatched, 0);

  voxa_log_reset();
  const std::string log = testkit::read_file(log_path);
  size_t found = 0;
  // The message is counted over the whole log. The crack spans two nodes but must be reported
  // exactly once.
  for (size_t at = log.find("Found a crack!\n"); at != std::string::npos; at = log.find("Found a crack!\n", at + 1))
    ++found;
  EXPECT_EQ(found, 1u);
}

TEST(TerrainLodErrors, BudgetedPassesReachTheCompletePassAndSwapOnlyAtTheEnd) {
  // A budget of -1, used elsewhere, asks for a complete pass. These budgets split the pass into
  // many calls.
  for (int budget : {3, 40, LOD_FRAME_BUDGET}) {
    Terrain t = make_terrain(6, 1.0f, Shape::bumps);
    TerrainLod complete, budgeted;
    ASSERT_TRUE(prepare_terrain_lod(complete, t, 0.004));
    ASSERT_TRUE(prepare_terrain_lod(budgeted, t, 0.004));
    // The heights change after preparation, so the errors must change too.
    for (float& h : t.heights) h = h * 1.5f + 0.01f * h * h;  // the ground changes
    EXPECT_TRUE(UpdateTerrainLod(complete, t, -1));
    // errors holds more than one buffer, and errors_in_use selects the one read. Until a budgeted
    // pass finishes, the selected buffer must stay exactly as before.
    const std::vector<float> before = budgeted.errors[budgeted.errors_in_use];
    ASSERT_NE(before, complete.errors[complete.errors_in_use]);
    int calls = 0;
    bool done = false;
    while (!done && calls < 100000) {
      done = UpdateTerrainLod(budgeted, t, budget);
      ++calls;
      // Each call samples something, but no more than budget * LOD_SAMPLES_PER_UNIT.
      EXPECT_GT(budgeted.samples_last_update, 0) << budget;
      EXPECT_LE(budgeted.samples_last_update, static_cast<long>(budget) * LOD_SAMPLES_PER_UNIT) << budget;
      if (!done) {
        ASSERT_EQ(budgeted.errors[budgeted.errors_in_use], before) << budget << " call " << calls;
      }
    }
    ASSERT_TRUE(done) << budget;
    // More than one call shows the budget really split the pass.
    EXPECT_GT(calls, 1) << budget;
    EXPECT_EQ(budgeted.errors[budgeted.errors_in_use], complete.errors[complete.errors_in_use]) << budget;
  }
}

TEST(TerrainLodErrors, CompleteUpdateStartsAfresh) {
  Terrain t = make_terrain(6, 1.0f, Shape::ridge);
  TerrainLod lod;
  ASSERT_TRUE(prepare_terrain_lod(lod, t, 0.003));
  // Five budgeted calls leave a pass over the ridge unfinished. The complete update on different
  // ground must discard that work.
  for (int k = 0; k < 5; ++k) UpdateTerrainLod(lod, t, 100);  // part of a pass over the ridge
  Terrain bumpy = make_terrain(6, 1.0f, Shape::bumps);
  TerrainLod fresh;
  ASSERT_TRUE(prepare_terrain_lod(fresh, bumpy, 0.003));
  EXPECT_TRUE(UpdateTerrainLod(lod, bumpy, -1));
  EXPECT_EQ(lod.errors[lod.errors_in_use], fresh.errors[fresh.errors_in_use]);
}

// A bump raised on a rectangle of vertices (inclusive), as a brush would.
void raise_rectangle(Terrain& t, int i0, int j0, int i1, int j1, float height) {
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      // u and v run from 1/(n+1) to n/(n+1), so the sine factor is positive on every vertex of the
      // rectangle. A single vertex gets u = v = 1/2 and the full height.
      const float u = static_cast<float>(i - i0 + 1) / static_cast<float>(i1 - i0 + 2);
      const float v = static_cast<float>(j - j0 + 1) / static_cast<float>(j1 - j0 + 2);
      t.heights[static_cast<size_t>(i + t.grid_size * j)] += height * std::sin(3.14159f * u) * std::sin(3.14159f * v);
    }
  // The stored height range can only widen here.
  t.min_height = std::min(t.min_height, *std::min_element(t.heights.begin(), t.heights.end()));
  t.max_height = std::max(t.max_height, *std::max_element(t.heights.begin(), t.heights.end()));
}

TEST(TerrainLodErrors, RegionUpdateGivesWhatACompletePassGives) {
  // Rectangles inside, across node edges, on the field's border and on a
  // single vertex; the ground raised (deviations grow) and dug (they shrink,
  // the second case taking back the first's tall bump).
  struct Case {
    int i0, j0, i1, j1;
    float height;
  };
  const Case cases[] = {{40, 40, 52, 50, 25.0f}, {40, 40, 52, 50, -25.0f}, {63, 0, 65, 128, -3.0f}, {0, 0, 7, 7, 2.0f},
                        {120, 90, 128, 128, 4.0f}, {64, 64, 64, 64, 9.0f}, {10, 70, 30, 75, -6.0f}};
  Terrain t = make_terrain(6, 1.0f, Shape::bumps);
  TerrainLod lod;
  ASSERT_TRUE(prepare_terrain_lod(lod, t, 0.004));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.i0 << "," << c.j0 << " - " << c.i1 << "," << c.j1);
    const std::vector<float> before = lod.errors[lod.errors_in_use];
    raise_rectangle(t, c.i0, c.j0, c.i1, c.j1, c.height);
    // The region update receives the same inclusive rectangle of vertices that was changed.
    UpdateTerrainLodRegion(lod, t, c.i0, c.j0, c.i1, c.j1);
    TerrainLod fresh;
    ASSERT_TRUE(prepare_terrain_lod(fresh, t, 0.004));
    // Requiring the errors to differ from before keeps the following equality from passing
    // trivially.
    ASSERT_NE(before, fresh.errors[fresh.errors_in_use]);
    EXPECT_EQ(lod.errors[lod.errors_in_use], fresh.errors[fresh.errors_in_use]);
  }
  // An empty or off-field rectangle changes nothing.
  const std::vector<float> kept = lod.errors[lod.errors_in_use];
  // i1 < i0 makes this rectangle empty. The next rectangle lies beyond the 129-vertex grid.
  UpdateTerrainLodRegion(lod, t, 5, 5, 4, 9);
  UpdateTerrainLodRegion(lod, t, 200, 200, 300, 300);
  EXPECT_EQ(lod.errors[lod.errors_in_use], kept);
}

TEST(TerrainLodErrors, RegionUpdateDuringABudgetedPassKeepsThePassExact) {
  Terrain t = make_terrain(6, 1.0f, Shape::ridge);
  TerrainLod lod;
  ASSERT_TRUE(prepare_terrain_lod(lod, t, 0.003));
  // Part of a pass, stopped inside a node; then ground it already passed
  // and ground it has still to reach change.
  for (int k = 0; k < 7; ++k) ASSERT_FALSE(UpdateTerrainLod(lod, t, 50));
  // A nonzero sample row shows the pass stopped inside a node.
  ASSERT_GT(lod.cursor.sample_row, 0);
  raise_rectangle(t, 0, 0, 20, 20, 4.0f);
  UpdateTerrainLodRegion(lod, t, 0, 0, 20, 20);
  raise_rectangle(t, 100, 70, 128, 128, -4.0f);  // the node the pass is in among them
  UpdateTerrainLodRegion(lod, t, 100, 70, 128, 128);
  TerrainLod fresh;
  ASSERT_TRUE(prepare_terrain_lod(fresh, t, 0.003));
  // The region updates must already give the fresh errors, and finishing the pass afterwards must
  // still give them.
  EXPECT_EQ(lod.errors[lod.errors_in_use], fresh.errors[fresh.errors_in_use]);
  int calls = 0;
  while (!UpdateTerrainLod(lod, t, 50) && calls < 100000) ++calls;
  EXPECT_EQ(lod.errors[lod.errors_in_use], fresh.errors[fresh.errors_in_use]);
}

TEST(TerrainLodErrors, FinestNodesMeasureTheirDiagonal) {
  // 16 x 16 cells of one unit; finest nodes are 2 cells wide. The same
  // saddle (two opposite corners raised) sits in an even node, where the
  // raised corners are joined by the diagonal, and in an odd node, where
  // the diagonal joins the low corners.
  Terrain t = make_terrain(3, 1.0f, Shape::flat);
  // Only these four vertices are raised on an otherwise flat field.
  auto raise = [&t](int i, int j) { t.heights[static_cast<size_t>(i + t.grid_size * j)] = 1.0f; };
  raise(0, 0);
  raise(2, 2);  // node (0, 0)
  raise(6, 0);
  raise(8, 2);  // node (3, 0)
  t.max_height = 1.0f;
  // half_diagonal is 2 * sqrt(1/2) = sqrt 2, half the diagonal of a 2 x 2 cell node.
  const double f = 0.01, half_diagonal = 2.0 * 0.7071067811865476;
  TerrainLod lod;
  ASSERT_TRUE(prepare_terrain_lod(lod, t, f));
  // In node (0, 0) the deviation is 1, giving (100 + 1.414)^2. In node (3, 0) it is 0.5, giving
  // (50 + 1.414)^2. A flat node keeps only the diagonal term.
  EXPECT_FLOAT_EQ(lod_error(lod, 3, 0, 0), static_cast<float>((1.0 / f + half_diagonal) * (1.0 / f + half_diagonal)));
  EXPECT_FLOAT_EQ(lod_error(lod, 3, 3, 0), static_cast<float>((0.5 / f + half_diagonal) * (0.5 / f + half_diagonal)));
  EXPECT_FLOAT_EQ(lod_error(lod, 3, 3, 3), static_cast<float>(half_diagonal * half_diagonal));  // flat
  // A flat coarser node far from the saddles: its finer neighbours are
  // flat, so the reach across its edge decides.
  const double reach = std::sqrt(half_diagonal * half_diagonal) + 2.0 * 3.1622777 * 0.50048828125;
  EXPECT_FLOAT_EQ(lod_error(lod, 2, 2, 2), static_cast<float>(reach * reach));
}

TEST(TerrainLodErrors, DeviationIsMeasuredFromTheCoarseGridsTriangles) {
  // Each level's nodes are the cells of a coarser grid through their
  // corners; the height query of that grid gives the coarse surface.
  Terrain t = make_terrain(5, 1.0f, Shape::bumps, 1.0f);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  for (float& h : t.heights) h += noise(random);
  const double f = 0.004;
  TerrainLod lod;
  ASSERT_TRUE(prepare_terrain_lod(lod, t, f));
  for (int level = 1; level <= 5; ++level) {
    // With 64 cells per side, a level-l node spans side = 2^(6-l) cells and a level has n = 2^l
    // nodes per side. Level 5 gives 32 nodes of 2 cells; level 1 gives 2 nodes of 32 cells.
    const int side = 1 << (5 - level + 1), n = 1 << level;
    Terrain coarse;
    coarse.grid_size = n + 1;
    coarse.spacing = static_cast<float>(side);
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) coarse.heights.push_back(t.heights[static_cast<size_t>(i * side + t.grid_size * j * side)]);
    for (int b = 0; b < n; ++b) {
      for (int a = 0; a < n; ++a) {
        double deviation = 0;
        for (int j = b * side; j <= (b + 1) * side; ++j)
          for (int i = a * side; i <= (a + 1) * side; ++i)
            deviation = std::max(deviation, std::fabs(static_cast<double>(t.heights[static_cast<size_t>(i + t.grid_size * j)]) -
                                                      TerrainHeightAt(coarse, static_cast<float>(i), static_cast<float>(j))));
        // A node's own error is (deviation / f + side * sqrt(1/2))^2.
        const double own = std::pow(deviation / f + side * 0.7071067811865476, 2);
        const double error = lod_error(lod, level, a, b);
        // The finest level must equal its own error. Coarser levels may be larger, never smaller,
        // since the finer levels feed into them.
        if (level == 5) {
          EXPECT_NEAR(error, own, own * 1e-4) << "node " << a << "," << b;  // nothing finer
        } else {
          EXPECT_GE(error, own * (1 - 1e-4)) << "level " << level << " node " << a << "," << b;
        }
      }
    }
  }
}

TEST(TerrainLodErrors, GrowWithRoughnessAndWithFinerDetail) {
  struct Case {
    float amplitude;
    double detail_factor;
  } steps[] = {{0.0f, 0.004}, {0.5f, 0.004}, {2.0f, 0.004}, {2.0f, 0.001}, {2.0f, 0.0004}};
  std::vector<float> previous;
  int previous_refined = -1;
  for (const Case& c : steps) {
    Terrain t = make_terrain(6, 1.0f, Shape::bumps, c.amplitude);
    TerrainLod lod;
    ASSERT_TRUE(prepare_terrain_lod(lod, t, c.detail_factor));
    const std::vector<float>& errors = lod.errors[lod.errors_in_use];
    refine_terrain_lod(lod, t, 20, 90);
    int refined = 0;
    // Each set bit of the refine words is one refined node.
    for (uint64_t word : lod.refine) refined += __builtin_popcountll(word);
    if (!previous.empty()) {
      size_t lower = 0;
      // Each step is rougher or finer in detail than the one before, so no node's error may drop.
      // errors[0] must strictly grow.
      for (size_t n = 0; n < errors.size(); ++n) lower += errors[n] < previous[n] ? 1 : 0;
      EXPECT_EQ(lower, 0u) << c.amplitude << " " << c.detail_factor;
      EXPECT_GT(errors[0], previous[0]) << c.amplitude << " " << c.detail_factor;
      EXPECT_GT(refined, previous_refined) << c.amplitude << " " << c.detail_factor;
    }
    previous = errors;
    previous_refined = refined;
  }
}

TEST(TerrainLod, EmptyTerrainDrawsNothing) {
  Terrain empty;
  TerrainLod lod;
  // An empty field, or heights shorter than grid_size squared, must be refused.
  EXPECT_FALSE(prepare_terrain_lod(lod, empty, 0.0025));
  Terrain broken = make_terrain(4, 1.0f, Shape::flat);
  broken.heights.resize(10);
  EXPECT_FALSE(prepare_terrain_lod(lod, broken, 0.0025));
  // The calls after a refused preparation must do nothing: no update, no crack, no fans.
  refine_terrain_lod(lod, empty, 0, 0);
  EXPECT_FALSE(UpdateTerrainLod(lod, empty, LOD_FRAME_BUDGET));
  EXPECT_FALSE(check_terrain_lod_cracks(lod));
  Frame f = walk(lod, empty, view_from(0, 0, 0, 1, 0, 0, false));
  EXPECT_EQ(f.returned, 0);
  EXPECT_TRUE(f.triangles.empty());
}

TEST(TerrainLod, FramesAllocateNothing) {
  Terrain t = make_terrain(7, 1.0f, Shape::bumps);
  TerrainLod lod;
  ASSERT_TRUE(prepare_terrain_lod(lod, t, 0.002));
  TerrainFanSink counting;  // the default sink drops the fans
  // Counting starts after preparation. It covers budgeted updates, refinement, walks and a final
  // complete pass.
  allocation_counter::start();
  int vertices = 0;
  for (int frame = 0; frame < 20; ++frame) {
    const float x = static_cast<float>(frame) * 13.0f;
    UpdateTerrainLod(lod, t, LOD_FRAME_BUDGET);
    refine_terrain_lod(lod, t, x, 100);
    vertices += walk_terrain_lod(lod, t, view_from(x, 10, 100, 1, -0.2f, 0.3f, true), counting);
  }
  UpdateTerrainLod(lod, t, -1);
  EXPECT_EQ(allocation_counter::stop(), 0);
  EXPECT_GT(vertices, 0);
}
