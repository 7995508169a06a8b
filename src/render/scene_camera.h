// The camera of the scene being drawn: where it is and which way it looks.
// The scene draw sets it first; everything drawn after reads it (model
// level of detail, billboard facing, culling).
#pragma once

#include "core/vec3.h"

struct SceneCamera {
  Vec3 position;
  // The camera's axes in world coordinates: right, up and back (it looks
  // along -back).
  Vec3 right{1, 0, 0}, up{0, 1, 0}, back{0, 0, 1};
  Vec3 velocity;  // for the engine sound's Doppler shift
  // The view's half-extents at unit distance (from the field of view).
  double half_width = 1, half_height = 0.75;
};

extern SceneCamera scene_camera;

// Render detail the scene passes on: model level of detail, immediate mode.
struct RenderSettings {
  bool immediate_mode = false;    // "--novertexarrays": no client arrays
  bool per_pixel_lighting = false;  // shaders on and lighting quality above 1
};

extern RenderSettings render_settings;

// A camera at `eye` looking at `target` with the world's y up: back points
// from the target to the eye, right lies in the horizontal plane.
SceneCamera camera_looking_at(const Vec3& eye, const Vec3& target);

// A camera at `eye` with a body's orientation (unit quaternion w, x, y, z),
// pitched down by `pitch_degrees` about its own right axis.
SceneCamera camera_on_body(const Vec3& eye, const double quaternion[4], double pitch_degrees);

// The view's half-extents at unit distance for a field of view (degrees)
// and window size: wider than 4:3 keeps the vertical extent of a 4:3 view.
void projection_extents(double fov_degrees, int width, int height, double* half_width, double* half_height);

// The rotation of a unit quaternion (w, x, y, z) as a row-major 3 x 3 matrix.
void quaternion_matrix(const double q[4], double m[9]);

// Whether any part of a ball can be in the camera's view (between the
// view's sides, above and below, and not behind the camera).
bool sphere_in_view(const SceneCamera& camera, const Vec3& centre, double radius);
