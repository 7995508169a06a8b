/*
 * Checks the camera frames built by camera_looking_at and camera_on_body, and the half extents
 * from projection_extents. A camera is a position plus right, up and back axes. expect_frame
 * requires these axes to be unit length, mutually orthogonal and right-handed, and the other
 * checks fix their directions. Back must point from the target to the eye, right must stay
 * horizontal, and pitch must lower the look about the right axis. Wide windows must keep the
 * vertical extent of 4:3.
 */
#include "render/scene_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A tight tolerance, since every compared value is a double.
constexpr double EPS = 1e-9;

void expect_near(const Vec3& a, const Vec3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, EPS) << what;
  EXPECT_NEAR(a.y, b.y, EPS) << what;
  EXPECT_NEAR(a.z, b.z, EPS) << what;
}

// Unit axes at right angles, right x up = back (a right-handed frame).
void expect_frame(const SceneCamera& c) {
  EXPECT_NEAR(length(c.right), 1, EPS);
  EXPECT_NEAR(length(c.up), 1, EPS);
  EXPECT_NEAR(length(c.back), 1, EPS);
  EXPECT_NEAR(dot(c.right, c.up), 0, EPS);
  EXPECT_NEAR(dot(c.up, c.back), 0, EPS);
  EXPECT_NEAR(dot(c.back, c.right), 0, EPS);
  expect_near(cross(c.right, c.up), c.back, "right x up");
}

TEST(CameraLookingAt, LooksAtTheTargetUprightWithRightLevel) {
  struct Case {
    Vec3 eye, target;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, -10}},      // straight ahead along -z
      {{10, 5, 3}, {0, 0, 0}},       // down and across
      {{-40, 2, 7}, {60, 30, -5}},   // up and across
      {{3, 10, 0}, {3, 9, 0.01}},    // almost straight down
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "eye " << k.eye.x << "," << k.eye.y << "," << k.eye.z);
    const SceneCamera c = camera_looking_at(k.eye, k.target);
    expect_frame(c);
    expect_near(c.position, k.eye, "position");
    // The camera looks along -back, so back is the unit vector from the target to the eye.
    expect_near(c.back, normalized(k.eye - k.target), "back points from the target to the eye");
    EXPECT_NEAR(c.right.y, 0, EPS) << "the horizon stays level";
    EXPECT_GT(c.up.y, 0) << "the camera is not upside down";
  }
  const SceneCamera ahead = camera_looking_at({0, 0, 0}, {0, 0, -10});
  expect_near(ahead.right, {1, 0, 0}, "right");
  expect_near(ahead.up, {0, 1, 0}, "up");
}

TEST(CameraLookingAt, DegenerateViewsStillGiveAFrame) {
  const SceneCamera down = camera_looking_at({5, 20, 5}, {5, 0, 5});
  expect_frame(down);
  expect_near(down.back, {0, 1, 0}, "straight down");
  // When the eye equals the target there is no view direction. The test asks only that some valid
  // frame comes back.
  const SceneCamera same = camera_looking_at({5, 20, 5}, {5, 20, 5});
  expect_frame(same);
}

TEST(CameraOnBody, TakesTheBodyAxesAndPitchTurnsTheLookDown) {
  // The quaternion is written scalar part first. This one is the identity, so the axes are the
  // world axes.
  const double identity[4] = {1, 0, 0, 0};
  const SceneCamera level = camera_on_body({1, 2, 3}, identity, 0);
  expect_frame(level);
  expect_near(level.position, {1, 2, 3}, "position");
  expect_near(level.right, {1, 0, 0}, "right");
  expect_near(level.up, {0, 1, 0}, "up");
  expect_near(level.back, {0, 0, 1}, "back");

  const double a = 30 * M_PI / 180;
  const SceneCamera pitched = camera_on_body({1, 2, 3}, identity, 30);
  expect_frame(pitched);
  expect_near(pitched.right, {1, 0, 0}, "pitch turns about the right axis");
  // At a 30 degree pitch the look is (0, -sin 30, -cos 30), which is (0, -0.5, -0.866).
  expect_near(-pitched.back, {0, -std::sin(a), -std::cos(a)}, "the look 30 degrees below the horizon");

  // A body turned 90 degrees to the left (about +y): it looks along -x,
  // and the pitch still lowers the look, not rolls it.
  const double yawed[4] = {std::cos(M_PI / 4), 0, std::sin(M_PI / 4), 0};
  const SceneCamera turned = camera_on_body({0, 0, 0}, yawed, 30);
  expect_frame(turned);
  // The look is (-cos 30, -sin 30, 0), which is (-0.866, -0.5, 0).
  expect_near(-turned.back, {-std::cos(a), -std::sin(a), 0}, "look");
  expect_near(turned.right, {0, 0, -1}, "right");

  const SceneCamera raised = camera_on_body({0, 0, 0}, yawed, -20);
  EXPECT_GT(-raised.back.y, 0) << "a negative pitch looks up";
}

TEST(ProjectionExtents, WideWindowsKeepTheVerticalExtentOfFourByThree) {
  struct Case {
    int width, height;
    double half_width, half_height;
  };
  // A 90 degree field of view: tan(45) = 1.
  const Case cases[] = {
      {640, 480, 1, 0.75},         // exactly 4:3
      {1280, 480, 2, 0.75},        // wide: the height of 4:3, wider
      {1920, 1080, 0.75 * 16 / 9, 0.75},
      {480, 640, 1, 640.0 / 480},  // narrow: the width of 4:3, taller
      {300, 300, 1, 1},
  };
  // For example, 1280 x 480 has an aspect of 8/3, wider than 4/3, so the half height stays 0.75
  // and the half width is 0.75 * 8/3 = 2. For 480 x 640 the half width stays 1 and the height
  // grows to 640/480.
  for (const Case& k : cases) {
    double w = 0, h = 0;
    projection_extents(90, k.width, k.height, &w, &h);
    EXPECT_NEAR(w, k.half_width, 1e-9) << k.width << " x " << k.height;
    EXPECT_NEAR(h, k.half_height, 1e-9) << k.width << " x " << k.height;
  }
  double w = 0, h = 0;
  // 800 x 600 is exactly 4:3, so the half width is tan of half the 60 degree field, tan 30.
  projection_extents(60, 800, 600, &w, &h);
  EXPECT_NEAR(w, std::tan(M_PI / 6), 1e-9) << "half the field of view";
}

}  // namespace
