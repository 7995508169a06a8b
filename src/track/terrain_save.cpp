// Saving the terrain into its track's home copy: terrain.hf with
// terrain.png, shading.ppm, shadingx2.ppm, tilemap and decals, all or
// nothing (track/track_files.h).
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "data/image_write.h"
#include "track/terrain.h"

// Pending shading is settled first so that the saved shading includes it. The height range is then
// recomputed from the actual heights. The header ends without ':', so loading takes the samples
// from terrain.png. Each sample is round((h - min) / range * 65535): with min 0, max 10 and h 5
// that gives 32768. A flat field writes all zeros.
bool terrain_file_texts(Terrain& t, std::vector<std::pair<std::string, std::string>>* files) {
  files->clear();
  if (t.heights.empty()) return false;
  SettleShading(t);
  auto [low, high] = std::minmax_element(t.heights.begin(), t.heights.end());
  t.min_height = *low;
  t.max_height = *high;
  char header[128];
  std::snprintf(header, sizeof header, "%d %f %f %f\n", t.grid_shift, t.spacing, t.min_height, t.max_height);
  files->emplace_back("terrain.hf", header);

  float range = t.max_height - t.min_height;
  std::vector<uint16_t> samples(t.heights.size());
  for (size_t k = 0; k < samples.size(); ++k)
    samples[k] = range > 0.0f ? static_cast<uint16_t>(static_cast<int>((t.heights[k] - t.min_height) / range * 65535 + 0.5f)) : 0;
  std::string png;
  if (!encode_png_grey16(samples.data(), t.grid_size, t.grid_size, &png)) return false;
  files->emplace_back("terrain.png", std::move(png));

  // shading.ppm gets the stored values doubled and capped at 255, while shadingx2.ppm gets them
  // unchanged. Loading prefers shadingx2.ppm, so the shading read back matches what was saved.
  std::vector<uint8_t> doubled(t.shading.size());
  for (size_t k = 0; k < doubled.size(); ++k) doubled[k] = static_cast<uint8_t>(std::min(t.shading[k] * 2, 255));
  files->emplace_back("shading.ppm", encode_ppm(doubled.data(), t.grid_size, t.grid_size));
  files->emplace_back("shadingx2.ppm", encode_ppm(t.shading.data(), t.grid_size, t.grid_size));
  files->emplace_back("tilemap", std::string(t.tile_map.begin(), t.tile_map.end()));
  if (t.has_decals) files->emplace_back("decals", decals_file_text(t));
  return true;
}

int SaveTerrain(Terrain& t) {
  const std::string& folder = t.files.folder;
  std::vector<std::pair<std::string, std::string>> files;
  // A folder shorter than two characters is refused; save_track_files is given the folder without
  // its first character.
  if (folder.size() < 2 || !terrain_file_texts(t, &files)) return 0;
  std::string failed;
  if (save_track_files(folder.substr(1), files, &failed)) return 1;
  post_message("Can't open '%s'", failed.c_str());
  return 0;
}
