/*
 * Tests drawing cached models. choose_model_lod picks a distance version by how far the global
 * scene camera is from a position, scaled and biased by run settings. draw_model draws meshes up
 * to the first reflective one, draw_model_reflective draws the reflective part, and each adds
 * triangles to the frame counters. Bones pose a skinned mesh only when the bone count passed
 * matches its rig. The reflection tests check texture coordinates taken from the reflected view
 * direction. The fixture resets the camera, the detail settings and the frame counters, since
 * these calls read or add to those globals.
 */
#include "render/model_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_settings.h"
#include "render/model_cache.h"
#include "render/render_stats.h"
#include "render/scene_camera.h"
#include "testkit.h"

namespace {

// A mesh of `triangles` triangles over three vertices facing +z.
std::string mesh_text(const std::string& material, int triangles) {
  // Material, 3 vertices, then the triangle count. Every triangle reuses vertices 0, 1 and 2, so
  // the counters see exactly this many polygons.
  std::string text = material + " 3 " + std::to_string(triangles) + "\n";
  text += "0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n";
  for (int i = 0; i < triangles; ++i) text += "0 1 2\n";
  return text;
}

// A material led by -1 makes a mesh reflective, as the cache tests' flag shows. 8 is an ordinary
// shininess.
const std::string OPAQUE = "8 0 1 1 1";
const std::string REFLECTIVE = "-1 0.5 1 1 1";

class ModelDraw : public ::testing::Test {
 protected:
  testkit::DataFolders folders;
  void SetUp() override {
    clear_model_cache();
    scene_camera = SceneCamera{};
    run_settings.model_lod_scale = 1.0;
    run_settings.model_lod_bias = 0.0;
    render_stats.frame = RenderCounts{};
  }
  void TearDown() override {
    clear_model_cache();
    scene_camera = SceneCamera{};
    run_settings.model_lod_scale = 1.0;
    run_settings.model_lod_bias = 0.0;
  }
  void write(const std::string& name, const std::string& text) { testkit::write_file(folders.data + name, text); }
  // Writes the file to the data folder and loads it through the cache as @name.
  Model* model(const std::string& name, const std::string& text) {
    write(name, text);
    return load_model(("@" + name).c_str());
  }
};

}  // namespace

// With scale 1 and bias 0, the cases put each version's start at 2 to the power of its digit: 32
// for _lod5 and 128 for _lod7. Scale 2 halves those, so 16 picks _lod5 and 15.9 does not. Bias 1
// lifts 31 to _lod5, and bias 200 reaches _lod7 from distance 0.
TEST_F(ModelDraw, ChoosesTheDistanceVersionByCameraDistance) {
  write("frame_lod5.jm", "JM1\n" + mesh_text(OPAQUE, 1));
  write("frame_lod7.jm", "JM1\n" + mesh_text(OPAQUE, 1));
  Model* frame = model("frame.jm", "JM1\n" + mesh_text(OPAQUE, 1));
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->next_lod, nullptr);
  const Vec3 position{100, 2, -50};
  const struct {
    double distance, scale, bias;
    int lod_index;
  } cases[] = {
      {31.9, 1, 0, 0},  {32, 1, 0, 5},   {127.9, 1, 0, 5}, {128, 1, 0, 7}, {5000, 1, 0, 7},
      {16, 2, 0, 5},    {15.9, 2, 0, 0}, {31, 1, 1, 5},    {0, 1, 200, 7},
  };
  for (const auto& c : cases) {
    run_settings.model_lod_scale = c.scale;
    run_settings.model_lod_bias = c.bias;
    // The camera sits straight along +z from the position, so the distance is exactly c.distance.
    scene_camera.position = position + Vec3{0, 0, c.distance};
    Model* chosen = choose_model_lod(frame, position);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->lod_index, c.lod_index) << c.distance << " " << c.scale << " " << c.bias;
  }
  EXPECT_EQ(choose_model_lod(nullptr, position), nullptr);
}

TEST_F(ModelDraw, AGapInTheChainStopsTheWalk) {
  write("gate_lod7.jm", "JM1\n" + mesh_text(OPAQUE, 1));
  Model* gate = model("gate.jm", "JM1\n" + mesh_text(OPAQUE, 1));
  ASSERT_NE(gate, nullptr);
  scene_camera.position = {0, 0, 64};  // far enough for a "_lod5", not for "_lod7"
  // With no _lod5, the chain holds only _lod7, whose 128 is not reached, so the base model is
  // chosen.
  EXPECT_EQ(choose_model_lod(gate, {0, 0, 0}), gate);
}

TEST_F(ModelDraw, OpaquePassEndsAtTheFirstReflectiveMesh) {
  // bike has opaque 2, reflective 1 and opaque 3 triangles. trophy has reflective 4 and opaque 5.
  Model* bike = model("bike.jm", "JM1\n" + mesh_text(OPAQUE, 2) + mesh_text(REFLECTIVE, 1) + mesh_text(OPAQUE, 3));
  Model* trophy = model("trophy.jm", "JM1\n" + mesh_text(REFLECTIVE, 4) + mesh_text(OPAQUE, 5));
  ASSERT_TRUE(bike && trophy);
  draw_model(bike, {0, 0, 0}, nullptr, 0);
  EXPECT_EQ(render_stats.frame.model_polygons, 2);
  draw_model(trophy, {0, 0, 0}, nullptr, 0);
  EXPECT_EQ(render_stats.frame.model_polygons, 2);  // nothing of it
  // The reflective pass adds 1 for the bike and 4 for the trophy, so the opaque meshes after a
  // reflective one are counted in neither pass.
  draw_model_reflective(bike, {0, 0, 0}, nullptr, nullptr, 0);
  EXPECT_EQ(render_stats.frame.model_polygons, 3);
  draw_model_reflective(trophy, {0, 0, 0}, nullptr, nullptr, 0);
  EXPECT_EQ(render_stats.frame.model_polygons, 7);
}

TEST_F(ModelDraw, BonesPoseSkinnedMeshesOfTheirRigOnly) {
  // The header's 2 matches the two transforms passed below with a count of 2, which poses the
  // mesh. A count of 3 leaves it at rest.
  Model* arm = model("arm.jm",
                     "JM2 2 arm\n8 0 1 1 1 3 1\n"
                     "0 0 0 0 0 1 0 0 1 0\n1 0 0 0 0 1 1 0 0 1\n0 1 0 0 0 1 0 1 1 1\n0 1 2\n");
  ASSERT_NE(arm, nullptr);
  Mesh& mesh = arm->meshes[0];
  // Both bones have identity rotation and an offset of (0, 5, 0). The expected positions are the
  // rest ones lifted by 5 in y.
  BoneTransform lift[2] = {{{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 5, 0}},
                           {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 5, 0}}};
  draw_model(arm, {0, 0, 0}, lift, 3);  // another rig: drawn at rest
  EXPECT_EQ(mesh.positions, mesh.rest_positions);
  draw_model(arm, {0, 0, 0}, lift, 2);
  EXPECT_EQ(mesh.positions, (std::vector<float>{0, 5, 0, 1, 5, 0, 0, 6, 0}));
  // Both draws count the one triangle, whether posed or not.
  EXPECT_EQ(render_stats.frame.model_polygons, 2);
}

// A single vertex at the origin with normal +z, seen from eye. Each case's u and v follow from the
// direction the view reflects to.
TEST(ModelReflection, TextureCoordinatesFollowTheReflectedView) {
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float z_to_y[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};  // the model's +z is the world's +y
  const struct {
    const char* why;
    float eye[3];
    const float* rotation;
    float u, v;
  } cases[] = {
      // Looking straight down the normal: the view comes back along +z.
      {"head on", {0, 0, 5}, identity, 0.5f, 0.75f},
      {"head on, turned", {0, 0, 5}, z_to_y, 0.75f, 0.5f},
      // Grazing along the surface from -x: the reflection goes on along +x.
      {"grazing", {-5, 0, 0}, identity, 0.5f, 0.5f},
      // From +x at 45 degrees: reflected to (-1, 0, 1) / sqrt 2.
      {"slanted", {5, 0, 5}, identity, 0.5f, 0.875f},
  };
  for (const auto& c : cases) {
    Mesh mesh;
    mesh.vertex_count = 1;
    mesh.positions = {0, 0, 0};
    mesh.normals = {0, 0, 2};  // need not be unit length
    // Starting at -1 means a coordinate left unwritten fails the check.
    mesh.tex_coords = {-1, -1};
    reflect_tex_coords(mesh, c.eye, c.rotation);
    EXPECT_NEAR(mesh.tex_coords[0], c.u, 1e-5) << c.why;
    EXPECT_NEAR(mesh.tex_coords[1], c.v, 1e-5) << c.why;
  }
}

// The rotation turns the mirror's +z to world +y, so it faces up. The camera stays about 1000
// away, so the three corners, within one unit of each other, see nearly the same direction, hence
// the 1e-3 tolerance.
TEST_F(ModelDraw, ReflectivePassLooksTheReflectionUpInTheWorld) {
  Model* mirror = model("mirror.jm", "JM1\n" + mesh_text(REFLECTIVE, 1));
  ASSERT_NE(mirror, nullptr);
  const float z_to_y[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};  // the mirror faces up
  const Vec3 position{10, 0, 10};
  const Mesh& mesh = mirror->meshes[0];
  const struct {
    const char* why;
    Vec3 camera;
    float u, v;
  } cases[] = {
      // Seen from straight above: the sky straight up, the picture's middle.
      {"above", {0, 1000, 0}, 0.5f, 0.5f},
      // From 45 degrees up on the +x side: the reflection rises 45 degrees
      // towards -x, an eighth of the side left of the middle.
      {"slanted from +x", {1000, 1000, 0}, 0.375f, 0.5f},
      {"slanted from -z", {0, 1000, -1000}, 0.5f, 0.625f},
  };
  for (const auto& c : cases) {
    scene_camera.position = position + c.camera;
    draw_model_reflective(mirror, position, z_to_y, nullptr, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(mesh.tex_coords[2 * i], c.u, 1e-3) << c.why << " corner " << i;
      EXPECT_NEAR(mesh.tex_coords[2 * i + 1], c.v, 1e-3) << c.why << " corner " << i;
    }
  }
}
