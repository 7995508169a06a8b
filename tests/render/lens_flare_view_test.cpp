/*
 * Checks the screen-space side of lens flares. project_flare places a point flare relative to the
 * camera, or a direction flare as it stands, in view coordinates and pixels; depth_to_distance
 * turns depth-buffer values back into distances. flare_unhidden uses a sampled pixel's colour and
 * depth to decide whether the flare shows, update_flare fades it near the screen edges and stores
 * its brightness and screen position, and flare_element_centre places the flare's elements from
 * that stored position.
 */
#include "render/lens_flare_view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

// A camera at (10, 5, 0) looking along -z with a view of +-1 by +-0.75 at
// unit distance.
SceneCamera looking_along_minus_z() {
  // Back is +z, so the camera looks along -z. Half extents of 1 by 0.75 at unit distance match the
  // 640 by 480 screen's 4:3 shape.
  SceneCamera c;
  c.position = Vec3{10, 5, 0};
  c.right = Vec3{1, 0, 0};
  c.up = Vec3{0, 1, 0};
  c.back = Vec3{0, 0, 1};
  c.half_width = 1;
  c.half_height = 0.75;
  return c;
}

LensFlare flare(int kind, double x, double y, double z) {
  LensFlare f;
  f.kind = kind;
  f.position[0] = static_cast<float>(x);
  f.position[1] = static_cast<float>(y);
  f.position[2] = static_cast<float>(z);
  return f;
}
constexpr int POINT = 0, VECTOR = 1;

// The depth buffer's value for a distance along the view axis.
float depth_of(double distance) {
  // This is the perspective depth formula, 0 at the near plane and 1 at the far plane;
  // depth_to_distance should undo it.
  const double n = FLARE_NEAR_PLANE, f = FLARE_FAR_PLANE;
  return static_cast<float>((1 / n - 1 / distance) / (1 / n - 1 / f));
}

// A white pixel whose default depth 1 is the far plane, where nothing has been drawn.
FlareSample bright(float depth = 1) { return FlareSample{255, 255, 255, depth}; }

TEST(LensFlareView, ProjectsPointsFromTheCameraAndDirectionsAsTheyStand) {
  struct Case {
    const char* what;
    LensFlare f;
    SceneCamera camera;
    bool on_screen;
    double x, y, depth;
    int pixel_x, pixel_y;
  };
  SceneCamera along_x = looking_along_minus_z();
  along_x.right = Vec3{0, 0, 1};
  along_x.back = Vec3{-1, 0, 0};
  const SceneCamera c = looking_along_minus_z();
  // Point ahead: relative to the camera it is (5, 3.75, -10), so 10 ahead and x = 5 / 10 = 0.5, y
  // = 0.375. Pixels are 320 + 0.5 * 320 = 480 and 240 + 0.375 / 0.75 * 240 = 360, so pixel y grows
  // upward. Directions get depth 0, and x 1.2 or y 0.8 falls outside the view.
  const Case cases[] = {
      {"point ahead", flare(POINT, 15, 8.75, -10), c, true, 0.5, 0.375, 10, 480, 360},
      {"direction ahead", flare(VECTOR, 5, 3.75, -10), c, true, 0.5, 0.375, 0, 480, 360},
      {"point at the centre", flare(POINT, 10, 5, -3), c, true, 0, 0, 3, 320, 240},
      {"looking along +x", flare(POINT, 20, 1.25, 5), along_x, true, 0.5, -0.375, 10, 480, 120},
      {"point behind", flare(POINT, 10, 5, 10), c, false, 0, 0, 0, 0, 0},
      {"direction beside the view", flare(VECTOR, 12, 0, -10), c, false, 0, 0, 0, 0, 0},
      {"direction above the view", flare(VECTOR, 0, 8, -10), c, false, 0, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    const FlareProjection p = project_flare(k.f, k.camera, WIDTH, HEIGHT);
    EXPECT_EQ(p.on_screen, k.on_screen) << k.what;
    // Coordinates are compared only when both the case and the projection are on screen.
    if (!k.on_screen || !p.on_screen) continue;
    EXPECT_NEAR(p.x, k.x, 1e-6) << k.what;
    EXPECT_NEAR(p.y, k.y, 1e-6) << k.what;
    EXPECT_NEAR(p.depth, k.depth, 1e-6) << k.what;
    EXPECT_EQ(p.pixel_x, k.pixel_x) << k.what;
    EXPECT_EQ(p.pixel_y, k.pixel_y) << k.what;
  }
}

TEST(LensFlareView, DepthValuesTurnBackIntoDistances) {
  // The buffer's ends are the near plane at 0.25 and the far plane at 5000. At 0.5, 1 / d is 4 -
  // 0.5 * (4 - 0.0002), about 2, so d is about 0.5.
  EXPECT_NEAR(depth_to_distance(0), 0.25, 1e-9);
  EXPECT_NEAR(depth_to_distance(1), 5000, 1e-6);
  // Perspective depth crowds the near range: half the buffer is about twice the near plane.
  EXPECT_NEAR(depth_to_distance(0.5f), 0.5, 1e-4);
}

TEST(LensFlareView, ShowsOnlyOverABrightPixelWithNothingInFront) {
  const SceneCamera c = looking_along_minus_z();
  // Relative to the camera the lamp is (5, 3, -100), so its depth along the view axis is 100.
  const LensFlare lamp = flare(POINT, 15, 8, -100);  // 100 ft ahead
  const LensFlare sun = flare(VECTOR, 5, 3, -10);
  struct Case {
    const char* what;
    const LensFlare* f;
    FlareSample s;
    bool shows;
  };
  // Every channel must reach 224, and 223 on any one hides the lamp. Geometry nearer than the
  // flare hides it, though depth just short of the lamp does not.
  const Case cases[] = {
      {"lamp over a bright, empty pixel", &lamp, bright(), true},
      {"lamp over a pixel just bright enough", &lamp, FlareSample{224, 224, 224, 1}, true},
      {"lamp over a dark pixel with nothing in front", &lamp, FlareSample{0, 0, 0, 1}, false},
      {"lamp with red at 223", &lamp, FlareSample{223, 255, 255, 1}, false},
      {"lamp with green at 223", &lamp, FlareSample{255, 223, 255, 1}, false},
      {"lamp with blue at 223", &lamp, FlareSample{255, 255, 223, 1}, false},
      {"lamp behind a wall 50 ft away", &lamp, bright(depth_of(50)), false},
      {"lamp on its own pole", &lamp, bright(depth_of(99.5)), true},
      {"lamp before a far hill", &lamp, bright(depth_of(400)), true},
      {"sun behind a hill 1000 ft away", &sun, bright(depth_of(1000)), false},
      {"sun over the sky box", &sun, bright(depth_of(2886)), true},
      // Off the view axis the sky box is nearer along it than along the ray.
      {"sun over the sky box, off centre", &sun, bright(depth_of(2886 / std::sqrt(1.34))), true},
      {"sun over the cleared background", &sun, bright(), true},
  };
  for (const Case& k : cases) {
    const FlareProjection p = project_flare(*k.f, c, WIDTH, HEIGHT);
    ASSERT_TRUE(p.on_screen) << k.what;
    EXPECT_EQ(flare_unhidden(*k.f, p, k.s), k.shows) << k.what;
  }
}

TEST(LensFlareView, FadesOutNearTheScreenEdges) {
  const SceneCamera c = looking_along_minus_z();
  // The fade band is 0.75 / 32, about 0.023. Brightness rises linearly from 0 at the edge to 1 a
  // band inside it, so half a band in gives 0.5.
  const double margin = 0.75 / 32;  // of the smaller half-extent
  struct Case {
    double x, y;
    float brightness;
  };
  // In the last case x lies about 0.54 of a band in and y 0.1 of a band in; the expected 0.1 shows
  // that the smaller factor is used, not the product of about 0.054.
  const Case cases[] = {
      {0, 0, 1},
      {1 - margin, 0, 1},
      {1 - margin / 2, 0, 0.5f},
      {-(1 - margin / 4), 0.1, 0.25f},
      {0.2, 0.75 - margin / 2, 0.5f},
      {0.2, -(0.75 - margin * 0.75), 0.75f},
      {0.999 - margin / 2, 0.75 - margin / 10, 0.1f},
  };
  for (const Case& k : cases) {
    // Giving the direction z = -1 makes its screen position equal its x and y.
    LensFlare f = flare(VECTOR, k.x, k.y, -1);
    const FlareProjection p = project_flare(f, c, WIDTH, HEIGHT);
    EXPECT_NEAR(update_flare(f, p, bright(), c), k.brightness, 1e-4) << k.x << ", " << k.y;
    EXPECT_NEAR(f.brightness, k.brightness, 1e-4);
    EXPECT_NEAR(f.screen[0], k.x, 1e-6);
    EXPECT_NEAR(f.screen[1], k.y, 1e-6);
  }
  // Over a dark pixel, or off the screen, the flare has no brightness at all.
  LensFlare f = flare(VECTOR, 0, 0, -1);
  // A pixel at 40 is below the 224 threshold, and a direction along +z lies behind the camera;
  // both give zero.
  EXPECT_EQ(update_flare(f, project_flare(f, c, WIDTH, HEIGHT), FlareSample{40, 40, 40, 1}, c), 0.0f);
  f = flare(VECTOR, 0, 0, 1);
  EXPECT_EQ(update_flare(f, project_flare(f, c, WIDTH, HEIGHT), bright(), c), 0.0f);
}

TEST(LensFlareView, ElementsLieAlongAndAcrossTheLineThroughTheScreenCentre) {
  LensFlare f;
  f.screen[0] = 0.4f;
  f.screen[1] = 0.2f;
  struct Case {
    float along, across;
    double x, y;
  };
  // The centre is along times the flare's position plus across times that position turned a
  // quarter: (-0.2, 0.4) here. So {0.5, 0.5} gives 0.5 * (0.4, 0.2) + 0.5 * (-0.2, 0.4) = (0.1,
  // 0.3).
  const Case cases[] = {
      {1, 0, 0.4, 0.2}, {0, 0, 0, 0}, {-1, 0, -0.4, -0.2}, {2, 0, 0.8, 0.4}, {0, 1, -0.2, 0.4}, {0.5f, 0.5f, 0.1, 0.3},
  };
  int k = 0;
  for (const Case& c : cases) {
    f.offset[k][0] = c.along;
    f.offset[k][1] = c.across;
    double centre[2];
    flare_element_centre(f, k, centre);
    EXPECT_NEAR(centre[0], c.x, 1e-6) << "element " << k;
    EXPECT_NEAR(centre[1], c.y, 1e-6) << "element " << k;
    ++k;
  }
}

}  // namespace
