// The track editor as the player uses it: a camera over the ground, the
// pointer picked onto the ground, mouse-driven tools, the keys, the brush
// outline and the help text. The app installs these as the editor's hooks.
#pragma once

#include "core/vec3.h"
#include "render/scene_camera.h"

// The editor's camera: it looks at a point on the ground from a distance,
// turned about the vertical by `yaw` and tilted down by `pitch`.
struct EditorCamera {
  double target_x = 0, target_z = 0;
  double distance = 80;
  double yaw = 0;      // radians; 0 looks towards +z
  double pitch = 0.9;  // radians below the horizontal
};

EditorCamera& editor_camera();
// Eye and target of the camera, the target on the ground.
void editor_camera_pose(Vec3* eye, Vec3* target);

// Where the ray through a window pixel meets the ground, for a camera
// drawn into a window of the size given; false when it misses the field
// (or looks into the sky).
bool pick_ground(const SceneCamera& camera, int width, int height, int px, int py, double* x, double* z);

// The hooks: a tick of editing, the keys and buttons (true when used), the
// editor's overlay drawn over the scene, and leaving the editor.
void editor_view_tick();
bool editor_view_key(int code, bool pressed);
void editor_view_overlay();
// A track was loaded: the camera goes over the middle of its starting gate,
// looking the way the riders face (or over the field's middle), and the
// history starts empty.
void editor_view_prepare();
