/*
 * Decides each frame whether and where a lens flare shows. project_flare places the flare on the
 * projection plane at unit distance and picks the framebuffer pixel under it. The caller reads
 * that pixel's colour and depth from the frame just drawn into a FlareSample. update_flare then
 * combines the occlusion test of flare_unhidden with the edge fade of flare_edge_fade into a
 * brightness, and stores the screen position. flare_element_centre reads that stored position, so
 * it reflects the last update_flare call.
 */
#include "render/lens_flare_view.h"

#include <algorithm>
#include <cmath>

namespace {

// A point on a surface a hair nearer than the flare (its own lamp, depth
// rounding far out) still lets it show.
constexpr double POINT_DEPTH_SLACK = 0.99;

// Maps -half_extent..half_extent to 0..pixels. With half_extent 1 and 640 pixels, 0 gives
// floor(0.5 * 640) = 320 and -1 gives 0. Exactly +1 would give 640, so the clamp keeps the result
// inside 0..639.
int pixel_of(double coordinate, double half_extent, int pixels) {
  const int p = static_cast<int>(std::floor((coordinate / half_extent + 1) * 0.5 * pixels));
  return std::clamp(p, 0, pixels - 1);
}

}  // namespace

FlareProjection project_flare(const LensFlare& flare, const SceneCamera& camera, int viewport_width,
                              int viewport_height) {
  FlareProjection p;
  Vec3 d(flare.position[0], flare.position[1], flare.position[2]);
  // Kind 0 is a point flare, measured from the camera. Any other kind is a direction, so moving
  // the camera does not shift it.
  const bool point = flare.kind == 0;
  if (point) d -= camera.position;
  // The camera's back axis points behind it, so the negated dot product is the distance ahead.
  // Written as !(forward > 0), the test below also rejects NaN.
  const double forward = -dot(d, camera.back);
  if (!(forward > 0) || viewport_width <= 0 || viewport_height <= 0) return p;
  // Dividing by the forward distance is the perspective projection onto the unit plane: 2 to the
  // right at 4 ahead gives x = 0.5.
  p.x = dot(d, camera.right) / forward;
  p.y = dot(d, camera.up) / forward;
  // Vector flares get no depth; their occlusion test uses the background distance instead.
  p.depth = point ? forward : 0;
  // The negated strict test also sends NaN coordinates off screen.
  if (!(std::fabs(p.x) < camera.half_width && std::fabs(p.y) < camera.half_height)) return p;
  p.on_screen = true;
  p.pixel_x = pixel_of(p.x, camera.half_width, viewport_width);
  p.pixel_y = pixel_of(p.y, camera.half_height, viewport_height);
  return p;
}

double depth_to_distance(float depth) {
  const double n = FLARE_NEAR_PLANE, f = FLARE_FAR_PLANE;
  // Turns the 0..1 depth into NDC -1..1 and inverts the perspective mapping. Depth 0 gives 2fn /
  // 2f = n = 0.25, and depth 1 gives 2fn / 2n = f = 5000.
  const double ndc = 2.0 * std::clamp(static_cast<double>(depth), 0.0, 1.0) - 1.0;
  return 2.0 * f * n / (f + n - ndc * (f - n));
}

bool flare_unhidden(const LensFlare& flare, const FlareProjection& p, const FlareSample& s) {
  if (!p.on_screen) return false;
  // Any channel at or below the threshold hides the flare.
  if (s.r <= FLARE_BRIGHT_CHANNEL || s.g <= FLARE_BRIGHT_CHANNEL || s.b <= FLARE_BRIGHT_CHANNEL) return false;
  if (s.depth >= 1.0f) return true;  // nothing drawn there
  const double distance = depth_to_distance(s.depth);
  // For a flare 100 away, a surface at 99.5 still passes, since the limit is 99.
  if (flare.kind == 0) return distance >= p.depth * POINT_DEPTH_SLACK;
  // Along the ray through the pixel rather than the view axis, so the sky
  // counts as background towards the corners too.
  const double along_ray = distance * std::sqrt(1 + p.x * p.x + p.y * p.y);
  return along_ray >= FLARE_BACKGROUND_DISTANCE;
}

double flare_edge_fade(const FlareProjection& p, const SceneCamera& camera) {
  // The margin is 1/32 of the smaller half-extent, and inside is the distance to the nearest edge.
  const double margin = std::min(camera.half_width, camera.half_height) / 32;
  const double inside = std::min(camera.half_width - std::fabs(p.x), camera.half_height - std::fabs(p.y));
  // With no margin, the fade becomes a step instead of a division by zero.
  if (!(margin > 0)) return inside > 0 ? 1.0 : 0.0;
  // With both half-extents 1, the margin is 0.03125, and x = 0.99 leaves inside = 0.01, giving
  // 0.32.
  return std::clamp(inside / margin, 0.0, 1.0);
}

float update_flare(LensFlare& flare, const FlareProjection& p, const FlareSample& s, const SceneCamera& camera) {
  flare.screen[0] = static_cast<float>(p.x);
  flare.screen[1] = static_cast<float>(p.y);
  // The edge fade applies only when the scene lets the flare show.
  flare.brightness = flare_unhidden(flare, p, s) ? static_cast<float>(flare_edge_fade(p, camera)) : 0.0f;
  return flare.brightness;
}

void flare_element_centre(const LensFlare& flare, int k, double centre[2]) {
  centre[0] = centre[1] = 0;
  // An index out of range leaves the centre at the screen middle.
  if (k < 0 || k >= FLARE_ELEMENTS) return;
  const double sx = flare.screen[0], sy = flare.screen[1];
  const double along = flare.offset[k][0], across = flare.offset[k][1];
  // The result is along times the flare's vector plus across times that vector turned a quarter
  // anticlockwise, (-sy, sx). With the flare at (0.2, 0.1) and offset (-1, 0), the centre lands at
  // (-0.2, -0.1), mirrored through the middle.
  centre[0] = sx * along - sy * across;
  centre[1] = sy * along + sx * across;
}
