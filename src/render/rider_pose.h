// The rider's skeleton posed for drawing: the nine bones of the skinned
// rider models (torso, then upper arm and forearm left and right, then
// thigh and shin left and right), each with its rest origin, the rotation
// from its rest pose and its current origin, in the rider body's own
// coordinates. Arms reach for the grips and legs for the pegs with the same
// two-bone solve the physics uses; a dabbing leg reaches for the ground, a
// thrown rider's limbs hang.
#pragma once

#include "data/model_file.h"
#include "physics/bike_info.h"
#include "race/rider_snapshot.h"

constexpr int RIDER_BONES = 9;

struct RiderPose {
  BoneTransform bones[RIDER_BONES];
};

// The pose of the rider of `rider` (a published snapshot) on a bike built
// from `info`.
void pose_rider(const BikeInfo& info, const RiderSnapshot& rider, RiderPose* pose);

// The rest pose alone: every rotation the identity, every origin at rest.
void rest_rider_pose(const BikeInfo& info, RiderPose* pose);
