/*
 * Builds the small inputs the track tests write to disk: an inline-heights terrain file, a
 * one-colour PPM, a 2 by 2 PNG and a grid of ramp samples. write_minimal_track puts these together
 * into a whole track under a data folder. The file also directs the log to a scratch file and maps
 * a saved track file to its place on disk.
 */
#include "track_fixture.h"

#include <cstdio>

#include "data/image_write.h"
#include "platform/base/log.h"
#include "testkit.h"
#include "track/track_files.h"

namespace fixture {

std::string inline_heights(int shift, float spacing, float min, float max, const std::vector<uint16_t>& samples) {
  char header[128];
  // Header then ':'; the samples follow as raw bytes, so the result can hold zero bytes and is
  // built with std::string appends.
  std::snprintf(header, sizeof header, "%d %f %f %f\n:", shift, spacing, min, max);
  std::string bytes = header;
  for (uint16_t s : samples) {
    // Low byte first: 0x1234 becomes 0x34 then 0x12.
    bytes += static_cast<char>(s & 0xFF);
    bytes += static_cast<char>(s >> 8);
  }
  return bytes;
}

std::string flat_ppm(int size, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgb;
  // size * size pixels, three bytes each, row after row.
  for (int k = 0; k < size * size; ++k) rgb.insert(rgb.end(), {r, g, b});
  return encode_ppm(rgb.data(), size, size);
}

std::string tiny_png() {
  // Four pixels, all of one colour.
  const uint8_t rgb[2 * 2 * 3] = {90, 60, 30, 90, 60, 30, 90, 60, 30, 90, 60, 30};
  std::string png;
  encode_png(rgb, 2, 2, 3, &png);
  return png;
}

std::vector<uint16_t> ramp_samples(int shift) {
  // p samples a side: shift 1 gives 5, shift 2 gives 9.
  int p = (2 << shift) + 1;
  std::vector<uint16_t> samples;
  for (int j = 0; j < p; ++j)
    for (int i = 0; i < p; ++i) samples.push_back(static_cast<uint16_t>((i * 1000 + j * 377) % 65536));
  return samples;
}

void write_minimal_track(const std::string& data, const std::string& dir, int shift) {
  // tiles = 2^shift a side, half the p - 1 sample spacings: shift 1 gives 2 by 2 tiles on a
  // 5-sample grid.
  int p = (2 << shift) + 1, tiles = 1 << shift;
  std::string folder = data + dir + "/";
  testkit::write_file(folder + "terrain.hf", inline_heights(shift, 2.0f, 0.0f, 10.0f, ramp_samples(shift)));
  testkit::write_file(folder + "shading.ppm", flat_ppm(p, 200, 100, 50));
  testkit::write_file(folder + "texturelist", "1.0 5.0 15.0 textures/loam.png\n0.7 6 20 textures/grass.png\n");
  std::string tilemap;
  // Kinds 0 and 1 alternate byte by byte through the map.
  for (int k = 0; k < tiles * tiles; ++k) tilemap += static_cast<char>(k % 2);
  testkit::write_file(folder + "tilemap", tilemap);
  // Textures go at the data root, where the texturelist's textures/ paths point.
  testkit::write_file(data + "textures/loam.png", tiny_png());
  testkit::write_file(data + "textures/grass.png", tiny_png());
}

std::string start_log() {
  std::string path = testkit::scratch_dir("log") + "lastlog.txt";
  // The log is reset first, then the VOXA_LOGFILE line names the scratch file it goes to.
  voxa_log_reset();
  voxa_log("VOXA_LOGFILE=%s", path.c_str());
  return path;
}

std::string saved_file(const std::string& home, const std::string& track, const std::string& file) {
  // Replaces the leading "@" of the resolved path with the home folder.
  return home + find_track_files(track).path(file).substr(1);
}

}  // namespace fixture
