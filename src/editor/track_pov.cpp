// The loaded track as a ray tracer's scene, for pictures of a track that
// the game itself cannot draw (high resolution, soft shadows).
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <vector>

#include "data/data_dirs.h"
#include "data/image_write.h"
#include "data/model_file.h"
#include "editor/track_pov.h"
#include "track/terrain.h"
#include "track/track.h"

namespace {

// Formats printf-style and appends the result to out. vsnprintf returns the length it would have
// needed, so the min cuts longer output to the 511 characters the buffer holds. A negative
// (failed) or zero result appends nothing.
void append(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string* out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n > 0) out->append(buffer, static_cast<size_t>(std::min(n, static_cast<int>(sizeof buffer) - 1)));
}

// One model file as a declared mesh; false when it has no readable mesh.
bool declare_model(std::string* out, const std::string& path, const std::string& name) {
  std::vector<Mesh> meshes;
  // A failed read or a file with no meshes declares nothing, and the caller then records the file
  // as unreadable.
  if (!read_model_path(path.c_str(), &meshes) || meshes.empty()) return false;
  append(out, "#declare %s = union {\n", name.c_str());
  for (const Mesh& m : meshes) {
    // Empty meshes are skipped. Each mesh2 list starts with its count, and every entry after it is
    // written with a leading comma.
    if (m.vertex_count <= 0 || m.triangle_count <= 0) continue;
    append(out, "  mesh2 {\n    vertex_vectors { %d", m.vertex_count);
    for (int v = 0; v < m.vertex_count; ++v)
      append(out, ",\n      <%g, %g, %g>", m.positions[3 * v], m.positions[3 * v + 1], m.positions[3 * v + 2]);
    append(out, "\n    }\n    normal_vectors { %d", m.vertex_count);
    for (int v = 0; v < m.vertex_count; ++v)
      append(out, ",\n      <%g, %g, %g>", m.normals[3 * v], m.normals[3 * v + 1], m.normals[3 * v + 2]);
    append(out, "\n    }\n    face_indices { %d", m.triangle_count);
    for (int k = 0; k < m.triangle_count; ++k)
      append(out, ",\n      <%u, %u, %u>", m.triangles[3 * k], m.triangles[3 * k + 1], m.triangles[3 * k + 2]);
    append(out, "\n    }\n  }\n");
  }
  // One pigment covers the whole union, so every mesh of a model gets the same grey.
  append(out, "  pigment { rgb <0.7, 0.7, 0.68> }\n}\n");
  return true;
}

}  // namespace

std::string track_pov_text() {
  const Track& tr = track();
  const Terrain& t = tr.terrain;
  std::string out;
  // With no height samples the scene text is empty.
  if (t.heights.empty()) return out;
  auto [low, high] = std::minmax_element(t.heights.begin(), t.heights.end());
  // The range is kept at least 0.001 so the field's vertical scale is never zero. The ray tracer's
  // height field spans 0 to 1 in y, so for heights 10 to 30 the field is scaled by 20 and raised
  // by 10.
  const float range = std::max(*high - *low, 1e-3f);
  append(&out, "// Track \"%s\"\n#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n", tr.name.c_str());
  // The picture's first row is the field's z = 0 edge; the ray tracer puts
  // a picture's top row at z = 1, hence the mirror in z.
  append(&out,
         "height_field {\n  png \"terrain.png\"\n  smooth\n  scale <1, 1, -1>\n  translate <0, 0, 1>\n"
         "  scale <%g, %g, %g>\n  translate <0, %g, 0>\n  pigment { rgb <0.55, 0.45, 0.32> }\n}\n",
         t.extent, range, t.extent, *low);
  // The sun sits 100000 units out along the sun vector from the field's centre in x and z, so its
  // light falls nearly parallel over the whole track.
  const float* sun = tr.lighting.sun_vector;
  append(&out, "light_source { <%g, %g, %g> rgb <1, 1, 1> }\n", sun[0] * 1e5f + t.extent * 0.5f, sun[1] * 1e5f,
         sun[2] * 1e5f + t.extent * 0.5f);
  append(&out, "sky_sphere { pigment { rgb <0.55, 0.7, 0.9> } }\n");
  // The camera is over the field's middle, 40% of the extent above the highest point and 10% of
  // the extent before the z = 0 edge, looking at the centre at the lowest height. For extent 1000
  // and highest 50 it stands at <500, 450, -100>.
  append(&out, "camera {\n  location <%g, %g, %g>\n  look_at <%g, %g, %g>\n}\n", t.extent * 0.5f, *high + t.extent * 0.4f,
         -t.extent * 0.1f, t.extent * 0.5f, *low, t.extent * 0.5f);

  // Each model file is read only once, at the first in-bounds statue that uses it. Names count up
  // with the map's size (Model_0, Model_1, …), and unreadable files also take a number.
  std::map<std::string, std::string> declared;  // model file -> declared name ("" when unreadable)
  for (const Statue& s : tr.scenery.statues) {
    // Statues outside the square [0, extent] in x and z are left out.
    if (s.x < 0 || s.z < 0 || s.x > t.extent || s.z > t.extent) continue;
    auto found = declared.find(s.model_file);
    if (found == declared.end()) {
      std::string name = "Model_" + std::to_string(declared.size());
      if (!declare_model(&out, s.model_file, name)) name.clear();
      found = declared.emplace(s.model_file, name).first;
    }
    if (found->second.empty()) continue;
    // Row r of the matrix is where the model's axis r goes: column r of the frame.
    append(&out, "object { %s matrix <%g, %g, %g, %g, %g, %g, %g, %g, %g, %g, %g, %g> }\n", found->second.c_str(),
           s.frame[0][0], s.frame[1][0], s.frame[2][0], s.frame[0][1], s.frame[1][1], s.frame[2][1], s.frame[0][2],
           s.frame[1][2], s.frame[2][2], s.x, s.y, s.z);
  }
  const std::vector<Billboard>& billboards = tr.scenery.billboards;
  // Billboards before first_track_billboard are skipped, and a negative start counts as 0.
  for (size_t k = static_cast<size_t>(std::max(tr.scenery.first_track_billboard, 0)); k < billboards.size(); ++k) {
    const Billboard& b = billboards[k];
    // Each panel is height tall, height times aspect wide and 0.1 thick, centred on its x and
    // standing on its point. Height 4 with aspect 1.5 gives half 3, a box from -3 to 3. Colour
    // bytes are scaled to 0..1.
    const float half = b.height * b.aspect * 0.5f;
    append(&out, "box { <%g, 0, -0.05>, <%g, %g, 0.05> translate <%g, %g, %g> pigment { rgb <%g, %g, %g> } }\n", -half,
           half, b.height, b.x, b.y, b.z, b.r / 255.0, b.g / 255.0, b.b / 255.0);
  }
  return out;
}

bool export_track_pov() {
  Terrain& t = track().terrain;
  // The track's name is the export folder's name, so both a terrain and a name are needed.
  if (t.heights.empty() || track().name.empty()) return false;
  std::vector<std::pair<std::string, std::string>> files;
  // Of the files terrain_file_texts produces, only terrain.png is written below.
  if (!terrain_file_texts(t, &files)) return false;
  const std::string folder = "@export/" + track().name + "/";
  for (const auto& [name, bytes] : files)
    if (name == "terrain.png" && !write_data_file(folder + name, bytes)) {
      editor_message("Can't open 'terrain.png'");
      return false;
    }
  // The scene names "terrain.png" without a folder, so it is written into the same folder as the
  // picture.
  if (!write_data_file(folder + "track.pov", track_pov_text())) {
    editor_message("Can't open 'track.pov'");
    return false;
  }
  // Each inserted string is capped at 200 characters.
  editor_message("Scene written to %.200sexport/%.200s/track.pov", home_folder().c_str(), track().name.c_str());
  return true;
}
