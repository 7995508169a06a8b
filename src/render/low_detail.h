// The low-detail ground textures: the terrain's vertex shading cut into
// W x W textures, one pixel per vertex, that light the far ground and are
// multiplied into every rendered ground tile. Texture i along a side is
// drawn over the 448 cells from 448 i (the last one to the field's edge)
// and holds a 32-cell margin on both sides so filtering at its edges reads
// real neighbours. Only the layout, the pixels and the refresh order live
// here; texture ids are plain ints the OpenGL side creates.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Terrain;
struct GroundTextureCache;

constexpr int LOW_DETAIL_MAX_SIZE = 512;

// A range of grid cells along one side: first..last (vertex positions).
struct CellSpan {
  int first = 0, last = 0;
};

struct LowDetailTextures {
  int grid_shift = 0;
  int per_side = 0;            // W
  std::vector<int> texture;    // texture (i, j) at i + W * j
  float last_reciprocal = 0;   // 1 / the size of the last texture along a side
  int cursor = 0;              // where the round-robin refresh goes on
  // The picture filled last (RGB, row by row), and its size.
  std::vector<uint8_t> pixels;
  int pixels_width = 0, pixels_height = 0;
};

// W for a field of 2^(grid_shift+1) cells per side (at least 1).
int low_detail_per_side(int grid_shift);
// The cells texture `index` covers along a side, margins included,
// clamped to the field; its pixel 0 holds vertex `first`.
CellSpan low_detail_coverage(int grid_shift, int index);
// The cells texture `index` is drawn over along a side (no margins).
CellSpan low_detail_drawn(int grid_shift, int index);
// Pixels of texture `index` along a side: a power of two, at most 512.
int low_detail_size(int grid_shift, int index);

// Lays the textures out for the terrain (ids 0), sets the terrain's
// per-side count and clears its dirty marks; with debug on logs how many
// textures the field needs.
void layout_low_detail(LowDetailTextures& low, Terrain& t);
// Fills `low.pixels` with the picture of texture `index` (i + W j) from the
// terrain's shading. Pixels past the field's edge repeat the border vertex.
void fill_low_detail(LowDetailTextures& low, const Terrain& t, int index);
// Lays out and fills every texture, storing the id `create` returns for
// each picture.
void build_low_detail(LowDetailTextures& low, Terrain& t,
                      const std::function<int(int width, int height, const uint8_t* rgb)>& create);

// The round-robin refresh: takes the next texture whose shading changed,
// clears its mark, fills `low.pixels` with its new picture and marks the
// chunks and cache tiles it covers for re-rendering. Returns its index,
// or -1 when none changed. The caller uploads the pixels.
int refresh_low_detail(LowDetailTextures& low, Terrain& t, GroundTextureCache& cache);
