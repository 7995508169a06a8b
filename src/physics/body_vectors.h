// ODE's body queries in Vec3 form: the contact and rider code reads better
// with operators than with dReal arrays.
#pragma once

#include <ode/ode.h>

#include "core/vec3.h"

static_assert(sizeof(dReal) == sizeof(double), "ODE is built with double precision");

inline Vec3 body_position(dBodyID b) { return Vec3(dBodyGetPosition(b)); }
inline Vec3 body_velocity(dBodyID b) { return Vec3(dBodyGetLinearVel(b)); }
inline Vec3 body_angular_velocity(dBodyID b) { return Vec3(dBodyGetAngularVel(b)); }
// A body-space point in world space.
inline Vec3 body_point(dBodyID b, const Vec3& p) {
  dVector3 w;
  dBodyGetRelPointPos(b, p.x, p.y, p.z, w);
  return Vec3(w);
}
// Velocity of the body's material at a world point.
inline Vec3 body_point_velocity(dBodyID b, const Vec3& p) {
  dVector3 v;
  dBodyGetPointVel(b, p.x, p.y, p.z, v);
  return Vec3(v);
}
// A body-space direction in world space, and back.
inline Vec3 body_to_world(dBodyID b, const Vec3& v) {
  dVector3 w;
  dBodyVectorToWorld(b, v.x, v.y, v.z, w);
  return Vec3(w);
}
inline Vec3 world_to_body(dBodyID b, const Vec3& v) {
  dVector3 w;
  dBodyVectorFromWorld(b, v.x, v.y, v.z, w);
  return Vec3(w);
}
// Column k of the body's rotation: its own x (0), y (1) or z (2) axis in world space.
inline Vec3 body_axis(dBodyID b, int k) {
  const dReal* r = dBodyGetRotation(b);
  return {r[k], r[4 + k], r[8 + k]};
}
