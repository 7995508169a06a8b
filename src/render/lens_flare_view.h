// Whether and where a lens flare shows: its place on the screen, the test
// of the pixel and depth under it (read by the caller from the frame just
// drawn), the fade near the screen edges and where its elements go.
//
// Screen coordinates here are those of the projection plane at unit
// distance in front of the camera: x runs right from -half_width to
// half_width, y up from -half_height to half_height (SceneCamera's
// half-extents); element sizes are in the same units.
#pragma once

#include <cstdint>

#include "render/scene_camera.h"
#include "track/lighting.h"

// The projection's depth range.
constexpr double FLARE_NEAR_PLANE = 0.25;
constexpr double FLARE_FAR_PLANE = 5000.0;
// A vector flare (the sun) shows only over what is at least this far along
// the ray: the sky box, whose nearest faces are 2886 ft away, or nothing.
constexpr double FLARE_BACKGROUND_DISTANCE = 2800.0;
// Scene colour channels must all be above this for a flare to show.
constexpr int FLARE_BRIGHT_CHANNEL = 223;

struct FlareProjection {
  bool on_screen = false;      // in front of the camera and inside the view
  double x = 0, y = 0;         // screen position (see above)
  int pixel_x = 0, pixel_y = 0;  // the framebuffer pixel under it, origin bottom left
  double depth = 0;            // a point flare's distance along the view axis
};

// What the framebuffer holds under a flare.
struct FlareSample {
  uint8_t r = 0, g = 0, b = 0;
  float depth = 1;  // the depth buffer's value, 0 (near) .. 1 (far or cleared)
};

// Projects a flare: a point flare's position relative to the camera, a
// vector flare's direction as it stands. The viewport is in pixels.
FlareProjection project_flare(const LensFlare& flare, const SceneCamera& camera, int viewport_width,
                              int viewport_height);

// The distance along the view axis of a depth-buffer value.
double depth_to_distance(float depth);

// Whether the scene under a flare lets it show: a bright pixel (every
// channel above FLARE_BRIGHT_CHANNEL) and nothing in front of the flare;
// for a vector flare, nothing but distant background.
bool flare_unhidden(const LensFlare& flare, const FlareProjection& p, const FlareSample& s);

// 1 inside the view, falling linearly to 0 within 1/32 of the smaller
// half-extent from any edge.
double flare_edge_fade(const FlareProjection& p, const SceneCamera& camera);

// Stores the flare's screen position and its brightness for this frame
// (0 when off screen or hidden) and returns the brightness.
float update_flare(LensFlare& flare, const FlareProjection& p, const FlareSample& s, const SceneCamera& camera);

// The centre of element `k` on the screen: along the line from the screen
// centre through the flare and across it (a quarter turn anticlockwise),
// in units of the flare's screen offset.
void flare_element_centre(const LensFlare& flare, int k, double centre[2]);
