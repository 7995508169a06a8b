// Loading and releasing the terrain: terrain.hf (with inline heights or
// terrain.png), shading, tile kinds, tile map, shadows and decals.
#include <cmath>
#include <memory>

#include "core/messages.h"
#include "core/ripemd160.h"
#include "core/run_settings.h"
#include "data/data_file.h"
#include "data/image_read.h"
#include "data/scanner.h"
#include "data/texture_cache.h"
#include "platform/base/log.h"
#include "track/pending_shading.h"
#include "track/terrain.h"
#include "track/tile_kinds.h"

namespace {

// Up to 4097 x 4097 vertices: far beyond any track, and small enough that
// a damaged header cannot ask for absurd memory.
constexpr int GRID_SHIFT_LIMIT = 11;
// Scales a 16-bit sample onto the header's height range: sample 0 gives min_height and 65535 gives
// max_height.
constexpr float SAMPLE_FACTOR = 0.000015259021896696422f;  // 1 / 65535

// Callbacks that loading and ReleaseTerrain call at fixed stages; set_terrain_renderer_hooks
// replaces them by copying the whole set.
TerrainRendererHooks renderer_hooks;

using FilePtr = std::unique_ptr<DataFile, DataFileCloser>;

// Resolves the name through the terrain's TrackFiles; the FilePtr's deleter releases the file when
// the pointer is reset or destroyed.
FilePtr open_track_file(const Terrain& t, const char* name) { return FilePtr(df_open(t.files.path(name).c_str(), "rb")); }

// Returns false so that a reader can end with `return fail_missing(...)`; the path in the message
// is cut to 950 characters.
bool fail_missing(const Terrain& t, const char* name) {
  post_message("Can't open '%.950s'", t.files.path(name).c_str());
  return false;
}

// Must run after grid_shift and min_height are set, since both are used here: heights start at
// min_height, shading at 128 per channel, shadow at 0, and the tile map gets terrain_tiles squared
// entries.
void size_arrays(Terrain& t) {
  size_t vertices = static_cast<size_t>(t.grid_size) * static_cast<size_t>(t.grid_size);
  t.heights.assign(vertices, t.min_height);
  t.shading.assign(vertices * 3, 128);
  t.shadow.assign(vertices, 0);
  size_t tiles = static_cast<size_t>(terrain_tiles(t));
  t.tile_map.assign(tiles * tiles, 0);
  // Number of low-detail textures along a side, rounded up: for grid_shift 7, 256 cells give (4 +
  // 6) / 7 = 1; for grid_shift 11, 4096 cells give (64 + 6) / 7 = 10.
  t.low_detail_per_side = ((2 << t.grid_shift) / 64 + 6) / 7;
  t.low_detail_dirty.assign(static_cast<size_t>(t.low_detail_per_side) * t.low_detail_per_side, 0);
  prepare_pending_shading(t.pending_shading);
}

// Stores the samples as heights and feeds their bytes (low byte first)
// into the height digest.
void store_samples(Terrain& t, const uint16_t* samples, int sample_width, int sample_height, Ripemd160* digest) {
  float range = t.max_height - t.min_height;
  int p = t.grid_size;
  std::vector<uint8_t> row_bytes(static_cast<size_t>(p) * 2);
  for (int j = 0; j < p; ++j) {
    // A sample image smaller than the grid repeats its last row and last column out to the grid's
    // edge.
    const uint16_t* row = samples + static_cast<size_t>(j < sample_height ? j : sample_height - 1) * sample_width;
    for (int i = 0; i < p; ++i) {
      uint16_t s = row[i < sample_width ? i : sample_width - 1];
      row_bytes[2 * static_cast<size_t>(i)] = static_cast<uint8_t>(s & 0xFF);
      row_bytes[2 * static_cast<size_t>(i) + 1] = static_cast<uint8_t>(s >> 8);
      t.heights[static_cast<size_t>(i) + static_cast<size_t>(p) * j] = t.min_height + s * range * SAMPLE_FACTOR;
    }
    // The digest covers the samples as stored on the grid, after edge repetition, rather than the
    // bytes of the file.
    digest->update(row_bytes.data(), row_bytes.size());
  }
}

// The header gives "shift spacing low high". The samples come from the bytes after a ':' if one
// follows the header, otherwise from terrain.png, and otherwise the field is flat.
bool read_heights(Terrain& t) {
  FilePtr file = open_track_file(t, "terrain.hf");
  if (!file) return fail_missing(t, "terrain.hf");
  int shift = -1;
  float spacing = 0, low = 0, high = 0;
  int read = df_scanf(file.get(), "%d %f %f %f ", &shift, &spacing, &low, &high);
  // The last test rejects a spacing whose whole width, spacing times 2 << shift cells, overflows a
  // float.
  if (read < 4 || shift < 0 || shift > GRID_SHIFT_LIMIT || !(spacing > 0.0f) || !std::isfinite(spacing) ||
      !std::isfinite(low) || !std::isfinite(high) || !std::isfinite(spacing * float(2 << shift))) {
    post_message("Bad height field parameters");
    post_message("Error reading heights");
    return false;
  }
  t.grid_shift = shift;
  // An odd vertex count per side: a shift of 7 gives 256 cells, so 257 vertices.
  t.grid_size = (2 << shift) + 1;
  t.spacing = spacing;
  t.tile_size = 2 * spacing;
  t.extent = spacing * static_cast<float>(t.grid_size - 1);
  t.min_height = low;
  t.max_height = high;
  size_arrays(t);
  Ripemd160 digest;
  size_t count = static_cast<size_t>(t.grid_size) * t.grid_size;
  std::vector<uint16_t> samples;
  // The header's trailing space in the scanf format has already skipped whitespace, so this reads
  // the first byte after it.
  if (df_getc(file.get()) == ':') {
    std::vector<uint8_t> bytes(count * 2);
    if (df_read(file.get(), bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size())) {
      post_message("Error reading heights");
      return false;
    }
    samples.resize(count);
    // Inline samples are little-endian: the low byte comes first.
    for (size_t k = 0; k < count; ++k) samples[k] = static_cast<uint16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
    store_samples(t, samples.data(), t.grid_size, t.grid_size, &digest);
  } else {
    // Releases terrain.hf before terrain.png is opened.
    file.reset();
    FilePtr png = open_track_file(t, "terrain.png");
    int width = 0, height = 0;
    if (png && read_png_grey16(png.get(), &samples, &width, &height)) {
      store_samples(t, samples.data(), width, height, &digest);
    } else {
      // No height image: a flat field at the minimum height.
      samples.assign(count, 0);
      store_samples(t, samples.data(), t.grid_size, t.grid_size, &digest);
    }
  }
  if (run_settings.debug_level >= 2) voxa_log("%s\n", Ripemd160::hex(digest.finish()).c_str());
  return true;
}

// Shading is kept at half brightness. shadingx2.ppm already holds that and is copied as it is;
// shading.ppm is halved with >> 1. The image must match the grid vertex for vertex.
bool read_shading(Terrain& t) {
  bool doubled = true;
  FilePtr file = open_track_file(t, "shadingx2.ppm");
  if (!file) {
    doubled = false;
    file = open_track_file(t, "shading.ppm");
    if (!file) return fail_missing(t, "shading.ppm");
  }
  Image image;
  if (!read_colour_image(file.get(), &image, false)) {
    post_message("Error reading shading");
    return false;
  }
  if (image.width != t.grid_size || image.height != t.grid_size) {
    post_message("Bad shading dimensions (%dx%d)", image.width, image.height);
    return false;
  }
  for (size_t k = 0; k < t.shading.size(); ++k) t.shading[k] = doubled ? image.pixels[k] : image.pixels[k] >> 1;
  return true;
}

// A tileinfo file takes precedence; texturelist is read only when tileinfo cannot be opened.
bool read_tile_kinds(Terrain& t) {
  if (FilePtr file = open_track_file(t, "tileinfo")) {
    ReadTileinfo(t, file.get());
    return true;
  }
  FilePtr file = open_track_file(t, "texturelist");
  if (!file) return fail_missing(t, "texturelist");
  ReadTexturelist(t, file.get());
  return true;
}

bool read_tile_map(Terrain& t) {
  FilePtr file = open_track_file(t, "tilemap");
  if (!file) return fail_missing(t, "tilemap");
  int size = static_cast<int>(t.tile_map.size());
  if (df_read(file.get(), t.tile_map.data(), size) != size) {
    post_message("Error reading tilemap");
    return false;
  }
  // Kinds past the last known one are clamped to it, so every tile map entry stays below
  // tile_count. With no kinds at all, every entry becomes 0.
  int last = t.tile_count > 0 ? t.tile_count - 1 : 0;
  for (uint8_t& kind : t.tile_map)
    if (kind > last) kind = static_cast<uint8_t>(last);
  return true;
}

// Shadows are optional, so a missing file counts as success. A wrong size logs a message but still
// fails the load.
bool read_shadows(Terrain& t) {
  FilePtr file = open_track_file(t, "shadows.pgm");
  if (!file) return true;
  Image image;
  if (!read_pgm(file.get(), &image)) {
    post_message("Error reading shadows");
    return false;
  }
  if (image.width != t.grid_size || image.height != t.grid_size) {
    voxa_log("Bad shadow dimensions (%dx%d)\n", image.width, image.height);
    return false;
  }
  // The image is stored inverted: a white pixel becomes shadow 0, which ShadeVertex leaves fully
  // lit.
  for (size_t k = 0; k < t.shadow.size(); ++k) t.shadow[k] = static_cast<uint8_t>(255 - image.pixels[k]);
  return true;
}

// The order matters. Heights come first because reading them sizes every other array. The copy in
// loaded_heights is the ground as loaded, which TerrainDugDepthAt later compares against. The
// first stage that fails stops the load.
bool load_parts(Terrain& t) {
  if (!read_heights(t)) return false;
  t.loaded_heights = t.heights;
  renderer_hooks.prepare_detail(t);
  if (!read_shading(t)) return false;
  log_texture_memory("before ground tiles loaded");
  if (!read_tile_kinds(t)) return false;
  log_texture_memory("after ground tiles loaded");
  if (!read_tile_map(t)) return false;
  renderer_hooks.build_low_detail(t);
  log_texture_memory("after low detail ground textures");
  if (!read_shadows(t)) return false;
  renderer_hooks.prepare_caches(t);
  ReadDecals(t);
  return true;
}

}  // namespace

void set_terrain_renderer_hooks(const TerrainRendererHooks& hooks) { renderer_hooks = hooks; }
const TerrainRendererHooks& terrain_renderer_hooks() { return renderer_hooks; }

// The terrain is released both before loading and after a failed load, so on a return of 0 it is
// left empty.
int LoadTerrain(Terrain& t, const TrackFiles& files) {
  ReleaseTerrain(t);
  t.files = files;
  if (load_parts(t)) return 1;
  ReleaseTerrain(t);
  return 0;
}

int LoadTerrain(Terrain& t, const std::string& folder) { return LoadTerrain(t, track_folder_files(folder)); }

void ReleaseTerrain(Terrain& t) {
  renderer_hooks.release(t);
  // Resets every field, the track files included, to a default-constructed Terrain.
  t = Terrain{};
}
