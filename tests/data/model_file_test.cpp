/*
 * Feeds model text through the data-file layer and checks what read_model_file makes of it. The
 * cases cover version 0 (no header), JM1 and JM2 headers, materials, normalised bone weights,
 * derived tangents, rejected files, and how a broken later mesh ends the list. read_text wraps a
 * string in a stream for df_open_stream, rigid_mesh supplies a one-triangle mesh after a given
 * material, and corner slices one vertex out of a flat array. Later tests skin a two-bone mesh
 * from its rest pose and check the level-of-detail rule and the naming of level-of-detail paths.
 */
#include "data/model_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "testkit.h"

namespace {

// Reads model text from memory through the file layer.
bool read_text(std::string text, std::vector<Mesh>* meshes, std::string* problem = nullptr) {
  // Empty text is read from an empty temporary file rather than from a zero-length memory stream.
  FILE* stream = text.empty() ? std::tmpfile() : fmemopen(text.data(), text.size(), "rb");
  DataFile* file = df_open_stream(stream);
  // The file is closed whether the read succeeds or fails.
  bool ok = read_model_file(file, meshes, problem);
  df_close(file);
  return ok;
}

// One right triangle in the z = 0 plane facing +z; file v values are given
// as they are written (the reader flips them).
const char TRIANGLE_V0[] =
    "3 1\n"
    "0 0 0  0 0 1  0 1\n"
    "1 0 0  0 0 1  1 1\n"
    "0 1 0  0 0 1  0 0\n"
    "0 1 2\n";

// A rigid mesh header with the triangle above.
std::string rigid_mesh(const std::string& material) {
  // The material is five numbers, followed by the counts "3 1", three vertices of position, normal
  // and u v, and one triangle.
  return material + " 3 1\n0 0 0 0 0 1 0 1\n1 0 0 0 0 1 1 1\n0 1 0 0 0 1 0 0\n0 1 2\n";
}

// Copies element index of an array laid out per_vertex floats at a time; index 1 with 3 per vertex
// gives floats 3, 4 and 5.
std::vector<float> corner(const std::vector<float>& array, int index, int per_vertex = 3) {
  return std::vector<float>(array.begin() + index * per_vertex, array.begin() + (index + 1) * per_vertex);
}

}  // namespace

TEST(ModelFile, VersionZeroIsOneMeshWithDefaultMaterial) {
  std::vector<Mesh> meshes;
  std::string problem = "unset";
  // Text after version 0's only mesh is not another mesh.
  ASSERT_TRUE(read_text(std::string(TRIANGLE_V0) + rigid_mesh("32 0 1 1 1"), &meshes, &problem));
  ASSERT_EQ(meshes.size(), 1u);
  const Mesh& m = meshes[0];
  EXPECT_EQ(m.vertex_count, 3);
  EXPECT_EQ(m.triangle_count, 1);
  EXPECT_EQ(m.bone_count, 0);
  EXPECT_FALSE(m.reflective);
  EXPECT_EQ(m.shininess, 32.0f);
  EXPECT_EQ(std::vector<float>(m.specular, m.specular + 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(corner(m.positions, 1), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(corner(m.normals, 2), (std::vector<float>{0, 0, 1}));
  // v is stored as 1 - the file's value.
  EXPECT_EQ(m.tex_coords, (std::vector<float>{0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(m.triangles, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_TRUE(m.rest_positions.empty());
}

TEST(ModelFile, VersionOneMeshesKeepTheirMaterials) {
  std::vector<Mesh> meshes;
  std::string problem;
  ASSERT_TRUE(read_text("JM1\n" + rigid_mesh("-1 0.6 0.5 0.25 1") + rigid_mesh("16 0.9 0.2 0.3 0.4"), &meshes,
                        &problem));
  EXPECT_EQ(problem, "");
  ASSERT_EQ(meshes.size(), 2u);
  // Shininess -1: reflective, with the intensity as the specular alpha.
  EXPECT_TRUE(meshes[0].reflective);
  EXPECT_EQ(meshes[0].shininess, -1.0f);
  // From "-1 0.6 0.5 0.25 1": the specular colour is 0.5 0.25 1, and the intensity 0.6 becomes its
  // alpha.
  EXPECT_EQ(std::vector<float>(meshes[0].specular, meshes[0].specular + 4), (std::vector<float>{0.5f, 0.25f, 1, 0.6f}));
  // Otherwise the intensity is not used.
  EXPECT_FALSE(meshes[1].reflective);
  EXPECT_EQ(meshes[1].shininess, 16.0f);
  // From "16 0.9 0.2 0.3 0.4": the colour is 0.2 0.3 0.4, and alpha is 1 rather than 0.9.
  EXPECT_EQ(std::vector<float>(meshes[1].specular, meshes[1].specular + 4), (std::vector<float>{0.2f, 0.3f, 0.4f, 1}));
}

TEST(ModelFile, VersionTwoWeightsAreNormalised) {
  // The header gives 4 bones and a rig word, and every vertex then carries four weights after its
  // u v.
  const std::string text =
      "JM2\n4 rig:a,b,c,d\n"
      "32 0 1 1 1 3 1\n"
      "0 0 0 0 0 1 0 0  2 2 0 0\n"
      "1 0 0 0 0 1 1 0  0 0 0 0\n"
      "0 1 0 0 0 1 0 1  0 0 0 0.5\n"
      "0 1 2\n";
  std::vector<Mesh> meshes;
  ASSERT_TRUE(read_text(text, &meshes));
  ASSERT_EQ(meshes.size(), 1u);
  const Mesh& m = meshes[0];
  EXPECT_EQ(m.bone_count, 4);
  // 2 2 0 0 sums to 4 and becomes 0.5 each; all zeros become equal quarters; 0 0 0 0.5 becomes 0 0
  // 0 1.
  EXPECT_EQ(corner(m.weights, 0, 4), (std::vector<float>{0.5f, 0.5f, 0, 0}));
  EXPECT_EQ(corner(m.weights, 1, 4), (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}));  // all zero
  EXPECT_EQ(corner(m.weights, 2, 4), (std::vector<float>{0, 0, 0, 1}));
  // The rest pose is kept beside the current one.
  EXPECT_EQ(m.rest_positions, m.positions);
  EXPECT_EQ(m.rest_normals, m.normals);
  EXPECT_EQ(m.rest_tangents, m.tangents);
}

TEST(ModelFile, VersionTwoWithoutBonesIsRigid) {
  std::vector<Mesh> meshes;
  // A bone count of 0 leaves the mesh without weights, like versions 0 and 1.
  ASSERT_TRUE(read_text("JM2 0 none\n" + rigid_mesh("8 0 1 1 1"), &meshes));
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].bone_count, 0);
  EXPECT_TRUE(meshes[0].weights.empty());
}

TEST(ModelFile, ReadsThroughTheDataLayer) {
  testkit::DataFolders folders;
  // Only the gzipped file is written, yet the path without .gz reads it, and the mesh keeps the
  // path as it was asked for.
  testkit::write_file(folders.data + "props/crate.jm.gz", testkit::gzip("JM1\n" + rigid_mesh("4 0 1 1 1")));
  std::vector<Mesh> meshes;
  ASSERT_TRUE(read_model_path("@props/crate.jm", &meshes));
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].name, "@props/crate.jm");
  std::string problem;
  // A failed read empties the list and sets the problem.
  EXPECT_FALSE(read_model_path("@props/missing.jm", &meshes, &problem));
  EXPECT_TRUE(meshes.empty());
  EXPECT_FALSE(problem.empty());
}

TEST(ModelFile, RejectedFiles) {
  const std::string first_mesh = rigid_mesh("8 0 1 1 1");
  const struct {
    const char* why;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"white space only", " \n\t "},
      {"version 3", "JM3\n" + first_mesh},
      {"version 0 spelled out", "JM0\n" + first_mesh},
      {"no version number", "JMx\n" + first_mesh},
      {"not a header", "JX1\n" + first_mesh},
      {"header without meshes", "JM1\n"},
      {"negative bone count", "JM2 -1 rig\n" + first_mesh},
      {"absurd bone count", "JM2 100000 rig\n" + first_mesh},
      {"bone count without rig word", "JM2 4"},
      {"first mesh truncated", "JM1\n8 0 1 1 1 3 1\n0 0 0 0 0 1 0"},
      {"first mesh with too few weights", "JM2 2 rig\n8 0 1 1 1 1 0\n0 0 0 0 0 1 0 0 1\n"},
      {"negative vertex count", "JM1\n8 0 1 1 1 -3 1\n0 1 2\n"},
      {"negative triangle count", "JM1\n8 0 1 1 1 0 -1\n"},
      {"absurd vertex count", "JM1\n8 0 1 1 1 2000000000 0\n"},
      {"absurd triangle count", "JM1\n8 0 1 1 1 0 2000000000\n"},
      {"index past the vertices", "JM1\n8 0 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 0 0\n0 1 0 0 0 1 0 0\n0 1 3\n"},
      {"negative index", "3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 0 0\n0 1 0 0 0 1 0 0\n0 -1 2\n"},
      {"version 0 garbage", "three vertices"},
  };
  for (const auto& c : cases) {
    // The list starts with one mesh, so the test shows that a failure empties it.
    std::vector<Mesh> meshes(1);
    std::string problem;
    EXPECT_FALSE(read_text(c.text, &meshes, &problem)) << c.why;
    EXPECT_TRUE(meshes.empty()) << c.why;
    EXPECT_FALSE(problem.empty()) << c.why;
  }
}

TEST(ModelFile, ABrokenMeshEndsTheListAndKeepsTheOnesBefore) {
  const std::string good = rigid_mesh("8 0 1 1 1");
  // Cut-off meshes end the file; the others are followed by a good mesh,
  // which is not read either.
  const struct {
    const char* why;
    std::string second;
  } cases[] = {
      {"numbers run out", "8 0 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0"},
      {"triangle cut short", "8 0 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 0 0\n0 1 0 0 0 1 0 0\n0 1"},
      {"header cut short", "8 0 1"},
      {"index out of range", "8 0 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 0 0\n0 1 0 0 0 1 0 0\n0 1 7\n" + good},
      {"absurd count", "8 0 1 1 1 99999999 1\n" + good},
      {"not a number", "shiny\n" + good},
  };
  for (const auto& c : cases) {
    std::vector<Mesh> meshes;
    std::string problem;
    // A broken second mesh still lets the read succeed with the first mesh; rfind at position 0
    // checks that the problem text starts with "mesh 2: ".
    ASSERT_TRUE(read_text("JM1\n" + good + c.second, &meshes, &problem)) << c.why;
    EXPECT_EQ(meshes.size(), 1u) << c.why;
    EXPECT_EQ(problem.rfind("mesh 2: ", 0), 0u) << c.why << ": " << problem;
  }
}

TEST(ModelFile, TangentsFollowTheTextureAndStayRightHanded) {
  // Corners (0,0,0), (2,0,0), (0,1,0) facing +z; stored texture coordinates
  // (0,0), (u1,0), (0,1) (file v = 1 - stored v).
  auto triangle = [](float u1) {
    // The second corner is at x = 2 with u = u1; file v 1 is stored as 0.
    return "3 1\n0 0 0 0 0 1 0 1\n2 0 0 0 0 1 " + std::to_string(u1) + " 1\n0 1 0 0 0 1 0 0\n0 1 2\n";
  };
  for (float u1 : {1.0f, -1.0f, 0.5f}) {
    std::vector<Mesh> meshes;
    ASSERT_TRUE(read_text(triangle(u1), &meshes));
    const Mesh& m = meshes[0];
    for (int i = 0; i < 3; ++i) {
      std::vector<float> t = corner(m.tangents, i);
      // Along the edge where u changes, as long as a unit of u is.
      EXPECT_NEAR(t[0], 2.0f / std::fabs(u1), 1e-5) << u1;
      EXPECT_EQ(t[1], 0.0f);
      EXPECT_EQ(t[2], 0.0f);
      // normal x tangent points the way v grows (+y) even when u runs
      // backwards (a mirrored texture).
      std::vector<float> n = corner(m.normals, i);
      // This is the y component of the normal crossed with the tangent.
      EXPECT_GT(n[2] * t[0] - n[0] * t[2], 0.0f) << u1;
    }
  }
}

TEST(ModelFile, TangentsAddUpAndFallBackToAnEdgeForFlatTextures) {
  // Two triangles sharing corners 0 and 2, texture laid out normally.
  const char quad[] =
      "4 2\n"
      "0 0 0 0 0 1 0 1\n1 0 0 0 0 1 1 1\n1 1 0 0 0 1 1 0\n0 1 0 0 0 1 0 0\n"
      "0 1 2\n0 2 3\n";
  std::vector<Mesh> meshes;
  ASSERT_TRUE(read_text(quad, &meshes));
  // Corners 0 and 2 are in both triangles, and each triangle gives them (1, 0, 0), which adds up
  // to 2; corner 1 is in the first triangle only.
  EXPECT_EQ(corner(meshes[0].tangents, 0), (std::vector<float>{2, 0, 0}));
  EXPECT_EQ(corner(meshes[0].tangents, 1), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(corner(meshes[0].tangents, 2), (std::vector<float>{2, 0, 0}));

  // Every corner at the same texture point: the longer edge (along y here)
  // scaled down to 2^-20.
  const char flat[] = "3 1\n0 0 0 0 0 1 0.5 0.5\n1 0 0 0 0 1 0.5 0.5\n0 3 0 0 0 1 0.5 0.5\n0 1 2\n";
  ASSERT_TRUE(read_text(flat, &meshes));
  // The edges from corner 0 have lengths 1 (along x) and 3 (along y). The longer one comes out as
  // a tangent of length 2^-20.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(corner(meshes[0].tangents, i), (std::vector<float>{0, 1.0f / (1 << 20), 0}));
}

namespace {

// Two bones; vertex 0 follows bone 0, vertex 1 bone 1, vertex 2 both.
const char TWO_BONES[] =
    "JM2 2 arm\n"
    "32 0 1 1 1 3 1\n"
    "0 0 0  1 0 0  0 1  1 0\n"
    "2 0 0  1 0 0  1 1  0 3\n"
    "2 0 0  1 0 0  0 0  1 1\n"
    "0 1 2\n";

// Bone 0 moves by (10, 0, 0); bone 1 turns a quarter about z round its
// root (1, 0, 0), which stays put.
std::vector<BoneTransform> arm_pose() {
  // Weights "1 0", "0 3" and "1 1" normalise to bone 0 alone, bone 1 alone, and half each.
  BoneTransform shift = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {10, 0, 0}};
  // Vertex 1 at (2, 0, 0) is (1, 0, 0) from the root; these rows turn it to (0, 1, 0), and adding
  // (1, 0, 0) gives (1, 1, 0).
  BoneTransform turn = {{1, 0, 0}, {0, -1, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0}};
  return {shift, turn};
}

void expect_near(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << i;
}

}  // namespace

TEST(ModelFile, SkinningBlendsTheBonesFromTheRestPose) {
  std::vector<Mesh> meshes;
  ASSERT_TRUE(read_text(TWO_BONES, &meshes));
  Mesh& m = meshes[0];
  std::vector<BoneTransform> pose = arm_pose();
  ASSERT_TRUE(skin_mesh(m, pose.data(), 2));
  expect_near(corner(m.positions, 0), {10, 0, 0});
  expect_near(corner(m.positions, 1), {1, 1, 0});
  // Bone 0 moves (2, 0, 0) to (12, 0, 0) and bone 1 to (1, 1, 0); with half weight each the result
  // is (6.5, 0.5, 0).
  expect_near(corner(m.positions, 2), {6.5f, 0.5f, 0});  // halfway between (12,0,0) and (1,1,0)
  expect_near(corner(m.normals, 0), {1, 0, 0});
  expect_near(corner(m.normals, 1), {0, 1, 0});
  // The blend of (1, 0, 0) and (0, 1, 0) is left at (0.5, 0.5, 0), without being renormalised.
  expect_near(corner(m.normals, 2), {0.5f, 0.5f, 0});
  std::vector<float> rest_t = corner(m.rest_tangents, 1);
  // The quarter turn maps (x, y, z) to (-y, x, z).
  expect_near(corner(m.tangents, 1), {-rest_t[1], rest_t[0], rest_t[2]});

  // Skinning again starts from the rest pose, not from the last result.
  ASSERT_TRUE(skin_mesh(m, pose.data(), 2));
  expect_near(corner(m.positions, 1), {1, 1, 0});
  BoneTransform still = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
  BoneTransform still_too = {{1, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0}};
  std::vector<BoneTransform> rest = {still, still_too};
  // Identity turns that leave each root where it is must give back the rest pose exactly.
  ASSERT_TRUE(skin_mesh(m, rest.data(), 2));
  expect_near(m.positions, m.rest_positions);
  expect_near(m.normals, m.rest_normals);
}

TEST(ModelFile, SkinningNeedsTheMeshesBoneCount) {
  std::vector<Mesh> meshes;
  ASSERT_TRUE(read_text(TWO_BONES, &meshes));
  std::vector<float> before = meshes[0].positions;
  std::vector<BoneTransform> pose = arm_pose();
  pose.push_back(pose[0]);
  // The count has to equal the mesh's bone count of 2, and the transforms must not be null; each
  // of these failures leaves the positions as they were.
  EXPECT_FALSE(skin_mesh(meshes[0], pose.data(), 3));
  EXPECT_FALSE(skin_mesh(meshes[0], pose.data(), 1));
  EXPECT_FALSE(skin_mesh(meshes[0], nullptr, 2));
  EXPECT_EQ(meshes[0].positions, before);

  ASSERT_TRUE(read_text(TRIANGLE_V0, &meshes));
  before = meshes[0].positions;
  // A mesh with no bones is refused even with a count of 0.
  EXPECT_FALSE(skin_mesh(meshes[0], pose.data(), 0));  // rigid meshes never change
  EXPECT_EQ(meshes[0].positions, before);
}

TEST(ModelFile, LevelOfDetailRule) {
  const struct {
    int index;
    double distance_squared, scale, bias;
    bool taken;
  } cases[] = {
      {5, 32 * 32 - 1, 1, 0, false},
      {5, 32 * 32, 1, 0, true},
      {7, 127 * 127, 1, 0, false},
      {7, 128 * 128, 1, 0, true},
      {5, 16 * 16, 2, 0, true},       // the scale stretches distances
      {5, 16 * 16, 1.99, 0, false},
      {5, 31 * 31, 1, 1, true},       // the bias pulls thresholds closer
      {5, 30 * 30, 1, 1, false},
      {2, 0, 1, 4, true},             // 2^i - bias <= 0: always
      {2, 0, 1, 3.5, false},
      {2, 0.25, 1, 3.5, true},
      {0, 1, 1, 0, true},
      {0, 0.99, 1, 0, false},
  };
  // Every case fits one rule: a level is taken when scale times the distance reaches 2^index minus
  // bias. For example 1.99 * 16 = 31.84 falls short of 32, and 2^2 - 3.5 = 0.5 is met at a
  // distance of 0.5.
  for (const auto& c : cases)
    EXPECT_EQ(lod_taken(c.index, c.distance_squared, c.scale, c.bias), c.taken)
        << c.index << " " << c.distance_squared << " " << c.scale << " " << c.bias;
}

TEST(ModelFile, LevelOfDetailPaths) {
  // _lodN goes before the file name's last extension. Dots in directories such as "kx.v2" are left
  // alone, and a name without an extension gets it at the end.
  EXPECT_EQ(model_lod_path("@frame.jm", 0), "@frame_lod0.jm");
  EXPECT_EQ(model_lod_path("@bikes/kx.v2/frame.jm", 7), "@bikes/kx.v2/frame_lod7.jm");
  EXPECT_EQ(model_lod_path("@bikes/kx.v2/frame", 2), "@bikes/kx.v2/frame_lod2");
  EXPECT_EQ(model_lod_path("@a.b.jm", 9), "@a.b_lod9.jm");
}
