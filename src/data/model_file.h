// Triangle-mesh models (".jm" text files): bikes, riders and scenery.
//
// Three layouts share one reader. Version 0 has no header: "V T", then V
// vertices "x y z nx ny nz u v" and T triangles "a b c"; it holds one mesh.
// Versions 1 and 2 start with "JM1" or "JM2"; version 2 then gives the bone
// count B and one word naming the rig. Then meshes follow until one cannot
// be read, each "shininess reflection r g b V T", its vertices (with B
// weights each in version 2) and its triangles. Shininess -1 marks a
// reflective mesh: an environment-mapped highlight drawn in a second pass.
//
// The parsing, tangents, skinning and the level-of-detail rule live here,
// without any graphics, so tools, tests and fuzzers use them headless; the
// model cache and the drawing are the renderer's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DataFile;

struct Mesh {
  bool reflective = false;
  unsigned display_list = 0;  // compiled drawing; 0 when drawn from the arrays
  int vertex_count = 0;
  int triangle_count = 0;
  int bone_count = 0;  // 0 for rigid meshes
  // R, G, B from the file; A is 1, or the reflection intensity of a
  // reflective mesh.
  float specular[4] = {1, 1, 1, 1};
  float shininess = 32;  // -1 for reflective meshes
  // Current values: the deformed pose of a skinned mesh.
  std::vector<float> positions;   // 3 per vertex
  std::vector<float> normals;     // 3 per vertex
  std::vector<float> tangents;    // 3 per vertex, computed at load
  std::vector<float> tex_coords;  // 2 per vertex; v is 1 - the file's value
  // Skinned meshes only: the rest pose skinning starts from each time.
  std::vector<float> rest_positions, rest_normals, rest_tangents;
  std::vector<float> weights;        // bone_count per vertex, each row sums to 1
  std::vector<uint32_t> triangles;   // 3 vertex indices per triangle, all < vertex_count
  std::string name;                  // the file the mesh came from
};

// Reads the meshes of a model file. False when the file is rejected: an
// unknown version, a broken version-2 header, or no readable mesh. A mesh
// whose numbers run out, whose counts are absurd or whose triangles name
// vertices it does not have is dropped and ends the list; the meshes before
// it are kept. `problem` (may be null) says why a file was rejected or
// where its mesh list stopped before the end of the data, and stays empty
// for a clean file.
bool read_model_file(DataFile* file, std::vector<Mesh>* meshes, std::string* problem = nullptr);
// The same for a path (plain or "@" virtual); each mesh is named after it.
bool read_model_path(const char* path, std::vector<Mesh>* meshes, std::string* problem = nullptr);

// Per-vertex tangents for normal mapping, from the current positions,
// normals and texture coordinates. Each triangle adds its direction of
// growing u to its corners, signed so that normal x tangent points the way
// v grows (the shaders take the bitangent as n x t); a triangle whose
// texture is degenerate adds its longer edge scaled down to 2^-20.
void compute_tangents(Mesh& mesh);

// One bone's transform for skinning: rotation is row-major (row r holds
// the r-th output component's coefficients) and maps rest space to the
// current pose.
struct BoneTransform {
  float rest_origin[3];
  float rotation[9];
  float origin[3];
};

// Deforms a skinned mesh from its rest pose: each vertex moves with the
// bones it is weighted to (weight > 0), normals and tangents turn with
// them. Does nothing and returns false unless bone_count equals the mesh's
// bone count (rigid meshes never change).
bool skin_mesh(Mesh& mesh, const BoneTransform* bones, int bone_count);

// Whether the level of detail with index `lod_index` is used for a model
// at `distance_squared` from the camera, with the distance scale and bias
// of the model detail setting: when 2^i - bias <= 0, or when the scaled
// squared distance reaches (2^i - bias)^2.
bool lod_taken(int lod_index, double distance_squared, double scale, double bias);

// The path of a model's distance version: "_lod<digit>" before the
// extension of the file name ("@frame.jm" -> "@frame_lod2.jm"), or at the
// end when the file name has none.
std::string model_lod_path(const std::string& path, int digit);
