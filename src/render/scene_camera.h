// The camera of the scene being drawn: where it is and which way it looks.
// The scene draw sets it first; everything drawn after reads it (model
// level of detail, billboard facing, culling).
#pragma once

#include "physics/vec3.h"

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
