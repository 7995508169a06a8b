#include "render/ghost_fade.h"

#include <gtest/gtest.h>

#include <cmath>

#include "race/race_session.h"

namespace {

RiderSnapshot riders[RACE_SLOTS];
const RiderSnapshot& test_rider(int slot) { return riders[slot]; }

struct GhostFade : ::testing::Test {
  float alpha[RACE_SLOTS];
  GhostView view;

  void SetUp() override {
    for (RiderSnapshot& s : riders) s = RiderSnapshot{};
    for (float& a : alpha) a = -1;
    view.fade_distance = 10;
  }
  static void put(int slot, int control, double x) {
    riders[slot].present = true;
    riders[slot].control = control;
    riders[slot].position[BODY_FRAME] = Vec3{x, 2, 7};
  }
  void compute() { compute_ghost_alpha(view, alpha, test_rider); }
};

TEST_F(GhostFade, ReplayedRidersFadeOutBetweenTheFullAndHalfFadeDistance) {
  put(0, CONTROL_LOCAL, 100);
  struct Case {
    double distance;
    float alpha;
  };
  const Case cases[] = {{0, 0}, {4, 0}, {5, 0}, {6, 0.2f}, {7.5, 0.5f}, {10, 1}, {40, 1}};
  int slot = 1;
  for (const Case& k : cases) put(slot++, CONTROL_EXTERNAL, 100 - k.distance);
  compute();
  slot = 1;
  for (const Case& k : cases) EXPECT_NEAR(alpha[slot++], k.alpha, 1e-6) << k.distance << " ft away";
  EXPECT_EQ(alpha[0], 1.0f);
  EXPECT_EQ(alpha[slot], 0.0f) << "an empty slot";
}

TEST_F(GhostFade, DistanceIsFromTheFirstBikeThatIsNotReplayed) {
  put(0, CONTROL_EXTERNAL, 3);    // a ghost beside the robot
  put(2, CONTROL_AUTOPILOT, 0);   // a robot: the first bike of its own
  put(3, CONTROL_LOCAL, 100);     // the player, far away
  put(4, CONTROL_EXTERNAL, 60);   // a ghost far from the robot
  put(5, CONTROL_AUTOPILOT, 60);  // another robot right on that ghost
  compute();
  EXPECT_EQ(alpha[0], 0.0f);
  EXPECT_EQ(alpha[1], 0.0f) << "an empty slot";
  EXPECT_EQ(alpha[2], 1.0f);
  EXPECT_EQ(alpha[3], 1.0f);
  EXPECT_EQ(alpha[4], 1.0f);
  EXPECT_EQ(alpha[5], 1.0f) << "only replayed riders fade";
}

TEST_F(GhostFade, EveryBikeIsOpaqueWithoutALocalRiderOrWithoutAFadeDistance) {
  // A demo watched on its own: every rider replayed, all on one spot.
  put(0, CONTROL_EXTERNAL, 0);
  put(1, CONTROL_EXTERNAL, 0);
  compute();
  EXPECT_EQ(alpha[0], 1.0f);
  EXPECT_EQ(alpha[1], 1.0f);

  // The smallest fade distance turns the fading off (no division by zero).
  put(2, CONTROL_LOCAL, 0);
  view.fade_distance = 0;
  compute();
  EXPECT_EQ(alpha[0], 1.0f);
  EXPECT_EQ(alpha[1], 1.0f);
}

TEST_F(GhostFade, OnlineAReplayedRiderWhoseStatesStoppedIsHidden) {
  double age[RACE_SLOTS] = {};
  put(0, CONTROL_LOCAL, 0);
  put(1, CONTROL_EXTERNAL, 0);  // fresh, right on the player: no fading online
  put(2, CONTROL_EXTERNAL, 50), age[2] = 0.99;
  put(3, CONTROL_EXTERNAL, 50), age[3] = 1.0;
  put(4, CONTROL_EXTERNAL, 50), age[4] = 30;  // stale, but the camera follows it
  put(5, CONTROL_AUTOPILOT, 50), age[5] = 30;  // not replayed
  view.connected = true;
  view.viewed_slot = 4;
  view.state_age = age;
  compute();
  const float expected[] = {1, 1, 1, 0, 1, 1, 0};
  for (int slot = 0; slot < 7; ++slot) EXPECT_EQ(alpha[slot], expected[slot]) << "slot " << slot;
}

}  // namespace
