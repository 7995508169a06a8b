/*
 * Builds and tests the shared scene camera. Two constructors give an eye position with right, up
 * and back axes, one from a target point and one from a body's quaternion. projection_extents
 * turns a field of view into unit-distance half-extents, and sphere_in_view tests a ball against
 * the side planes those extents define.
 */
#include "render/scene_camera.h"

#include <cmath>

SceneCamera scene_camera;
RenderSettings render_settings;

SceneCamera camera_looking_at(const Vec3& eye, const Vec3& target) {
  SceneCamera camera;
  camera.position = eye;
  Vec3 back = normalized(eye - target);
  if (length_squared(back) == 0) back = {0, 0, 1};
  // Right in the horizontal plane; looking straight down keeps x as right.
  Vec3 right = normalized(Vec3{back.z, 0, -back.x});
  if (length_squared(right) == 0) right = {1, 0, 0};
  camera.back = back;
  camera.right = right;
  camera.up = cross(back, right);
  return camera;
}

void quaternion_matrix(const double q[4], double m[9]) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  m[0] = 1 - 2 * (y * y + z * z), m[1] = 2 * (x * y - w * z), m[2] = 2 * (x * z + w * y);
  m[3] = 2 * (x * y + w * z), m[4] = 1 - 2 * (x * x + z * z), m[5] = 2 * (y * z - w * x);
  m[6] = 2 * (x * z - w * y), m[7] = 2 * (y * z + w * x), m[8] = 1 - 2 * (x * x + y * y);
}

SceneCamera camera_on_body(const Vec3& eye, const double quaternion[4], double pitch_degrees) {
  double m[9];
  quaternion_matrix(quaternion, m);
  // The rotation matrix's columns are the body's axes in world coordinates.
  const Vec3 right{m[0], m[3], m[6]}, up{m[1], m[4], m[7]}, back{m[2], m[5], m[8]};
  // Pitching down turns the look (-back) toward -up about the right axis.
  const double a = pitch_degrees * M_PI / 180;
  SceneCamera camera;
  camera.position = eye;
  camera.right = right;
  camera.up = up * std::cos(a) - back * std::sin(a);
  // At 90 degrees the look direction, -back, becomes the body's -up.
  camera.back = back * std::cos(a) + up * std::sin(a);
  return camera;
}

void projection_extents(double fov_degrees, int width, int height, double* half_width, double* half_height) {
  const double t = std::tan(fov_degrees * M_PI / 360);
  // With a fov of 90 (t = 1), 1600×900 is wider than 4:3 and gives half_height 0.75 and half_width
  // 1.33; 640×480 is not wider and gives 1 and 0.75.
  if (height > 0 && static_cast<double>(width) / height > 4.0 / 3.0) {
    *half_height = t * 0.75;
    *half_width = *half_height * width / height;
  } else {
    *half_width = t;
    *half_height = width > 0 ? t * height / width : t * 0.75;
  }
}

bool sphere_in_view(const SceneCamera& camera, const Vec3& centre, double radius) {
  const Vec3 v = centre - camera.position;
  const double ahead = -dot(v, camera.back);
  if (ahead < -radius) return false;
  // Each side plane through the eye, and the ball's reach across it.
  const double across = dot(v, camera.right), up = dot(v, camera.up);
  const double hw = camera.half_width, hh = camera.half_height;
  // The side plane is |across| = ahead·hw, and a point's distance past it is the excess divided by
  // sqrt(1 + hw²), so the radius is scaled by that root instead.
  if (std::fabs(across) - ahead * hw > radius * std::sqrt(1 + hw * hw)) return false;
  if (std::fabs(up) - ahead * hh > radius * std::sqrt(1 + hh * hh)) return false;
  return true;
}
