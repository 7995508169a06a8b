/*
 * Parses the text model formats into Mesh values and derives what drawing and animation need from
 * them. read_model_path opens a file and hands it to read_model_file, which reads the optional JM
 * header and then calls read_mesh for each mesh until the data ends or a mesh fails. read_mesh
 * fills the arrays, checks the triangle indices, calls compute_tangents and, for skinned meshes,
 * copies the finished pose into the rest arrays. skin_mesh later rebuilds the current arrays from
 * those rest arrays, so it depends on that copy. lod_taken and model_lod_path choose and name the
 * distance versions of a model.
 */
#include "data/model_file.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "data/data_file.h"
#include "data/scanner.h"

namespace {

// Far beyond any model the game draws; a damaged count fails at once
// instead of asking for gigabytes.
constexpr int MODEL_VERTEX_LIMIT = 1 << 22;
constexpr int MODEL_TRIANGLE_LIMIT = 1 << 22;
constexpr int MODEL_BONE_LIMIT = 256;
// Arrays are reserved up to this many numbers and grow with what is
// actually read beyond it, so a count the data does not back costs little.
constexpr size_t RESERVE_LIMIT = 1 << 16;

// Texture-space determinants smaller than this count as degenerate, and the fallback tangent gets
// exactly this length.
constexpr double DEGENERATE_TEXTURE = 1.0 / (1 << 20);  // 2^-20

// `problem` may be null, so every report to it goes through here.
void set_problem(std::string* problem, const std::string& text) {
  if (problem) *problem = text;
}

bool fail(std::string* why, std::string text) {
  *why = std::move(text);
  return false;
}

// Multiplies in size_t so a large count cannot overflow int; for example 100000 vertices times 3
// is 300000 numbers, but only 65536 are reserved.
void reserve(std::vector<float>& array, int count, int per_item) {
  array.reserve(std::min(static_cast<size_t>(count) * static_cast<size_t>(per_item), RESERVE_LIMIT));
}

// Divides a vertex's weights by their sum; all-zero weights share equally.
void normalise_weights(float* weights, int bones) {
  // Sums in double; weights 1 and 3 become 0.25 and 0.75, and four zero weights become 0.25 each.
  // The caller only passes bones > 0, so the equal share never divides by zero.
  double sum = 0;
  for (int k = 0; k < bones; ++k) sum += weights[k];
  for (int k = 0; k < bones; ++k)
    weights[k] = sum != 0 ? static_cast<float>(weights[k] / sum) : 1.0f / static_cast<float>(bones);
}

// One mesh in the file's layout. False, with the reason, when its numbers
// run out, a count is out of range or a triangle names a missing vertex.
bool read_mesh(DataFile* file, int version, int bones, Mesh* mesh, std::string* why) {
  int vertex_count = -1, triangle_count = -1;
  if (version == 0) {
    // Version 0 carries no material, so the Mesh defaults for specular and shininess stay.
    if (df_scanf(file, "%d %d", &vertex_count, &triangle_count) != 2) return fail(why, "counts missing");
  } else {
    float shininess, reflection, r, g, b;
    if (df_scanf(file, "%f %f %f %f %f %d %d", &shininess, &reflection, &r, &g, &b, &vertex_count,
                 &triangle_count) != 7)
      return fail(why, "material or counts missing");
    // The reflection value becomes the specular alpha only for reflective meshes; any other mesh
    // gets 1.
    mesh->reflective = shininess == -1.0f;
    mesh->shininess = shininess;
    mesh->specular[0] = r;
    mesh->specular[1] = g;
    mesh->specular[2] = b;
    mesh->specular[3] = mesh->reflective ? reflection : 1.0f;
  }
  // Checked before anything is reserved, so a negative or huge count fails here rather than in an
  // allocation.
  if (vertex_count < 0 || vertex_count > MODEL_VERTEX_LIMIT || triangle_count < 0 ||
      triangle_count > MODEL_TRIANGLE_LIMIT)
    return fail(why, "vertex or triangle count out of range");
  mesh->bone_count = bones;
  reserve(mesh->positions, vertex_count, 3);
  reserve(mesh->normals, vertex_count, 3);
  reserve(mesh->tex_coords, vertex_count, 2);
  reserve(mesh->weights, vertex_count, bones);
  // Each vertex is position, normal and texture coordinate, then `bones` weights; v is flipped, so
  // a file value of 0.2 is stored as 0.8.
  for (int i = 0; i < vertex_count; ++i) {
    float v[8];
    if (df_scanf(file, "%f %f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) != 8)
      return fail(why, "vertex " + std::to_string(i) + " incomplete");
    mesh->positions.insert(mesh->positions.end(), {v[0], v[1], v[2]});
    mesh->normals.insert(mesh->normals.end(), {v[3], v[4], v[5]});
    mesh->tex_coords.insert(mesh->tex_coords.end(), {v[6], 1.0f - v[7]});
    for (int k = 0; k < bones; ++k) {
      float w;
      if (df_scanf(file, "%f", &w) != 1) return fail(why, "weights of vertex " + std::to_string(i) + " incomplete");
      mesh->weights.push_back(w);
    }
    // Normalises only the row just appended, which is the last `bones` floats of the array.
    if (bones > 0) normalise_weights(mesh->weights.data() + mesh->weights.size() - bones, bones);
  }
  mesh->triangles.reserve(std::min(static_cast<size_t>(triangle_count) * 3, RESERVE_LIMIT));
  for (int i = 0; i < triangle_count; ++i) {
    int corner[3];
    if (df_scanf(file, "%d %d %d", &corner[0], &corner[1], &corner[2]) != 3)
      return fail(why, "triangle " + std::to_string(i) + " incomplete");
    for (int c : corner) {
      // An index outside the mesh would make drawing read past its arrays.
      if (c < 0 || c >= vertex_count) return fail(why, "triangle " + std::to_string(i) + " index out of range");
      mesh->triangles.push_back(static_cast<uint32_t>(c));
    }
  }
  // The counts are set only once all data is read, because compute_tangents loops over them.
  mesh->vertex_count = vertex_count;
  mesh->triangle_count = triangle_count;
  compute_tangents(*mesh);
  if (bones > 0) {
    // Copied after the tangents exist, so skin_mesh starts from a complete rest pose each time;
    // rigid meshes leave these arrays empty.
    mesh->rest_positions = mesh->positions;
    mesh->rest_normals = mesh->normals;
    mesh->rest_tangents = mesh->tangents;
  }
  return true;
}

// The first character that is not white space, left unread; -1 at the end.
int peek_past_space(DataFile* file) {
  int c;
  do c = df_getc(file);
  while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
  // Only a real character is pushed back; at the end the negative value is returned with nothing
  // unread.
  if (c >= 0) df_ungetc(file, c);
  return c;
}

}  // namespace

bool read_model_file(DataFile* file, std::vector<Mesh>* meshes, std::string* problem) {
  meshes->clear();
  // Starts empty so that a clean file finishes with an empty problem.
  set_problem(problem, "");
  if (!file) {
    set_problem(problem, "cannot be opened");
    return false;
  }
  int version = 0, bones = 0;
  // A version 0 file begins with a number, so a leading 'J' is what marks the header.
  if (peek_past_space(file) == 'J') {
    // Matches the literal "JM" and then the number; "JM3" or "JMx" is rejected.
    if (df_scanf(file, "JM%d", &version) != 1 || (version != 1 && version != 2)) {
      set_problem(problem, "unknown model version");
      return false;
    }
    if (version == 2) {
      char rig[1024];
      // The rig word is read into at most 1023 characters plus the terminator and then not used.
      if (df_scanf(file, "%d %1023s", &bones, rig) != 2 || bones < 0 || bones > MODEL_BONE_LIMIT) {
        set_problem(problem, "bad bone count");
        return false;
      }
    }
  }
  for (int index = 0;; ++index) {
    if (version == 0 && index == 1) break;  // version 0 holds one mesh
    if (version > 0 && peek_past_space(file) < 0) break;  // the list ends with the data
    Mesh mesh;
    std::string why;
    // The failing mesh is not added and the list stops; earlier meshes are kept and `problem`
    // names the mesh counting from 1.
    if (!read_mesh(file, version, bones, &mesh, &why)) {
      set_problem(problem, "mesh " + std::to_string(index + 1) + ": " + why);
      break;
    }
    meshes->push_back(std::move(mesh));
  }
  if (meshes->empty()) {
    // A rejection wraps the reason, for example "no readable mesh (mesh 1: counts missing)".
    set_problem(problem, problem && !problem->empty() ? "no readable mesh (" + *problem + ")" : "no readable mesh");
    return false;
  }
  return true;
}

bool read_model_path(const char* path, std::vector<Mesh>* meshes, std::string* problem) {
  // The closer releases the file on return; a null path gives a null file, which read_model_file
  // reports as "cannot be opened".
  std::unique_ptr<DataFile, DataFileCloser> file(path ? df_open(path, "rb") : nullptr);
  bool ok = read_model_file(file.get(), meshes, problem);
  for (Mesh& mesh : *meshes) mesh.name = path;
  return ok;
}

void compute_tangents(Mesh& mesh) {
  struct V3 {
    double x, y, z;
  };
  auto at = [](const std::vector<float>& a, uint32_t i) { return V3{a[3 * i], a[3 * i + 1], a[3 * i + 2]}; };
  auto sub = [](V3 a, V3 b) { return V3{a.x - b.x, a.y - b.y, a.z - b.z}; };
  auto add = [](V3 a, V3 b) { return V3{a.x + b.x, a.y + b.y, a.z + b.z}; };
  auto scale = [](V3 a, double s) { return V3{a.x * s, a.y * s, a.z * s}; };
  auto dot = [](V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  auto cross = [](V3 a, V3 b) { return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };

  // Zeroed because each triangle adds its tangent into its corners rather than assigning it.
  mesh.tangents.assign(static_cast<size_t>(mesh.vertex_count) * 3, 0.0f);
  for (int t = 0; t < mesh.triangle_count; ++t) {
    const uint32_t* corner = &mesh.triangles[3 * static_cast<size_t>(t)];
    V3 p0 = at(mesh.positions, corner[0]);
    V3 e1 = sub(at(mesh.positions, corner[1]), p0);
    V3 e2 = sub(at(mesh.positions, corner[2]), p0);
    const float* t0 = &mesh.tex_coords[2 * corner[0]];
    const float* t1 = &mesh.tex_coords[2 * corner[1]];
    const float* t2 = &mesh.tex_coords[2 * corner[2]];
    double du1 = t1[0] - t0[0], dv1 = t1[1] - t0[1];
    double du2 = t2[0] - t0[0], dv2 = t2[1] - t0[1];
    // Solving e1 = du1 T + dv1 B and e2 = du2 T + dv2 B for T and B; with du1 = 1, dv1 = 0, du2 =
    // 0, dv2 = 1 the determinant is 1, T is e1 and B is e2.
    double det = du1 * dv2 - du2 * dv1;
    V3 tangent;
    if (std::fabs(det) >= DEGENERATE_TEXTURE) {
      tangent = scale(sub(scale(e1, dv2), scale(e2, dv1)), 1.0 / det);
      V3 bitangent = scale(sub(scale(e2, du1), scale(e1, du2)), 1.0 / det);
      // Only the direction of the summed corner normals matters, since it is used just for the
      // sign test.
      V3 normal = add(add(at(mesh.normals, corner[0]), at(mesh.normals, corner[1])), at(mesh.normals, corner[2]));
      // A mirrored texture gives a left-handed frame: flip the tangent so
      // that n x t still runs along the bitangent.
      if (dot(cross(tangent, bitangent), normal) < 0) tangent = scale(tangent, -1.0);
    } else {
      // With the texture degenerate, the longer edge still gives a direction along the surface; a
      // triangle whose two edges are zero-length adds nothing.
      V3 edge = dot(e1, e1) >= dot(e2, e2) ? e1 : e2;
      double length = std::sqrt(dot(edge, edge));
      tangent = length > 0 ? scale(edge, DEGENERATE_TEXTURE / length) : V3{0, 0, 0};
    }
    // The sums are not normalised here, so a corner's tangent is the total over all triangles that
    // use it.
    for (int k = 0; k < 3; ++k) {
      float* out = &mesh.tangents[3 * corner[k]];
      out[0] += static_cast<float>(tangent.x);
      out[1] += static_cast<float>(tangent.y);
      out[2] += static_cast<float>(tangent.z);
    }
  }
}

bool skin_mesh(Mesh& mesh, const BoneTransform* bones, int bone_count) {
  // Refused for a null transform array, a bone count that does not match, or a rigid mesh.
  if (!bones || bone_count != mesh.bone_count || mesh.bone_count <= 0) return false;
  const int b_count = mesh.bone_count;
  for (int i = 0; i < mesh.vertex_count; ++i) {
    const float* weight = &mesh.weights[static_cast<size_t>(i) * b_count];
    const float* rest_p = &mesh.rest_positions[3 * static_cast<size_t>(i)];
    const float* rest_n = &mesh.rest_normals[3 * static_cast<size_t>(i)];
    const float* rest_t = &mesh.rest_tangents[3 * static_cast<size_t>(i)];
    float p[3] = {0, 0, 0}, n[3] = {0, 0, 0}, t[3] = {0, 0, 0};
    for (int b = 0; b < b_count; ++b) {
      float w = weight[b];
      // Written as !(w > 0) so that zero, negative and NaN weights are all skipped.
      if (!(w > 0)) continue;
      const BoneTransform& bone = bones[b];
      // The position is taken relative to the bone's rest origin, rotated, and moved to its
      // current origin; normals and tangents are only rotated.
      float local[3] = {rest_p[0] - bone.rest_origin[0], rest_p[1] - bone.rest_origin[1],
                        rest_p[2] - bone.rest_origin[2]};
      for (int r = 0; r < 3; ++r) {
        const float* row = &bone.rotation[3 * r];
        p[r] += w * (row[0] * local[0] + row[1] * local[1] + row[2] * local[2] + bone.origin[r]);
        n[r] += w * (row[0] * rest_n[0] + row[1] * rest_n[1] + row[2] * rest_n[2]);
        t[r] += w * (row[0] * rest_t[0] + row[1] * rest_t[1] + row[2] * rest_t[2]);
      }
    }
    // Only the current arrays are overwritten and the rest arrays are left untouched, so repeated
    // calls do not compound.
    std::copy(p, p + 3, &mesh.positions[3 * static_cast<size_t>(i)]);
    std::copy(n, n + 3, &mesh.normals[3 * static_cast<size_t>(i)]);
    std::copy(t, t + 3, &mesh.tangents[3 * static_cast<size_t>(i)]);
  }
  return true;
}

bool lod_taken(int lod_index, double distance_squared, double scale, double bias) {
  // For lod 3 with bias 2 the threshold is 6, so the level is taken once the scaled squared
  // distance reaches 36; comparing squares avoids a square root.
  double threshold = std::ldexp(1.0, lod_index) - bias;
  return threshold <= 0 || distance_squared * scale * scale >= threshold * threshold;
}

std::string model_lod_path(const std::string& path, int digit) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot counts only after the last slash, so "dir.v/model" becomes "dir.v/model_lod1".
  size_t at = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
  return path.substr(0, at) + "_lod" + std::to_string(digit) + path.substr(at);
}
