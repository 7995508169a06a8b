// Bookkeeping of the ground texture cache: window placement and scrolling,
// dirty stamps, the choice of the tile rendered next, and which texture a
// quadtree node is drawn with.
#include "render/ground_cache.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Slots come from the low two bits of column and row. Tile (5, 6) goes to slot 1 + 4 * 2 = 9, as
// do (1, 2) and (9, 10), and no 4-wide window holds two of them at once.
int slot_of(int column, int row) { return (column & 3) + CACHE_WINDOW * (row & 3); }

// Tiles of level `level` needed to cover the field along one side; a level
// whose tiles are wider than the field needs one.
int tiles_on_field(int grid_shift, int level) { return level <= grid_shift ? 1 << (grid_shift - level) : 1; }

// 2^(N+1) cells per side, so a grid_shift of 3 gives 16.
int field_cells(const GroundTextureCache& cache) { return 2 << cache.grid_shift; }

bool in_window(const CacheLevel& level, int column, int row) {
  return column >= level.column && column < level.column + CACHE_WINDOW && row >= level.row &&
         row < level.row + CACHE_WINDOW;
}

}  // namespace

void create_ground_cache(GroundTextureCache& cache, int grid_shift, int texture_size, int reduction,
                         const GroundTextureMaker& maker) {
  cache = GroundTextureCache{};
  // A negative grid_shift counts as 0.
  cache.grid_shift = std::max(grid_shift, 0);
  cache.texture_size = texture_size;
  // Levels below finest_level get no textures and keep id 0, which the other functions skip by
  // starting at finest_level.
  cache.finest_level = std::clamp(reduction, 0, CACHE_LEVELS - 1);
  for (int l = cache.finest_level; l < CACHE_LEVELS; ++l)
    for (int& texture : cache.levels[static_cast<size_t>(l)].texture) texture = maker.cache_tile(l);
  // A field narrower than one chunk still gets one, covering all of it.
  cache.chunks_per_side = cache.grid_shift >= 6 ? 1 << (cache.grid_shift - 6) : 1;
  size_t chunks = static_cast<size_t>(cache.chunks_per_side) * static_cast<size_t>(cache.chunks_per_side);
  cache.chunk_texture.resize(chunks);
  for (int& texture : cache.chunk_texture) texture = maker.chunk();
  // Every chunk starts dirty so that each is rendered once before it is drawn.
  cache.chunk_dirty.assign(chunks, 1);
}

// An id of 0 was never created and is not passed to destroy.
void release_ground_cache(GroundTextureCache& cache, const std::function<void(int texture)>& destroy) {
  for (const CacheLevel& level : cache.levels)
    for (int texture : level.texture)
      if (texture) destroy(texture);
  for (int texture : cache.chunk_texture)
    if (texture) destroy(texture);
  cache = GroundTextureCache{};
}

int cache_window_start(int grid_shift, int level, int camera_cell) {
  // Cells far outside the field give the same clamped answer; limiting
  // them first keeps the arithmetic from overflowing.
  int reach = 4 << std::max(grid_shift, 0);
  camera_cell = std::clamp(camera_cell, -reach, reach);
  int last = std::max(tiles_on_field(grid_shift, level) - CACHE_WINDOW, 0);
  // Subtracting half a tile (2^l cells) and shifting by l + 1 gives the tile holding that point;
  // one more is subtracted to start a tile behind it. Example: at level 0, camera cell 9 gives (9
  // - 1) >> 1 = 4, then 3. With grid_shift 3 the field has 8 tiles, so last is 4, 3 stands, and
  // the window covers tiles 3 to 6.
  return std::clamp(((camera_cell - (1 << level)) >> (level + 1)) - 1, 0, last);
}

void scroll_ground_cache(GroundTextureCache& cache, int ci, int cj) {
  for (int l = 0; l < CACHE_LEVELS; ++l) {
    CacheLevel& level = cache.levels[static_cast<size_t>(l)];
    // The copy of the old window tells entering tiles from those that stay.
    CacheLevel old = level;
    level.column = cache_window_start(cache.grid_shift, l, ci);
    level.row = cache_window_start(cache.grid_shift, l, cj);
    // An unchanged window keeps every slot as it is.
    if (level.column == old.column && level.row == old.row) continue;
    for (int r = level.row; r < level.row + CACHE_WINDOW; ++r) {
      for (int c = level.column; c < level.column + CACHE_WINDOW; ++c) {
        if (in_window(old, c, r)) continue;
        // Entering tile: the slot's texture belonged to a tile that left.
        int slot = slot_of(c, r);
        // Once invalid, the tile is rendered by next_cache_tile before any merely dirty tile.
        level.valid[static_cast<size_t>(slot)] = 0;
        level.stamp[static_cast<size_t>(slot)] = 0;
      }
    }
  }
}

// Wraps to 1, not 0, because a stamp of 0 means up to date.
void advance_ground_frame(GroundTextureCache& cache) { cache.frame = cache.frame >= INT_MAX ? 1 : cache.frame + 1; }

void mark_ground_cells(GroundTextureCache& cache, int i0, int j0, int i1, int j1) {
  int cells = field_cells(cache);
  // Reversed rectangles and those wholly outside the field are ignored, and the rest is clipped to
  // the field.
  if (i1 < i0 || j1 < j0 || i1 < 0 || j1 < 0 || i0 >= cells || j0 >= cells) return;
  i0 = std::max(i0, 0), j0 = std::max(j0, 0);
  i1 = std::min(i1, cells - 1), j1 = std::min(j1, cells - 1);
  for (int l = cache.finest_level; l < CACHE_LEVELS; ++l) {
    CacheLevel& level = cache.levels[static_cast<size_t>(l)];
    // Cell i lies in level-l tile i >> (l + 1). The range is clipped to the window, so marks
    // outside it are dropped, and an empty range (c0 > c1) skips the level.
    int c0 = std::max(i0 >> (l + 1), level.column), c1 = std::min(i1 >> (l + 1), level.column + CACHE_WINDOW - 1);
    int r0 = std::max(j0 >> (l + 1), level.row), r1 = std::min(j1 >> (l + 1), level.row + CACHE_WINDOW - 1);
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) {
        int& stamp = level.stamp[static_cast<size_t>(slot_of(c, r))];
        if (stamp == 0) stamp = cache.frame;  // keep the oldest mark
      }
    }
  }
  int last = cache.chunks_per_side - 1;
  // Chunks are 128 cells wide. Indices are capped at the last chunk, which is the only chunk when
  // the field is narrower than one.
  for (int b = std::min(j0 / CHUNK_CELLS, last); b <= std::min(j1 / CHUNK_CELLS, last); ++b)
    for (int a = std::min(i0 / CHUNK_CELLS, last); a <= std::min(i1 / CHUNK_CELLS, last); ++a)
      cache.chunk_dirty[static_cast<size_t>(a + cache.chunks_per_side * b)] = 1;
}

void mark_ground_area(GroundTextureCache& cache, float spacing, float x0, float z0, float x1, float z1) {
  // Rejects a zero, negative or NaN spacing, which would give no usable cell positions.
  if (!(spacing > 0.0f)) return;
  float cells = static_cast<float>(field_cells(cache));
  float u0 = x0 / spacing, v0 = z0 / spacing, u1 = x1 / spacing, v1 = z1 / spacing;
  // Also rejects NaN: every comparison with it is false.
  if (!(u1 >= 0.0f && v1 >= 0.0f && u0 <= cells && v0 <= cells && u0 <= u1 && v0 <= v1)) return;
  // The border vertex at the far edge belongs to the last cell.
  auto cell = [cells](float u) { return static_cast<int>(std::floor(std::clamp(u, 0.0f, cells - 1.0f))); };
  mark_ground_cells(cache, cell(u0), cell(v0), cell(u1), cell(v1));
}

bool next_cache_tile(GroundTextureCache& cache, CacheTileJob& job) {
  int oldest = 0, oldest_level = 0, oldest_column = 0, oldest_row = 0;
  // Coarse levels are scanned first, so an invalid coarse tile, covering more ground, is rendered
  // before finer ones.
  for (int l = CACHE_LEVELS - 1; l >= cache.finest_level; --l) {
    CacheLevel& level = cache.levels[static_cast<size_t>(l)];
    int field_tiles = tiles_on_field(cache.grid_shift, l);
    for (int r = level.row; r < level.row + CACHE_WINDOW; ++r) {
      for (int c = level.column; c < level.column + CACHE_WINDOW; ++c) {
        size_t slot = static_cast<size_t>(slot_of(c, r));
        if (c >= field_tiles || r >= field_tiles) {
          // Beyond a small field: nothing there to render, ever.
          level.valid[slot] = 1;
          level.stamp[slot] = 0;
          continue;
        }
        if (!level.valid[slot]) {
          level.valid[slot] = 1;
          level.stamp[slot] = 0;  // rendered from the current ground
          job = {l, c, r, level.texture[slot], cache_tile_square(l, c, r)};
          return true;
        }
        int stamp = level.stamp[slot];
        // The smallest nonzero stamp is the oldest mark. A tie keeps the first tile found, which
        // is on the coarsest level.
        if (stamp != 0 && (oldest == 0 || stamp < oldest)) {
          oldest = stamp;
          oldest_level = l, oldest_column = c, oldest_row = r;
        }
      }
    }
  }
  // No invalid tile and no stamp anywhere means nothing needs rendering.
  if (oldest == 0) return false;
  CacheLevel& level = cache.levels[static_cast<size_t>(oldest_level)];
  size_t slot = static_cast<size_t>(slot_of(oldest_column, oldest_row));
  // Clearing the stamp now lets a mark made after this point stamp the tile again.
  level.stamp[slot] = 0;
  job = {oldest_level, oldest_column, oldest_row, level.texture[slot],
         cache_tile_square(oldest_level, oldest_column, oldest_row)};
  return true;
}

int take_dirty_chunk(GroundTextureCache& cache) {
  for (size_t k = 0; k < cache.chunk_dirty.size(); ++k) {
    if (!cache.chunk_dirty[k]) continue;
    // The lowest dirty index is returned, and only one chunk per call.
    cache.chunk_dirty[k] = 0;
    return static_cast<int>(k);
  }
  return -1;
}

TileSquare chunk_square(const GroundTextureCache& cache, int index) {
  int side = std::max(cache.chunks_per_side, 1);
  // Row-major order: with 4 chunks per side, index 6 starts at tile-map column 128, row 64.
  return {index % side * CHUNK_TILES, index / side * CHUNK_TILES, CHUNK_TILES};
}

// A level-l tile is 2^l tile-map tiles wide; level 2, tile (3, 1) starts at tile-map (12, 4) and
// is 4 tiles wide.
TileSquare cache_tile_square(int level, int column, int row) { return {column << level, row << level, 1 << level}; }

NodeTexture node_ground_texture(const GroundTextureCache& cache, int d, int a, int b) {
  // Out-of-range depths are clamped, so a node is never larger than the field.
  d = std::clamp(d, 0, cache.grid_shift);
  int side_shift = cache.grid_shift + 1 - d;  // the node's side is 2^side_shift cells
  int i = a << side_shift, j = b << side_shift;
  // The finest levels are tried first, so the sharpest rendered picture that holds the whole node
  // wins.
  for (int l = cache.finest_level; l < CACHE_LEVELS; ++l) {
    // A level-l tile is 2^(l + 1) cells wide, so the node fits in one only when side_shift is at
    // most l + 1.
    if (side_shift > l + 1) continue;  // the node is wider than one tile
    const CacheLevel& level = cache.levels[static_cast<size_t>(l)];
    int c = i >> (l + 1), r = j >> (l + 1);
    if (!in_window(level, c, r)) continue;
    // A tile not rendered yet would show its placeholder: a coarser picture
    // of the same ground is better.
    const size_t slot = static_cast<size_t>(slot_of(c, r));
    if (!level.valid[slot]) continue;
    return {level.texture[slot], l, cache_tile_square(l, c, r)};
  }
  // Before create_ground_cache there are no chunks, and the node gets texture 0.
  if (cache.chunk_texture.empty()) return {};
  int last = cache.chunks_per_side - 1;
  // The clamp keeps nodes at or past the far edge on the last chunk.
  int ca = std::clamp(i / CHUNK_CELLS, 0, last), cb = std::clamp(j / CHUNK_CELLS, 0, last);
  int index = ca + cache.chunks_per_side * cb;
  return {cache.chunk_texture[static_cast<size_t>(index)], -1, chunk_square(cache, index)};
}

void cache_placeholder(int level, int size, std::vector<uint8_t>& rgb) {
  static const uint8_t colours[2][3] = {{255, 255, 255}, {112, 112, 112}};
  level = std::clamp(level, 0, CACHE_LEVELS - 1);
  size = std::max(size, 0);
  int brightness = (1530 - 255 * level) / 6;  // 255, 212, 170, 127, 85, 42
  // The square side halves per level: 64 pixels at level 0, 2 at level 5.
  int square = 64 >> level;
  rgb.resize(static_cast<size_t>(size) * static_cast<size_t>(size) * 3);
  uint8_t* out = rgb.data();
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The lighter colour fills the top-left square, and squares alternate from there.
      const uint8_t* colour = colours[(x / square + y / square) & 1];
      for (int k = 0; k < 3; ++k) *out++ = static_cast<uint8_t>(colour[k] * brightness / 255);
    }
  }
}
