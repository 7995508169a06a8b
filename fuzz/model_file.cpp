// The ".jm" model reader over arbitrary bytes: whatever it accepts must be
// safe to draw and to skin (every array the size its counts say, every
// triangle corner a vertex of its mesh).
#include <cstdint>
#include <vector>

#include "data/model_file.h"
#include "track_fuzz_setup.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DataFile* file = open_input(data, size);
  if (!file) return 0;
  std::vector<Mesh> meshes;
  bool ok = read_model_file(file, &meshes);
  df_close(file);
  check(ok == !meshes.empty());
  for (Mesh& m : meshes) {
    const size_t v = static_cast<size_t>(m.vertex_count);
    check(m.vertex_count >= 0 && m.triangle_count >= 0 && m.bone_count >= 0);
    check(m.positions.size() == 3 * v && m.normals.size() == 3 * v && m.tangents.size() == 3 * v);
    check(m.tex_coords.size() == 2 * v);
    check(m.weights.size() == v * static_cast<size_t>(m.bone_count));
    check(m.triangles.size() == 3 * static_cast<size_t>(m.triangle_count));
    for (uint32_t index : m.triangles) check(index < v);
    if (m.bone_count > 0) {
      check(m.rest_positions.size() == 3 * v && m.rest_normals.size() == 3 * v && m.rest_tangents.size() == 3 * v);
      std::vector<BoneTransform> bones(static_cast<size_t>(m.bone_count),
                                       BoneTransform{{0, 0, 0}, {0, -1, 0, 1, 0, 0, 0, 0, 1}, {1, 2, 3}});
      check(skin_mesh(m, bones.data(), m.bone_count));
    }
  }
  return 0;
}
