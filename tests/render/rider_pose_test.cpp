/*
 * Checks the rider posing. A snapshot built from a bike's design positions must give the rest pose
 * for every model in the bike table. Moving or steering the upper fork body must put the hands on
 * the moved grips, moving the frame must put the feet on the pegs, and a crashed snapshot must let
 * the limbs hang. Each check skins one point with skin_mesh through the pose's bone transforms, so
 * it sees the bones the way the drawn model does. Each moved target is first checked to be within
 * limb reach, so a failure points at the posing and not at the fixture.
 */
#include "render/rider_pose.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics/rider_limbs.h"

namespace {

// Bone order of the rider models.
enum { TORSO, UPPER_ARM_L, FOREARM_L, UPPER_ARM_R, FOREARM_R, THIGH_L, SHIN_L, THIGH_R, SHIN_R };
// These tables are indexed by side, 0 for left and 1 for right, the same side number that
// side_point takes.
constexpr int FOREARM[2] = {FOREARM_L, FOREARM_R};
constexpr int UPPER_ARM[2] = {UPPER_ARM_L, UPPER_ARM_R};
constexpr int SHIN[2] = {SHIN_L, SHIN_R};

// The overloads copy three components from double or float arrays, such as the bike's design
// positions and a bone's origins.
Vec3 v3(const double* p) { return {p[0], p[1], p[2]}; }
Vec3 v3(const float* p) { return {p[0], p[1], p[2]}; }

// A point of the rider model in rest coordinates, weighted wholly to one
// bone, moved by the pose the way the model's skinning moves it.
Vec3 skin_point(const RiderPose& pose, int bone, const Vec3& rest) {
  // A one-vertex mesh with its whole weight on one bone, so the skinned position is exactly that
  // bone's transform applied to the rest point. Positions, normals and tangents each hold one
  // vertex for skin_mesh to write.
  Mesh mesh;
  mesh.vertex_count = 1;
  mesh.bone_count = RIDER_BONES;
  mesh.rest_positions = {float(rest.x), float(rest.y), float(rest.z)};
  mesh.rest_normals = {0, 1, 0};
  mesh.rest_tangents = {1, 0, 0};
  mesh.positions = mesh.normals = mesh.tangents = {0, 0, 0};
  mesh.weights.assign(RIDER_BONES, 0.0f);
  mesh.weights[static_cast<size_t>(bone)] = 1;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
  // returning void.
  EXPECT_TRUE(skin_mesh(mesh, pose.bones, RIDER_BONES));
  return {mesh.positions[0], mesh.positions[1], mesh.positions[2]};
}

void expect_near(const Vec3& a, const Vec3& b, double eps, const char* what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

void expect_rest(const RiderPose& pose) {
  for (int b = 0; b < RIDER_BONES; ++b) {
    // In a 3x3 matrix stored as 9 values, k % 4 == 0 selects indices 0, 4 and 8, which is the
    // diagonal. So this requires the identity rotation.
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(pose.bones[b].rotation[k], k % 4 == 0 ? 1 : 0, 1e-5) << "bone " << b;
    // The origin equal to the rest origin means the bone is not moved.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pose.bones[b].origin[k], pose.bones[b].rest_origin[k], 1e-5) << "bone " << b;
  }
}

struct RiderPoseTest : ::testing::Test {
  // The first model of the bike table, with g its rider geometry.
  const BikeInfo& info = bike_table()[0];
  const RiderGeometry& g = info.rider;

  // Every body where the bike's design puts it, none turned.
  static RiderSnapshot design_pose(const BikeInfo& info) {
    RiderSnapshot s;
    s.present = true;
    for (int body = 0; body < BODY_COUNT; ++body) {
      s.orientation[body][0] = 1;
      // Every body starts at the same base point. A scalar part of 1 is the identity rotation when
      // the other components are zero.
      s.position[body] = Vec3{100, 20, -50};  // wheels and the like: anywhere
    }
    // The rider, the upper fork and the frame are offset from the base point by their design
    // positions. Only differences between bodies matter, so the base point itself is arbitrary.
    s.position[BODY_RIDER] = Vec3{100, 20, -50} + v3(info.rider_position);
    s.position[BODY_FORK_UPPER] = Vec3{100, 20, -50} + v3(info.fork_upper_position);
    s.position[BODY_FRAME] = Vec3{100, 20, -50} + v3(info.frame_position);
    return s;
  }
  // The grip of one side where the rider body sees it at rest.
  Vec3 rest_grip(int side) const {
    // The grip is given relative to the upper fork. Adding the fork's design offset and
    // subtracting the rider's moves it into the rider body's rest frame.
    return side_point(g.grip, side) + v3(info.fork_upper_position) - v3(info.rider_position);
  }
  Vec3 rest_peg(int side) const { return side_point(g.peg, side) + v3(info.frame_position) - v3(info.rider_position); }
  void require_reach(const Vec3& root, const Vec3& target, double reach) const {
    // The 0.05 margin keeps each target strictly inside the limb's full length.
    ASSERT_LT(length(target - root), reach - 0.05) << "the fixture's target must be within reach";
  }
};

TEST_F(RiderPoseTest, TheDesignPoseIsTheRestPoseOfEveryModel) {
  for (const BikeInfo& model : bike_table()) {
    SCOPED_TRACE(model.name);
    RiderPose rest, posed;
    rest_rider_pose(model, &rest);
    expect_rest(rest);
    pose_rider(model, design_pose(model), &posed);
    expect_rest(posed);
    for (int b = 0; b < RIDER_BONES; ++b)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(posed.bones[b].rest_origin[k], rest.bones[b].rest_origin[k], 1e-6);
    // The limbs hang from the shoulders and hips.
    for (int side = 0; side < 2; ++side) {
      expect_near(v3(rest.bones[UPPER_ARM[side]].rest_origin), side_point(model.rider.shoulder, side), 1e-5, "shoulder");
      // With the enum order, THIGH_L + 2 * side gives THIGH_L for side 0 and THIGH_R for side 1.
      expect_near(v3(rest.bones[THIGH_L + 2 * side].rest_origin), side_point(model.rider.hip, side), 1e-5, "hip");
    }
  }
}

TEST_F(RiderPoseTest, HandsFollowTheGripsWhenTheBarsMove) {
  RiderSnapshot s = design_pose(info);
  // Only the upper fork body moves, so the grips move by this vector and the pegs stay put.
  const Vec3 moved{0.05, -0.25, 0.15};  // bars lower and nearer the rider
  s.position[BODY_FORK_UPPER] += moved;
  for (int side = 0; side < 2; ++side) {
    require_reach(side_point(g.shoulder, side), rest_grip(side), g.upper_arm + g.forearm);
    require_reach(side_point(g.shoulder, side), rest_grip(side) + moved, g.upper_arm + g.forearm);
  }
  RiderPose pose;
  pose_rider(info, s, &pose);
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side == 0 ? "left" : "right");
    const BoneTransform& forearm = pose.bones[FOREARM[side]];
    const Vec3 rest_elbow = v3(forearm.rest_origin), elbow = v3(forearm.origin);
    // The rest grip, skinned by the forearm, must land on the moved grip.
    expect_near(skin_point(pose, FOREARM[side], rest_grip(side)), rest_grip(side) + moved, 1e-4, "the hand on the grip");
    expect_near(skin_point(pose, UPPER_ARM[side], rest_elbow), elbow, 1e-4, "the upper arm ends at the elbow");
    // The midpoint of the rest forearm must map onto the midpoint of the posed elbow–grip segment.
    // That holds only if the forearm moves rigidly.
    const Vec3 middle = skin_point(pose, FOREARM[side], (rest_elbow + rest_grip(side)) * 0.5);
    expect_near(middle, (elbow + rest_grip(side) + moved) * 0.5, 1e-4, "the forearm stays straight");
    // The elbow stays one upper arm's length from the shoulder.
    EXPECT_NEAR(length(elbow - side_point(g.shoulder, side)), g.upper_arm, 1e-4);
    EXPECT_GT(length(elbow - rest_elbow), 0.01) << "the elbow moved";
  }
  // The pegs did not move: the legs stay at rest.
  for (int side = 0; side < 2; ++side) expect_near(skin_point(pose, SHIN[side], rest_peg(side)), rest_peg(side), 1e-4, "foot");
}

TEST_F(RiderPoseTest, SteeringTurnsTheGripsAndTheHandsWithThem) {
  RiderSnapshot s = design_pose(info);
  // With the scalar part first, (cos(a/2), 0, sin(a/2), 0) turns by a about +y. For a = 15 degrees
  // that is about (0.9914, 0, 0.1305, 0).
  const double a = 15 * M_PI / 180;  // about the vertical
  s.orientation[BODY_FORK_UPPER][0] = std::cos(a / 2);
  s.orientation[BODY_FORK_UPPER][2] = std::sin(a / 2);
  RiderPose pose;
  pose_rider(info, s, &pose);
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side == 0 ? "left" : "right");
    const Vec3 p = side_point(g.grip, side);
    // Rotation by a about +y: x' = x cos a + z sin a and z' = -x sin a + z cos a.
    const Vec3 turned{p.x * std::cos(a) + p.z * std::sin(a), p.y, -p.x * std::sin(a) + p.z * std::cos(a)};
    const Vec3 grip = turned + v3(info.fork_upper_position) - v3(info.rider_position);
    require_reach(side_point(g.shoulder, side), grip, g.upper_arm + g.forearm);
    expect_near(skin_point(pose, FOREARM[side], rest_grip(side)), grip, 1e-4, "the hand on the turned grip");
  }
}

TEST_F(RiderPoseTest, FeetFollowThePegsWhenTheFrameMoves) {
  RiderSnapshot s = design_pose(info);
  const Vec3 moved{0, 0.2, -0.1};  // the seat drops toward the pegs
  s.position[BODY_FRAME] += moved;
  RiderPose pose;
  pose_rider(info, s, &pose);
  for (int side = 0; side < 2; ++side) {
    require_reach(side_point(g.hip, side), rest_peg(side), g.thigh + g.shin);
    require_reach(side_point(g.hip, side), rest_peg(side) + moved, g.thigh + g.shin);
    expect_near(skin_point(pose, SHIN[side], rest_peg(side)), rest_peg(side) + moved, 1e-4, "the foot on the peg");
  }
}

TEST_F(RiderPoseTest, AThrownRidersLimbsHangDown) {
  RiderSnapshot s = design_pose(info);
  s.crashed = true;
  RiderPose pose;
  pose_rider(info, s, &pose);
  for (int side = 0; side < 2; ++side) {
    const Vec3 hand = skin_point(pose, FOREARM[side], rest_grip(side));
    const Vec3 foot = skin_point(pose, SHIN[side], rest_peg(side));
    // A hand more than half the arm's length below the shoulder is hanging rather than reaching
    // for the grip. The feet are checked the same way against the hip.
    EXPECT_LT(hand.y, side_point(g.shoulder, side).y - 0.5 * (g.upper_arm + g.forearm)) << side;
    EXPECT_LT(foot.y, side_point(g.hip, side).y - 0.5 * (g.thigh + g.shin)) << side;
  }
}

}  // namespace
