#include "render/terrain_lod.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/base/log.h"
#include "track/terrain.h"

namespace {

// Half a node's diagonal over its side.
constexpr double HALF_DIAGONAL = 0.7071067811865476;
// Distance from a node's centre to the centre of a finer neighbour across
// one of its edges, over the finer node's side (sqrt(10) / 2, a hair wider).
constexpr double NEIGHBOUR_REACH = 3.1622777 * 0.50048828125;

// The eight nodes of level d + 1 that share an edge with a level-d node,
// as offsets from its first child.
constexpr int EDGE_NEIGHBOURS[8][2] = {{0, -1}, {1, -1}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {-1, 1}, {-1, 0}};

bool grid_valid(const Terrain& t) {
  if (t.grid_shift < 0 || t.grid_shift > LOD_MAX_LEVELS) return false;
  if (t.grid_size != (1 << (t.grid_shift + 1)) + 1) return false;
  return t.heights.size() == static_cast<size_t>(t.grid_size) * static_cast<size_t>(t.grid_size);
}

// ---- Error pass ----

// Largest |sample - (base + x * slope)| for x in [x0, x1).
float segment_deviation(const float* samples, int x0, int x1, float base, float slope) {
  float worst = 0;
  for (int x = x0; x < x1; ++x) worst = std::max(worst, std::fabs(samples[x] - (base + static_cast<float>(x) * slope)));
  return worst;
}

// Largest |height - coarse surface| along one row of samples of a node. The
// coarse surface is the node's two corner triangles, split along the same
// diagonal the height query uses for a cell with that parity; along a row
// each triangle is a straight line.
float row_deviation(const Terrain& t, int i0, int j0, int side, int row, bool even) {
  const int p = t.grid_size;
  const float* h = t.heights.data();
  const float h00 = h[i0 + p * j0], h10 = h[i0 + side + p * j0];
  const float h01 = h[i0 + p * (j0 + side)], h11 = h[i0 + side + p * (j0 + side)];
  const float inv = 1.0f / static_cast<float>(side);
  const float fv = static_cast<float>(row) * inv;
  const float* samples = h + i0 + static_cast<size_t>(p) * static_cast<size_t>(j0 + row);
  if (even) {
    // Diagonal (0, 0)-(1, 1): the lower-right triangle from x = row on.
    return std::max(segment_deviation(samples, 0, row, h00 + fv * (h01 - h00), (h11 - h01) * inv),
                    segment_deviation(samples, row, side + 1, h00 + fv * (h11 - h10), (h10 - h00) * inv));
  }
  // Diagonal (1, 0)-(0, 1): the lower-left triangle up to x = side - row.
  return std::max(segment_deviation(samples, 0, side - row + 1, h00 + fv * (h01 - h00), (h10 - h00) * inv),
                  segment_deviation(samples, side - row + 1, side + 1, h01 + (1 - fv) * (h10 - h11), (h11 - h01) * inv));
}

// A node's error from its deviation and the new errors of the finer level:
// its own size and roughness, and at least enough to refine it whenever a
// finer node beside or inside it is refined.
float node_error(const TerrainLod& lod, const Terrain& t, const float* fresh, int level, int a, int b, float deviation) {
  double f = lod.detail_factor;
  if (!(f > 0)) f = std::numeric_limits<double>::min();  // no detail limit: any roughness refines
  const double side = static_cast<double>(t.extent) / static_cast<double>(1 << level);
  const double roughness = deviation > 0 ? deviation / f : 0.0;
  const double k = (roughness + side * HALF_DIAGONAL) * (roughness + side * HALF_DIAGONAL);
  double m = 0;
  if (level < lod.levels) {
    const int finer = level + 1, n = 1 << finer;
    double neighbours = 0;
    for (const auto& o : EDGE_NEIGHBOURS) {
      int na = 2 * a + o[0], nb = 2 * b + o[1];
      if (na < 0 || nb < 0 || na >= n || nb >= n) continue;
      neighbours = std::max(neighbours, static_cast<double>(fresh[lod_node_index(finer, na, nb)]));
    }
    const double reach = std::sqrt(neighbours) + side * 0.5 * NEIGHBOUR_REACH;
    m = reach * reach;
    for (int q = 0; q < 4; ++q)
      m = std::max(m, static_cast<double>(fresh[lod_node_index(finer, 2 * a + (q & 1), 2 * b + (q >> 1))]));
  }
  return static_cast<float>(std::max(k, m));
}

// Levels from this many above the finest down keep their rows' deviations.
constexpr int ROW_KEPT_BELOW_FINEST = 5;

// The kept row deviations of a node, or null on a level that keeps none.
float* node_rows(TerrainLod& lod, int level, int a, int b) {
  if (level > lod.row_levels) return nullptr;
  const size_t rows = (size_t{1} << (lod.levels - level + 1)) + 1;
  return lod.row_deviations.data() + lod.row_first[static_cast<size_t>(level)] +
         (static_cast<size_t>(a) + (static_cast<size_t>(b) << level)) * rows;
}

// A node's largest deviation after the heights of the vertex rectangle
// changed: where the node keeps its rows and none of its corners moved, only
// the changed rows are measured again.
float node_deviation(TerrainLod& lod, const Terrain& t, int level, int a, int b, int i0, int j0, int i1, int j1) {
  const int side = 1 << (lod.levels - level + 1);
  const int x0 = a * side, z0 = b * side;
  const bool even = ((a + b) & 1) == 0;
  float* rows = node_rows(lod, level, a, b);
  auto moved = [&](int i, int j) { return i >= i0 && i <= i1 && j >= j0 && j <= j1; };
  const bool corner_moved = moved(x0, z0) || moved(x0 + side, z0) || moved(x0, z0 + side) || moved(x0 + side, z0 + side);
  const int first = rows && !corner_moved ? std::max(j0 - z0, 0) : 0;
  const int last = rows && !corner_moved ? std::min(j1 - z0, side) : side;
  float deviation = 0;
  for (int row = first; row <= last; ++row) {
    const float d = row_deviation(t, x0, z0, side, row, even);
    if (rows) rows[row] = d;
    deviation = std::max(deviation, d);
  }
  return rows ? *std::max_element(rows, rows + side + 1) : deviation;
}

void restart_pass(TerrainLod& lod) {
  lod.cursor = LodCursor{};
  lod.cursor.level = lod.levels;
}

// ---- Refinement ----

void set_window(TerrainLod& lod, int level, const LodWindow& w) {
  for (int b = w.first_b; b <= w.last_b; ++b)
    for (int a = w.first_a; a <= w.last_a; ++a) set_lod_refined(lod, level, a, b);
}

// The 4 x 4 window of one level around the camera's cell along one axis:
// it starts one node before the node holding the cell half a node to the
// lower side, kept inside the level. When the finer level's window is
// known, the range also takes in every node that holds or borders it (which
// widens it by one node where an edge of the two would coincide).
void window_range(int cell, int levels, int level, const LodWindow* finer, bool along_a, int& first, int& last) {
  const int n = 1 << level;
  first = ((cell - (1 << (levels - level))) >> (levels - level + 1)) - 1;
  first = std::clamp(first, 0, std::max(0, n - 4));
  last = std::min(first + 3, n - 1);
  if (finer) {
    const int finer_first = along_a ? finer->first_a : finer->first_b;
    const int finer_last = along_a ? finer->last_a : finer->last_b;
    first = std::max(0, std::min(first, (finer_first - 1) >> 1));
    last = std::min(n - 1, std::max(last, (finer_last + 1) >> 1));
  }
}

int camera_cell(float coordinate, float spacing, int grid_size) {
  double u = spacing > 0 ? std::floor(static_cast<double>(coordinate) / spacing) : 0.0;
  if (!(u == u)) u = 0;  // NaN
  // Far outside the field every window is clamped to the border anyway.
  return static_cast<int>(std::clamp(u, -4.0 * grid_size, 4.0 * grid_size));
}

void refine_by_error(TerrainLod& lod, const Terrain& t, const float* errors, double cx, double cz, int level, int a,
                     int b) {
  size_t index = lod_node_index(level, a, b);
  if (!((lod.refine[index >> 6] >> (index & 63)) & 1)) {
    const double h = static_cast<double>(1 << (lod.levels - level)) * t.spacing;
    const double dx = (2 * a + 1) * h - cx, dz = (2 * b + 1) * h - cz;
    if (!(errors[index] > dx * dx + dz * dz)) return;
    lod.refine[index >> 6] |= uint64_t{1} << (index & 63);
  }
  if (level == lod.levels) return;
  for (int q = 0; q < 4; ++q) refine_by_error(lod, t, errors, cx, cz, level + 1, 2 * a + (q & 1), 2 * b + (q >> 1));
}

// ---- Walk ----

// The ring of a node's boundary vertices, counter-clockwise seen from above,
// as offsets in half-sides: corners at even positions, edge midpoints at odd
// ones. Quadrant q is the one around corner 2q, between midpoints 2q - 1
// and 2q + 1.
constexpr int RING[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
// Child offsets of quadrant q (corners (-,-), (-,+), (+,+), (+,-)).
constexpr int quadrant_da(int q) { return q >> 1; }
constexpr int quadrant_db(int q) { return q == 1 || q == 2 ? 1 : 0; }

struct Walk {
  const TerrainLod& lod;
  const Terrain& t;
  const LodView& view;
  const TerrainFanSink& sink;
  int order[4];  // quadrants front to back
  int vertices = 0;
};

bool refined_or_outside(const TerrainLod& lod, int level, int a, int b) {
  const int n = 1 << level;
  if (a < 0 || b < 0 || a >= n || b >= n) return true;
  return lod_refined(lod, level, a, b);
}

// Whether the node's box lies wholly behind the camera: even its corner
// farthest along the viewing direction is behind. A node on the field's
// border reaches as far as the ground drawn beyond it.
bool behind_camera(const Walk& w, int level, int a, int b) {
  const double side = static_cast<double>(1 << (w.lod.levels - level + 1)) * w.t.spacing;
  const int last = (1 << level) - 1;
  auto low = [&](int k) { return k == 0 ? -TERRAIN_BEYOND_FIELD : k * side; };
  auto high = [&](int k) { return k == last ? (k + 1) * side + TERRAIN_BEYOND_FIELD : (k + 1) * side; };
  const float* d = w.view.direction;
  const float* c = w.view.position;
  const double x = (d[0] > 0 ? high(a) : low(a)) - c[0];
  const double y = (d[1] > 0 ? w.t.max_height : w.t.min_height) - c[1];
  const double z = (d[2] > 0 ? high(b) : low(b)) - c[2];
  return x * d[0] + y * d[1] + z * d[2] < 0;
}

// Sends the fans covering the node's unrefined quadrants: one fan per run of
// consecutive unrefined quadrants around the ring. Midpoints inside a run
// are used only where the neighbour across that edge is refined (or absent);
// the midpoints that end a run are always used, since a refined quadrant's
// corner lies there.
void fan_quadrants(Walk& w, int level, int a, int b, const bool child[4]) {
  const int h = 1 << (w.lod.levels - level);
  const int ci = (2 * a + 1) * h, cj = (2 * b + 1) * h;
  const bool midpoint[4] = {refined_or_outside(w.lod, level, a - 1, b), refined_or_outside(w.lod, level, a, b + 1),
                            refined_or_outside(w.lod, level, a + 1, b), refined_or_outside(w.lod, level, a, b - 1)};
  TerrainFanVertex fan[10];
  int count = 0;
  auto put = [&](int ring) {
    fan[count].i = ci + RING[ring & 7][0] * h;
    fan[count].j = cj + RING[ring & 7][1] * h;
    ++count;
  };
  auto send = [&] {
    w.sink.fan(w.sink.context, fan, count);
    w.vertices += count;
  };
  w.sink.node(w.sink.context, level, a, b);
  if (!child[0] && !child[1] && !child[2] && !child[3]) {
    fan[count++] = {ci, cj};
    for (int q = 0; q < 4; ++q) {
      put(2 * q);
      if (midpoint[q]) put(2 * q + 1);
    }
    put(0);
    send();
    return;
  }
  for (int s = 0; s < 4; ++s) {
    if (child[s] || !child[(s + 3) & 3]) continue;  // not the first quadrant of a run
    count = 0;
    fan[count++] = {ci, cj};
    put(2 * s + 7);
    int q = s;
    for (;;) {
      put(2 * q);
      const int next = (q + 1) & 3;
      if (child[next]) break;
      if (midpoint[q]) put(2 * q + 1);
      q = next;
    }
    put(2 * q + 1);
    send();
  }
}

void walk_node(Walk& w, int level, int a, int b) {
  if (w.view.cull && behind_camera(w, level, a, b)) return;
  bool child[4];
  for (int q = 0; q < 4; ++q) {
    const int ca = 2 * a + quadrant_da(q), cb = 2 * b + quadrant_db(q);
    child[q] = level < w.lod.levels && lod_refined(w.lod, level + 1, ca, cb);
  }
  bool fanned = false;
  for (int q : w.order) {
    if (child[q]) {
      walk_node(w, level + 1, 2 * a + quadrant_da(q), 2 * b + quadrant_db(q));
    } else if (!fanned) {
      // All of the node's fans go together, so its texture is bound once.
      fan_quadrants(w, level, a, b, child);
      fanned = true;
    }
  }
}

// ---- Crack check ----

bool crack_below(const TerrainLod& lod, int level, int a, int b) {
  if (level == lod.levels) return false;
  bool found = false;
  const int child = level + 1;
  for (int q = 0; q < 4; ++q) {
    const int ca = 2 * a + (q & 1), cb = 2 * b + (q >> 1);
    if (lod_refined(lod, child, ca, cb)) {
      found = crack_below(lod, child, ca, cb) || found;
      continue;
    }
    if (child == lod.levels) continue;
    const int n = 1 << (child + 1);
    for (const auto& o : EDGE_NEIGHBOURS) {
      const int na = 2 * ca + o[0], nb = 2 * cb + o[1];
      if (na >= 0 && nb >= 0 && na < n && nb < n && lod_refined(lod, child + 1, na, nb)) found = true;
    }
  }
  return found;
}

}  // namespace

bool prepare_terrain_lod(TerrainLod& lod, const Terrain& t, double detail_factor) {
  release_terrain_lod(lod);
  lod.detail_factor = detail_factor;
  if (!grid_valid(t)) return false;
  lod.levels = t.grid_shift;
  const size_t nodes = lod_node_count(lod.levels);
  lod.refine.assign((nodes + 63) / 64, 0);
  lod.errors[0].assign(nodes, 0.0f);
  lod.errors[1].assign(nodes, 0.0f);
  lod.deviations.assign(nodes, 0.0f);
  lod.row_levels = lod.levels - ROW_KEPT_BELOW_FINEST;
  lod.row_first.assign(static_cast<size_t>(std::max(lod.row_levels + 1, 0)), 0);
  size_t row_count = 0;
  for (int level = 0; level <= lod.row_levels; ++level) {
    lod.row_first[static_cast<size_t>(level)] = row_count;
    row_count += (size_t{1} << (2 * level)) * ((size_t{1} << (lod.levels - level + 1)) + 1);
  }
  lod.row_deviations.assign(row_count, 0.0f);
  lod.errors_in_use = 0;
  lod.windows.assign(static_cast<size_t>(lod.levels) + 1, LodWindow{});
  UpdateTerrainLod(lod, t, -1);
  return true;
}

void release_terrain_lod(TerrainLod& lod) {
  const double f = lod.detail_factor;
  lod = TerrainLod{};
  lod.detail_factor = f;
}

bool UpdateTerrainLod(TerrainLod& lod, const Terrain& t, int budget) {
  lod.samples_last_update = 0;
  if (lod.levels < 0 || lod.levels != t.grid_shift || !grid_valid(t) || budget == 0) return false;
  if (budget < 0) restart_pass(lod);
  const long limit = budget < 0 ? LONG_MAX : static_cast<long>(budget) * LOD_SAMPLES_PER_UNIT;
  float* fresh = lod.errors[1 - lod.errors_in_use].data();
  LodCursor& c = lod.cursor;
  long spent = 0;
  for (; c.level >= 0; --c.level, c.row = 0) {
    const int n = 1 << c.level, side = 1 << (lod.levels - c.level + 1);
    for (; c.row < n; ++c.row, c.column = 0) {
      for (; c.column < n; ++c.column, c.sample_row = 0, c.deviation = 0) {
        const int i0 = c.column * side, j0 = c.row * side;
        const bool even = ((c.column + c.row) & 1) == 0;
        float* rows = node_rows(lod, c.level, c.column, c.row);
        for (; c.sample_row <= side; ++c.sample_row) {
          if (spent > 0 && spent + side + 1 > limit) {
            lod.samples_last_update = spent;
            return false;
          }
          const float measured = row_deviation(t, i0, j0, side, c.sample_row, even);
          if (rows) rows[c.sample_row] = measured;
          c.deviation = std::max(c.deviation, measured);
          spent += side + 1;
        }
        const size_t node = lod_node_index(c.level, c.column, c.row);
        lod.deviations[node] = c.deviation;
        fresh[node] = node_error(lod, t, fresh, c.level, c.column, c.row, c.deviation);
      }
    }
  }
  lod.errors_in_use = 1 - lod.errors_in_use;
  restart_pass(lod);
  lod.samples_last_update = spent;
  return true;
}

void UpdateTerrainLodRegion(TerrainLod& lod, const Terrain& t, int i0, int j0, int i1, int j1) {
  if (lod.levels < 0 || lod.levels != t.grid_shift || !grid_valid(t)) return;
  const int last = t.grid_size - 1;
  i0 = std::max(i0, 0), j0 = std::max(j0, 0), i1 = std::min(i1, last), j1 = std::min(j1, last);
  if (i1 < i0 || j1 < j0) return;
  // Nodes whose ground changed (a vertex on a shared edge belongs to both
  // sides) take a new deviation; around them, nodes whose finer neighbours
  // or children changed take a new error from their kept deviation.
  LodWindow changed, depends;
  for (int level = lod.levels; level >= 0; --level) {
    const int n = 1 << level, side = 1 << (lod.levels - level + 1);
    changed = LodWindow{std::max((i0 - 1) / side, 0), std::min(i1 / side, n - 1), std::max((j0 - 1) / side, 0),
                        std::min(j1 / side, n - 1)};
    if (level == lod.levels) {
      depends = changed;
    } else {
      // The parents of every node beside or inside the finer range.
      depends = LodWindow{std::max((depends.first_a - 1) >> 1, 0), std::min((depends.last_a + 1) >> 1, n - 1),
                          std::max((depends.first_b - 1) >> 1, 0), std::min((depends.last_b + 1) >> 1, n - 1)};
    }
    for (int b = depends.first_b; b <= depends.last_b; ++b)
      for (int a = depends.first_a; a <= depends.last_a; ++a) {
        const size_t node = lod_node_index(level, a, b);
        if (a >= changed.first_a && a <= changed.last_a && b >= changed.first_b && b <= changed.last_b)
          lod.deviations[node] = node_deviation(lod, t, level, a, b, i0, j0, i1, j1);
        for (std::vector<float>& errors : lod.errors)
          errors[node] = node_error(lod, t, errors.data(), level, a, b, lod.deviations[node]);
      }
  }
  lod.cursor.sample_row = 0;
  lod.cursor.deviation = 0;
}

void refine_terrain_lod(TerrainLod& lod, const Terrain& t, float camera_x, float camera_z) {
  if (lod.levels < 0) return;
  const int levels = lod.levels;
  std::memset(lod.refine.data(), 0, lod.refine.size() * sizeof(lod.refine[0]));

  // No drawn square is larger than 64 x 64 cells: the levels down to N - 6
  // are refined in full (none on grids smaller than that).
  if (levels >= 6) {
    const size_t full = lod_node_index(levels - 5, 0, 0);
    std::fill(lod.refine.begin(), lod.refine.begin() + static_cast<std::ptrdiff_t>(full >> 6), ~uint64_t{0});
    if (full & 63) lod.refine[full >> 6] |= (uint64_t{1} << (full & 63)) - 1;
  }
  set_lod_refined(lod, 0, 0, 0);  // the walk starts at the root

  // The ground near the camera is always refined: a window per level, each
  // coarser one surrounding the finer.
  const int ci = camera_cell(camera_x, t.spacing, t.grid_size);
  const int cj = camera_cell(camera_z, t.spacing, t.grid_size);
  const LodWindow* finer = nullptr;
  for (int level = levels; level >= 1; --level) {
    LodWindow& w = lod.windows[static_cast<size_t>(level)];
    window_range(ci, levels, level, finer, true, w.first_a, w.last_a);
    window_range(cj, levels, level, finer, false, w.first_b, w.last_b);
    set_window(lod, level, w);
    finer = &w;
  }
  lod.windows[0] = LodWindow{0, 0, 0, 0};

  refine_by_error(lod, t, lod.errors[lod.errors_in_use].data(), camera_x, camera_z, 0, 0, 0);
}

int walk_terrain_lod(const TerrainLod& lod, const Terrain& t, const LodView& view, const TerrainFanSink& sink) {
  if (lod.levels < 0) return 0;
  Walk w{lod, t, view, sink, {}, 0};
  // Quadrants by corner: 0 = (-x, -z), 1 = (-x, +z), 2 = (+x, +z), 3 = (+x, -z).
  // Front to back: the corner the view comes from first, the one it heads
  // to last.
  const bool x_ahead = view.direction[0] >= 0, z_ahead = view.direction[2] >= 0;
  auto quadrant = [](bool high_x, bool high_z) { return high_x ? (high_z ? 2 : 3) : (high_z ? 1 : 0); };
  w.order[0] = quadrant(!x_ahead, !z_ahead);
  w.order[1] = quadrant(x_ahead, !z_ahead);
  w.order[2] = quadrant(!x_ahead, z_ahead);
  w.order[3] = quadrant(x_ahead, z_ahead);
  walk_node(w, 0, 0, 0);
  return w.vertices;
}

bool check_terrain_lod_cracks(const TerrainLod& lod) {
  if (lod.levels < 0 || !lod_refined(lod, 0, 0, 0)) return false;
  const bool found = crack_below(lod, 0, 0, 0);
  if (found) voxa_log("Found a crack!\n");
  return found;
}
