/*
 * Poses the rider model's limbs from a snapshot's rider, fork and frame bodies. Grip and peg
 * targets are found in rider body coordinates twice: once for the design pose and once for now.
 * pose_limbs solves each two-bone limb for both and stores, for each bone, its rest origin,
 * current origin and the rotation from the rest bone frame to the current one. The torso always
 * keeps the identity. A crashed rider's limbs reach straight down, and a dab blends one peg target
 * toward a foot point.
 */
#include "render/rider_pose.h"

#include <cmath>

#include "physics/rider_limbs.h"
#include "render/scene_camera.h"

namespace {

enum { TORSO, UPPER_ARM_L, FOREARM_L, UPPER_ARM_R, FOREARM_R, THIGH_L, SHIN_L, THIGH_R, SHIN_R };

struct Frame3 {
  Vec3 x, y, z;  // orthonormal columns
};

// A bone's frame: along the bone, and across it toward the bend hint.
Frame3 bone_frame(const Vec3& from, const Vec3& to, const Vec3& hint) {
  Vec3 along = normalized(to - from);
  // If the direction comes out zero, straight down is used.
  if (length_squared(along) == 0) along = {0, -1, 0};
  Vec3 side = hint - along * dot(hint, along);
  // When the hint lies along the bone it has no sideways part, so the bone is crossed with an axis
  // that is not near it instead.
  if (length_squared(side) < 1e-12) side = cross(along, std::fabs(along.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 0, 1});
  side = normalized(side);
  return {along, side, cross(along, side)};
}

// rotation = current * rest^T, row-major.
void frame_rotation(const Frame3& rest, const Frame3& now, float m[9]) {
  // Summing now_k[row] × rest_k[col] over the three axes gives the current frame times the
  // transposed rest frame, mapping each rest axis onto its current axis.
  const Vec3 r[3] = {rest.x, rest.y, rest.z}, n[3] = {now.x, now.y, now.z};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) {
        const double nk[3] = {n[k].x, n[k].y, n[k].z}, rk[3] = {r[k].x, r[k].y, r[k].z};
        sum += nk[row] * rk[col];
      }
      m[row * 3 + col] = static_cast<float>(sum);
    }
}

void put(float out[3], const Vec3& v) {
  out[0] = static_cast<float>(v.x);
  out[1] = static_cast<float>(v.y);
  out[2] = static_cast<float>(v.z);
}

Vec3 v3(const double* p) { return {p[0], p[1], p[2]}; }

struct Body {
  Vec3 position;
  double m[9];  // row-major rotation, body to world
  Vec3 to_world(const Vec3& p) const {
    return position + Vec3{m[0] * p.x + m[1] * p.y + m[2] * p.z, m[3] * p.x + m[4] * p.y + m[5] * p.z,
                           m[6] * p.x + m[7] * p.y + m[8] * p.z};
  }
  // Applies the transpose after removing the position, which inverts to_world for an orthonormal
  // rotation.
  Vec3 to_local(const Vec3& w) const {
    const Vec3 d = w - position;
    return {m[0] * d.x + m[3] * d.y + m[6] * d.z, m[1] * d.x + m[4] * d.y + m[7] * d.z,
            m[2] * d.x + m[5] * d.y + m[8] * d.z};
  }
};

Body body_of(const RiderSnapshot& s, int index) {
  Body b;
  b.position = s.position[index];
  quaternion_matrix(s.orientation[index], b.m);
  return b;
}

// Where the limbs reach, in rider body coordinates, for each side.
struct Targets {
  Vec3 grip[2], peg[2];
};

// The design pose: the bike upright and unsprung, the rider at rest on it.
Targets rest_targets(const BikeInfo& info) {
  const RiderGeometry& g = info.rider;
  const Vec3 rider = v3(info.rider_position);
  Targets t;
  for (int side = 0; side < 2; ++side) {
    // Side points are moved to the bike parts' design positions and taken relative to the rider's
    // position.
    t.grip[side] = side_point(g.grip, side) + v3(info.fork_upper_position) - rider;
    t.peg[side] = side_point(g.peg, side) + v3(info.frame_position) - rider;
  }
  return t;
}

void pose_limbs(const BikeInfo& info, const Targets& rest, const Targets& now, RiderPose* pose) {
  const RiderGeometry& g = info.rider;
  const Vec3 elbow_bend = v3(g.elbow_bend), knee_bend = v3(g.knee_bend);
  BoneTransform& torso = pose->bones[TORSO];
  for (int k = 0; k < 3; ++k) torso.rest_origin[k] = torso.origin[k] = 0;
  // Indices 0, 4 and 8 get 1, giving the identity rotation.
  for (int k = 0; k < 9; ++k) torso.rotation[k] = k % 4 == 0 ? 1.0f : 0.0f;
  struct LimbSpec {
    int upper, lower;
    const double* root;
    const Vec3* rest_target;
    const Vec3* target;
    double upper_length, lower_length;
    Vec3 bend;
  };
  for (int side = 0; side < 2; ++side) {
    const LimbSpec limbs[2] = {
        {side == 0 ? UPPER_ARM_L : UPPER_ARM_R, side == 0 ? FOREARM_L : FOREARM_R, g.shoulder, &rest.grip[side],
         &now.grip[side], g.upper_arm, g.forearm, elbow_bend},
        {side == 0 ? THIGH_L : THIGH_R, side == 0 ? SHIN_L : SHIN_R, g.hip, &rest.peg[side], &now.peg[side], g.thigh,
         g.shin, knee_bend}};
    for (const LimbSpec& spec : limbs) {
      const Vec3 root = side_point(spec.root, side);
      // Solving for the rest target as well makes each stored rotation relative to the model's own
      // rest bone.
      const Limb at_rest = solve_limb(root, *spec.rest_target, spec.upper_length, spec.lower_length, spec.bend);
      const Limb posed = solve_limb(root, *spec.target, spec.upper_length, spec.lower_length, spec.bend);
      BoneTransform& upper = pose->bones[spec.upper];
      BoneTransform& lower = pose->bones[spec.lower];
      put(upper.rest_origin, root);
      put(upper.origin, root);
      frame_rotation(bone_frame(root, at_rest.joint, spec.bend), bone_frame(root, posed.joint, spec.bend),
                     upper.rotation);
      put(lower.rest_origin, at_rest.joint);
      put(lower.origin, posed.joint);
      frame_rotation(bone_frame(at_rest.joint, at_rest.end, spec.bend), bone_frame(posed.joint, posed.end, spec.bend),
                     lower.rotation);
    }
  }
}

}  // namespace

void rest_rider_pose(const BikeInfo& info, RiderPose* pose) {
  const Targets rest = rest_targets(info);
  pose_limbs(info, rest, rest, pose);
}

void pose_rider(const BikeInfo& info, const RiderSnapshot& rider, RiderPose* pose) {
  const RiderGeometry& g = info.rider;
  const Targets rest = rest_targets(info);
  Targets now = rest;
  const Body body = body_of(rider, BODY_RIDER);
  if (rider.crashed) {
    // Thrown: the limbs hang below their roots, a little apart.
    for (int side = 0; side < 2; ++side) {
      const double out = side == 0 ? -0.4 : 0.4;
      // to_local removes the position, leaving world down expressed in rider coordinates.
      const Vec3 down = body.to_local(body.position + Vec3{0, -1, 0});
      // Each target lies a full limb length below its root, shifted 0.4 toward negative x for side
      // 0 and positive x for side 1.
      now.grip[side] = side_point(g.shoulder, side) + down * (g.upper_arm + g.forearm) + Vec3{out, 0, 0};
      now.peg[side] = side_point(g.hip, side) + down * (g.thigh + g.shin) + Vec3{out, 0, 0};
    }
  } else {
    const Body fork = body_of(rider, BODY_FORK_UPPER), frame = body_of(rider, BODY_FRAME);
    for (int side = 0; side < 2; ++side) {
      // Grips ride on the upper fork and pegs on the frame; each point goes out to world
      // coordinates and back into rider ones.
      now.grip[side] = body.to_local(fork.to_world(side_point(g.grip, side)));
      now.peg[side] = body.to_local(frame.to_world(side_point(g.peg, side)));
    }
    // A dab puts the foot on the side the bike leans to out toward the ground.
    const double dab = rider.controls.dab_timer;
    if (dab > 0) {
      const Vec3 bike_right = frame.to_world(Vec3{1, 0, 0}) - frame.position;
      // Side 0 is chosen when the frame's right axis points upward in world y.
      const int side = bike_right.y > 0 ? 0 : 1;
      const double out = side == 0 ? -1.0 : 1.0;
      // The hip's y cancels, so the foot sits at dab_foot_drop, 0.6 out from the hip in x and 0.2
      // past it in z.
      const Vec3 foot = side_point(g.hip, side) + Vec3{out * 0.6, g.dab_foot_drop - side_point(g.hip, side).y, 0.2};
      // This is a linear blend: a dab of 0.5 puts the target halfway between the peg and the foot.
      now.peg[side] = now.peg[side] * (1 - dab) + foot * dab;
    }
  }
  pose_limbs(info, rest, now, pose);
}
