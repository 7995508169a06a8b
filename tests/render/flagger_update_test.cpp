#include "render/flagger_update.h"

#include <gtest/gtest.h>

#include "race/race_session.h"
#include "track/track.h"

namespace {

RiderSnapshot riders[RACE_SLOTS];
const RiderSnapshot& test_rider(int slot) { return riders[slot]; }

// Picture ids of the fixture: start frames 11..15, lap board 21..24,
// corner flaggers 31/32 and 41/42 (normal / caution).
enum { FRAME_1 = 11, FRAME_2, FRAME_3, FRAME_MOVING, FRAME_FINAL };
enum { BOARD_DEFAULT = 21, BOARD_ALTERNATE, BOARD_LAST, BOARD_FINISH };

// A small track: ground rising 0.5 ft per ft along x, four gates, a first
// lap of gates 0, 1, 2 and a normal lap of gate 3 and gate 1 (the latter
// carrying the no-segment mark). The start animation moves from x = 2 to
// x = 12 at lifts 1 to 3 over 2 s; flagger A watches gate 1, flagger B
// gates 0 and 3.
struct Flaggers : ::testing::Test {
  Track t;
  FlaggerRace r;
  int start_board, lap_board, flagger_a, flagger_b;

  void SetUp() override {
    for (RiderSnapshot& s : riders) s = RiderSnapshot{};
    Terrain& ground = t.terrain;
    ground.grid_size = 3;
    ground.spacing = 10;
    ground.extent = 20;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) ground.heights.push_back(5.0f * i);

    t.timing.gates.resize(4, TimingGate{{0, 0, 0}, {1, 0, 0}, 5});
    t.timing.lap_sequence = {0, 1, 2, 3, GATE_NO_SEGMENT + 1};
    t.timing.first_lap_count = 3;
    t.timing.normal_lap_count = 2;

    t.scenery.billboards.resize(4);
    start_board = 0;
    lap_board = 1;
    flagger_a = 2;
    flagger_b = 3;
    StartAnimation& a = t.scenery.start_animation;
    a.billboard = start_board;
    a.rest[0] = 2, a.rest[1] = 1, a.rest[2] = 4;
    a.end[0] = 12, a.end[1] = 3, a.end[2] = 4;
    a.duration = 2;
    for (int k = 0; k < 5; ++k) a.textures[k] = FRAME_1 + k;
    t.scenery.lap_board.billboard = lap_board;
    for (int k = 0; k < 4; ++k) t.scenery.lap_board.textures[k] = BOARD_DEFAULT + k;
    t.scenery.flaggers.push_back(Flagger{flagger_a, 31, 32, {1, -1, -1, -1}});
    t.scenery.flaggers.push_back(Flagger{flagger_b, 41, 42, {-1, 0, -1, 3}});

    // Start signal at 700 ticks (5.47 s): the animation keys off second 5.
    r.start_signal_tick = 700;
    r.finish_lap = 4;
    r.halfway_lap = 2;
  }

  const Billboard& board(int index) const { return t.scenery.billboards[static_cast<size_t>(index)]; }
  void update() { update_flaggers(t, r, test_rider); }
};

TEST_F(Flaggers, StartAnimationStepsThroughItsFramesAndSlidesOverTheGround) {
  struct Case {
    int32_t tick;
    int texture;
    float x;  // along the slide; lift from 1 to 3 with it
  };
  // Second 5 is tick 640; its frames turn at 5.1, 5.4 and 6 s, and the
  // slide ends 2 s after that (tick 1024).
  const Case cases[] = {
      {0, FRAME_1, 2},         {652, FRAME_1, 2},      {653, FRAME_2, 2},          {691, FRAME_2, 2},
      {692, FRAME_3, 2},       {767, FRAME_3, 2},      {768, FRAME_MOVING, 2},     {896, FRAME_MOVING, 7},
      {1023, FRAME_MOVING, 12 - 10.0f / 256}, {1024, FRAME_FINAL, 12}, {50000, FRAME_FINAL, 12},
  };
  for (const Case& k : cases) {
    r.clock = k.tick;
    update();
    const Billboard& b = board(start_board);
    EXPECT_EQ(b.texture, k.texture) << "tick " << k.tick;
    EXPECT_FLOAT_EQ(b.x, k.x) << "tick " << k.tick;
    EXPECT_FLOAT_EQ(b.z, 4) << "tick " << k.tick;
    const float lift = 1 + 2 * (k.x - 2) / 10;
    EXPECT_NEAR(b.y, 0.5f * k.x + lift, 1e-4) << "tick " << k.tick;
  }
}

TEST_F(Flaggers, StartAnimationWithoutDurationJumpsToItsEnd) {
  t.scenery.start_animation.duration = 0;
  r.clock = 767;
  update();
  EXPECT_EQ(board(start_board).texture, FRAME_3);
  EXPECT_FLOAT_EQ(board(start_board).x, 2);
  r.clock = 768;
  update();
  EXPECT_EQ(board(start_board).texture, FRAME_FINAL);
  EXPECT_FLOAT_EQ(board(start_board).x, 12);
}

TEST_F(Flaggers, LapBoardCountsOneGateBeforeTheLapLine) {
  struct Case {
    int gates_passed;
    int lap;
    int texture;
  };
  // The first lap line is position 2, then every second position; the
  // board turns while the leader heads for it. Halfway is lap 2, the last
  // lap 3 and the finish lap 4.
  const Case cases[] = {
      {0, 0, BOARD_DEFAULT},   {1, 0, BOARD_DEFAULT}, {2, 1, BOARD_DEFAULT}, {3, 1, BOARD_DEFAULT},
      {4, 2, BOARD_ALTERNATE}, {5, 2, BOARD_ALTERNATE}, {6, 3, BOARD_LAST},  {8, 4, BOARD_FINISH},
      {30, 15, BOARD_FINISH},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(lap_board_lap(k.gates_passed, 3, 2), k.lap) << k.gates_passed << " gates";
    r.leader_gates_passed = k.gates_passed;
    update();
    EXPECT_EQ(board(lap_board).texture, k.texture) << k.gates_passed << " gates";
  }
}

TEST_F(Flaggers, CornerFlaggerWavesCautionWhileARiderItWatchesIsDown) {
  struct Case {
    const char* what;
    bool present, crashed;
    int gates_passed;
    int texture_a, texture_b;
  };
  // Position 6 folds into the normal lap as entry 3 + (6 - 3) mod 2 = 4:
  // gate 1 with its mark removed. Position 5 is entry 3: gate 3.
  const Case cases[] = {
      {"riding at gate 1", true, false, 1, 31, 41},
      {"down before gate 1", true, true, 1, 32, 41},
      {"down before marked gate 1, third lap", true, true, 6, 32, 41},
      {"down before gate 3, second lap", true, true, 5, 31, 42},
      {"down before gate 0", true, true, 0, 31, 42},
      {"an empty slot's leftovers", false, true, 1, 31, 41},
  };
  for (const Case& k : cases) {
    RiderSnapshot& s = riders[17];
    s.present = k.present;
    s.crashed = k.crashed;
    s.gates_passed = k.gates_passed;
    update();
    EXPECT_EQ(board(flagger_a).texture, k.texture_a) << k.what;
    EXPECT_EQ(board(flagger_b).texture, k.texture_b) << k.what;
  }
}

TEST_F(Flaggers, TrackWithoutTimingGatesLeavesTheFlaggersAlone) {
  t.timing.gates.clear();
  riders[0].present = riders[0].crashed = true;
  riders[0].gates_passed = 1;
  r.clock = 5000;
  update();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(board(k).texture, 0) << "billboard " << k;
  EXPECT_FLOAT_EQ(board(start_board).x, 0);
}

}  // namespace
