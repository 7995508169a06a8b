// Layout, pictures and refresh order of the low-detail ground textures.
#include "render/low_detail.h"

#include <algorithm>

#include "core/run_settings.h"
#include "platform/base/log.h"
#include "render/ground_cache.h"
#include "track/terrain.h"

namespace {

// Doubles from 1 until the value is reached, but stops at LOW_DETAIL_MAX_SIZE. Values of 1 or less
// give 1, and any value above the cap gives the cap.
int smallest_power_of_two_at_least(int value) {
  int power = 1;
  while (power < value && power < LOW_DETAIL_MAX_SIZE) power <<= 1;
  return power;
}

}  // namespace

int low_detail_per_side(int grid_shift) {
  // A field narrower than 64 cells would get none by the division alone.
  int cells = 2 << std::max(grid_shift, 0);
  // With 64-aligned cell counts this is the cell count divided by 448, rounded up. For grid_shift
  // 10: 2048 cells gives 32, then (32 + 6) / 7 = 5.
  return std::max((cells / 64 + 6) / 7, 1);
}

CellSpan low_detail_coverage(int grid_shift, int index) {
  int cells = 2 << std::max(grid_shift, 0);
  // A negative grid_shift counts as 0 here and in the functions below, as it does in
  // low_detail_per_side.
  return {std::clamp(LOW_DETAIL_CELLS * index - LOW_DETAIL_MARGIN, 0, cells),
          std::clamp(LOW_DETAIL_CELLS * index + LOW_DETAIL_CELLS + LOW_DETAIL_MARGIN, 0, cells)};
}

CellSpan low_detail_drawn(int grid_shift, int index) {
  int cells = 2 << std::max(grid_shift, 0);
  // W textures 448 cells apart always reach the field's far edge.
  return {std::clamp(LOW_DETAIL_CELLS * index, 0, cells), std::clamp(LOW_DETAIL_CELLS * (index + 1), 0, cells)};
}

int low_detail_size(int grid_shift, int index) {
  int cells = 2 << std::max(grid_shift, 0);
  // This is the span from the texture's start to the field's far edge, plus both margins, rounded
  // up to a power of two and capped. Textures far from the edge therefore reach the cap, while the
  // last one gets only what it needs.
  return smallest_power_of_two_at_least(cells - LOW_DETAIL_CELLS * index + 2 * LOW_DETAIL_MARGIN);
}

void layout_low_detail(LowDetailTextures& low, Terrain& t) {
  low.grid_shift = t.grid_shift;
  low.per_side = low_detail_per_side(t.grid_shift);
  size_t count = static_cast<size_t>(low.per_side) * static_cast<size_t>(low.per_side);
  low.texture.assign(count, 0);
  // Only the last texture along a side can be narrower, so it alone gets a stored reciprocal.
  low.last_reciprocal = 1.0f / static_cast<float>(low_detail_size(t.grid_shift, low.per_side - 1));
  low.cursor = 0;
  t.low_detail_per_side = low.per_side;
  // The dirty marks match the texture count, and refresh_low_detail refuses to run when the two
  // sizes differ.
  t.low_detail_dirty.assign(count, 0);
  if (run_settings.debug_level >= 1)
    voxa_log("%dx%d low detail textures needed for %dx%d field\n", low.per_side, low.per_side, t.grid_size,
             t.grid_size);
}

void fill_low_detail(LowDetailTextures& low, const Terrain& t, int index) {
  // The floor of 1 keeps the division and modulo defined before any layout.
  int w = std::max(low.per_side, 1);
  int i = index % w, j = index / w;
  low.pixels_width = low_detail_size(low.grid_shift, i);
  low.pixels_height = low_detail_size(low.grid_shift, j);
  // The picture is sized and zeroed before the shading check, so terrain without shading yields a
  // black picture of the right size.
  low.pixels.assign(static_cast<size_t>(low.pixels_width) * static_cast<size_t>(low.pixels_height) * 3, 0);
  int p = t.grid_size;
  // The shading holds 3 bytes for each vertex of a p x p grid, row by row.
  if (p <= 0 || t.shading.size() < static_cast<size_t>(p) * static_cast<size_t>(p) * 3) return;
  // Pixel 0 holds the first vertex of the coverage, margin included.
  int first_i = low_detail_coverage(low.grid_shift, i).first;
  int first_j = low_detail_coverage(low.grid_shift, j).first;
  uint8_t* out = low.pixels.data();
  for (int y = 0; y < low.pixels_height; ++y) {
    // Rows and columns past the field repeat its last vertex.
    int vj = std::min(first_j + y, p - 1);
    for (int x = 0; x < low.pixels_width; ++x) {
      int vi = std::min(first_i + x, p - 1);
      const uint8_t* in = &t.shading[(static_cast<size_t>(vi) + static_cast<size_t>(p) * static_cast<size_t>(vj)) * 3];
      *out++ = in[0], *out++ = in[1], *out++ = in[2];
    }
  }
}

void build_low_detail(LowDetailTextures& low, Terrain& t,
                      const std::function<int(int width, int height, const uint8_t* rgb)>& create) {
  layout_low_detail(low, t);
  for (size_t k = 0; k < low.texture.size(); ++k) {
    // Each fill overwrites low.pixels, so `create` must take the picture during its call.
    fill_low_detail(low, t, static_cast<int>(k));
    low.texture[k] = create(low.pixels_width, low.pixels_height, low.pixels.data());
  }
}

int refresh_low_detail(LowDetailTextures& low, Terrain& t, GroundTextureCache& cache) {
  int count = low.per_side * low.per_side;
  // Returns -1 when nothing has been laid out, or when the terrain's marks were sized for a
  // different layout.
  if (count <= 0 || t.low_detail_dirty.size() != static_cast<size_t>(count)) return -1;
  for (int k = 0; k < count; ++k) {
    // Scans from the cursor and wraps around, taking at most one texture per call.
    int index = (low.cursor + k) % count;
    uint8_t& dirty = t.low_detail_dirty[static_cast<size_t>(index)];
    if (!dirty) continue;
    dirty = 0;
    // The next call starts just past this texture, so one that keeps changing cannot hold back the
    // rest. For example, with 4 textures, cursor 3 and only texture 1 marked, the scan goes 3, 0,
    // 1, returns 1 and leaves the cursor at 2.
    low.cursor = (index + 1) % count;
    fill_low_detail(low, t, index);
    CellSpan across = low_detail_coverage(low.grid_shift, index % low.per_side);
    CellSpan down = low_detail_coverage(low.grid_shift, index / low.per_side);
    // The whole coverage is marked, margins included, since those cells are sampled too.
    mark_ground_cells(cache, across.first, down.first, across.last, down.last);
    return index;
  }
  return -1;
}
