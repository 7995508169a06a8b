// The ground texture cache's bookkeeping: which ground pictures exist, which
// part of the tile map each one shows, which are out of date and which one
// to render next. Near the camera the ground is drawn from six levels of
// 4 x 4 tile textures that follow the camera (a level-l tile covers
// 2^(l+1) x 2^(l+1) grid cells, so each level sees twice as far as the one
// below); everything else is drawn from chunk textures of 64 x 64 tile-map
// tiles. Texture ids are plain ints the OpenGL side creates; nothing here
// touches OpenGL, so the rules run without a window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

constexpr int CACHE_LEVELS = 6;
constexpr int CACHE_WINDOW = 4;  // tiles per side of each level's window
constexpr int CACHE_WINDOW_TILES = CACHE_WINDOW * CACHE_WINDOW;
constexpr int CHUNK_TILES = 64;                  // tile-map tiles per chunk side
constexpr int CHUNK_CELLS = 2 * CHUNK_TILES;     // grid cells per chunk side

// A square of the tile map: its first column and row and its side in
// tile-map tiles (one tile-map tile is 2 x 2 grid cells).
struct TileSquare {
  int column = 0, row = 0;
  int tiles = 0;
};

// One level's 4 x 4 window. Entries are addressed modulo 4 by the tile's
// own column and row (slot (c & 3) + 4 (r & 3)), so a tile keeps its slot
// while the window scrolls over it.
struct CacheLevel {
  int column = 0, row = 0;  // the window's first tile
  std::array<int, CACHE_WINDOW_TILES> texture{};
  std::array<uint8_t, CACHE_WINDOW_TILES> valid{};
  // 0 = up to date, else the frame at which the tile was first marked dirty.
  std::array<int, CACHE_WINDOW_TILES> stamp{};
};

struct GroundTextureCache {
  int grid_shift = 0;    // the terrain's N: 2^(N+1) grid cells per side
  int texture_size = 0;  // D: every cache and chunk texture is D x D
  int finest_level = 0;  // levels below it have no textures
  int frame = 1;         // stamps of this frame's dirty marks; never 0
  std::array<CacheLevel, CACHE_LEVELS> levels;
  int chunks_per_side = 0;
  std::vector<int> chunk_texture;  // chunk (a, b) at a + chunks_per_side * b
  std::vector<uint8_t> chunk_dirty;
};

// Creates the textures: `cache_tile(level)` returns the id of a new tile
// texture showing that level's placeholder, `chunk()` one of a new black
// chunk texture.
struct GroundTextureMaker {
  std::function<int(int level)> cache_tile;
  std::function<int()> chunk;
};

// What the cache asks to be rendered this frame: texture `texture` gets
// the tile-map square `square`.
struct CacheTileJob {
  int level = 0;
  int column = 0, row = 0;  // the tile in its level's tile grid
  int texture = 0;
  TileSquare square;
};

// The ground texture of a quadtree node and the tile-map square it shows
// (texture coordinates are grid positions relative to the square's first
// cell, divided by its side in cells). `level` is the cache level, or -1
// for a chunk texture.
struct NodeTexture {
  int texture = 0;
  int level = -1;
  TileSquare square;
};

// Sets the cache up for a field of 2^(grid_shift+1) cells per side with
// D = texture_size; `reduction` (clamped to 0..5) is the finest level kept.
// Every chunk starts dirty, every tile invalid, and the windows start at
// the field's corner until the first scroll.
void create_ground_cache(GroundTextureCache& cache, int grid_shift, int texture_size, int reduction,
                         const GroundTextureMaker& maker);
// Hands every texture id to `destroy` and empties the cache.
void release_ground_cache(GroundTextureCache& cache, const std::function<void(int texture)>& destroy);

// First tile column (or row) of level `level`'s window for the camera in
// grid cell column (or row) `camera_cell`: one tile before the tile holding
// the cell half a tile towards the lower side, kept inside the field.
int cache_window_start(int grid_shift, int level, int camera_cell);
// Moves every level's window to the camera's cell (ci, cj). Tiles still
// inside keep their texture, valid flag and stamp; each tile that enters
// takes the texture of one that left, invalid and unstamped.
void scroll_ground_cache(GroundTextureCache& cache, int ci, int cj);
// One frame drawn: the next stamp (after the largest int it starts at 1).
void advance_ground_frame(GroundTextureCache& cache);

// Marks the ground of grid cells i0..i1 by j0..j1 (inclusive) out of date:
// every window tile of the levels in use that overlaps it and has no stamp
// yet gets this frame's stamp, and every chunk it overlaps its dirty bit.
void mark_ground_cells(GroundTextureCache& cache, int i0, int j0, int i1, int j1);
// The same for a world rectangle on a field of `spacing` between vertices.
void mark_ground_area(GroundTextureCache& cache, float spacing, float x0, float z0, float x1, float z1);

// The one tile to render this frame: the first invalid tile from level 5
// down to the finest level (rows, then columns), else the tile dirty for
// the longest time. The tile is taken as rendered: valid, no stamp.
// False when every tile is valid and up to date.
bool next_cache_tile(GroundTextureCache& cache, CacheTileJob& job);
// Index of a dirty chunk (its bit cleared), or -1 when none is dirty.
int take_dirty_chunk(GroundTextureCache& cache);
// The tile-map square chunk `index` covers.
TileSquare chunk_square(const GroundTextureCache& cache, int index);
// The tile-map square tile (column, row) of level `level` covers.
TileSquare cache_tile_square(int level, int column, int row);

// The texture of quadtree node (a, b) of level d (a square of 2^(N+1-d)
// cells from cell (a, b) times that): the rendered tile of the finest level
// in use whose window holds it, else the chunk texture it lies in.
NodeTexture node_ground_texture(const GroundTextureCache& cache, int d, int a, int b);

// The picture a new tile texture of level `level` shows until it is first
// rendered: a checkerboard of squares of 64 >> level pixels, darker for
// coarser levels, as size x size RGB bytes (row by row).
void cache_placeholder(int level, int size, std::vector<uint8_t>& rgb);
