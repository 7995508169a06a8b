// The heads-up display's figures from hand-made race timing: the pitboard's
// gap and texts, the lapping warning, the gear indicator's picture, the
// needle's turn and the lean angle.
#include "render/hud_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "race/rider_snapshot.h"

namespace {

constexpr int T = 128;  // ticks per second

// A race of a first lap of 2 gates and laps of 3 (lap lines at positions
// 1, 4, 7, ...), the gate dropping at tick 0. Riders are given their logs;
// the standings follow the order given.
struct Race {
  Race(const Race&) = delete;  // the timing points into the logs
  RaceTiming timing;
  std::vector<int32_t> logs[RACE_SLOTS];
  std::string numbers[RACE_SLOTS];
  StandingsEntry standings[RACE_SLOTS];

  Race() {
    timing.first_lap_count = 2;
    timing.normal_lap_count = 3;
  }
  void rider(int slot, const std::vector<int32_t>& log, const char* number) {
    logs[slot] = log;
    numbers[slot] = number;
    RiderTiming& r = timing.riders[slot];
    r.present = true;
    r.gates_passed = static_cast<int>(log.size());
    r.ticks = logs[slot].data();
    r.tick_count = static_cast<int>(logs[slot].size());
    r.laps = laps_at(timing, r.gates_passed);
    r.number = numbers[slot].c_str();
  }
  void order(const std::vector<int>& slots) {
    for (size_t k = 0; k < slots.size(); ++k) {
      const RiderTiming& r = timing.riders[slots[k]];
      standings[k] = {slots[k], r.gates_passed, r.gates_passed > 0 ? r.tick(r.gates_passed - 1) : 0};
    }
    timing.standings = standings;
    timing.standings_count = static_cast<int>(slots.size());
  }
};

TEST(PitboardGap, SecondsToTheRiderAheadOrForTheLeaderToTheSecond) {
  Race race;
  race.rider(3, {100, 200, 300, 400}, "3");        // leads
  race.rider(5, {110, 215, 330}, "5");             // a gate behind
  race.rider(8, {120, 230, -1}, "8");              // missed its last gate
  race.order({3, 5, 8});
  // Compared where both have been: the smaller gates passed less one.
  EXPECT_NEAR(pitboard_gap(race.timing, 3), (330 - 300) / double(T), 1e-9);
  EXPECT_NEAR(pitboard_gap(race.timing, 5), (300 - 330) / double(T), 1e-9);
  EXPECT_EQ(pitboard_gap(race.timing, 8), 0) << "a missing tick";
  EXPECT_EQ(pitboard_gap(race.timing, 9), 0) << "not in the standings";

  Race alone;
  alone.rider(0, {100, 200}, "1");
  alone.order({0});
  EXPECT_EQ(pitboard_gap(alone.timing, 0), 0) << "fewer than two riders";

  Race start;
  start.rider(0, {}, "1");
  start.rider(1, {}, "2");
  start.order({0, 1});
  EXPECT_EQ(pitboard_gap(start.timing, 1), 0) << "nobody has crossed a gate";
}

TEST(PitboardText, LapAndPositionGapAndLapTimes) {
  Race race;
  race.rider(3, {100, 200, 300, 400, 500}, "3");
  race.rider(5, {110, 215, 330}, "512");
  race.order({3, 5});
  race.timing.riders[5].last_lap_ticks = 65 * T + 60;  // 65.47 s
  race.timing.riders[5].best_lap = 2;
  race.timing.riders[5].best_lap_ticks = 61 * T + 127;  // 61.99 s
  PitboardText text;
  pitboard_text(race.timing, 5, &text);
  EXPECT_STREQ(text.number, "512");
  EXPECT_STREQ(text.place, "L2 P2");  // one lap done, on the second
  EXPECT_STREQ(text.gap, "-0.2");     // 30 ticks behind at position 2
  EXPECT_STREQ(text.last, "Last - 1:05.4");
  EXPECT_STREQ(text.best, "Best - 1:01.9");  // tenths are cut, not rounded

  pitboard_text(race.timing, 3, &text);
  EXPECT_STREQ(text.place, "L3 P1");  // past the lap lines at 1 and 4
  race.timing.riders[3].finished = true;
  pitboard_text(race.timing, 3, &text);
  EXPECT_STREQ(text.place, "L2 P1") << "no lap in progress after the finish";
  race.timing.riders[3].finished = false;
  EXPECT_STREQ(text.gap, "+0.2");
  EXPECT_STREQ(text.last, "") << "no lap time yet";
  EXPECT_STREQ(text.best, "");

  // A time trial shows the position alone and the trial's own laps.
  race.timing.time_trial = true;
  race.timing.time_trial_last_lap = 3 * 60 * T;
  race.timing.time_trial_best_lap = 0;
  pitboard_text(race.timing, 3, &text);
  EXPECT_STREQ(text.place, "P1");
  EXPECT_STREQ(text.last, "Last - 3:00.0");
  EXPECT_STREQ(text.best, "");

  Race alone;
  alone.rider(0, {100}, "7");
  alone.order({0});
  pitboard_text(alone.timing, 0, &text);
  EXPECT_STREQ(text.gap, "+0.0");
}

// The viewed rider (slot 1) last crossed position 5 at tick 1000; a lapper
// passes that gate a lap on at position 8.
const std::vector<int32_t> VIEWED = {100, 200, 300, 400, 500, 1000};
std::vector<int32_t> lapper(int32_t tick) { return {50, 90, 130, 170, 210, 250, 290, 330, tick}; }

std::string banner(const Race& race) {
  char out[64];
  lapping_banner(race.timing, 1, out, sizeof out);
  return out;
}

TEST(LappingBanner, RidersALapAheadJustBehindTheViewedRiderAreNamed) {
  Race race;
  race.rider(1, VIEWED, "44");
  race.rider(2, lapper(1000 + 2 * T), "7");
  race.rider(3, lapper(1000 + T / 2), "12");
  race.order({2, 3, 1});
  race.timing.now = 1000 + 3 * T;
  EXPECT_EQ(banner(race), " 7  12 ");
}

TEST(LappingBanner, NobodyIsNamedOutsideTheWindows) {
  struct Case {
    const char* what;
    std::vector<int32_t> lapper_log;
    int32_t now;
  };
  const Case cases[] = {
      {"3 s behind is too far", lapper(1000 + 3 * T), 1000 + 4 * T},
      {"crossed before the viewed rider", lapper(999), 1000 + T},
      {"the viewed rider's crossing is over 15 s old", lapper(1000 + T), 1000 + 15 * T + 1},
      {"ahead but not a lap ahead", {50, 90, 130, 170, 210, 1001, 1100}, 1000 + T},
      {"the lapper's crossing there is missing", lapper(-1), 1000 + T},
  };
  for (const Case& c : cases) {
    Race race;
    race.rider(1, VIEWED, "44");
    race.rider(2, c.lapper_log, "7");
    race.order({2, 1});
    race.timing.now = c.now;
    EXPECT_EQ(banner(race), "") << c.what;
  }
  Race race;
  race.rider(1, VIEWED, "44");
  race.rider(2, lapper(1000 + T), "7");
  race.order({1, 2});
  race.timing.now = 1000 + T;
  EXPECT_EQ(banner(race), "") << "the leader is never warned";
}

TEST(LappingBanner, AFullBannerStaysInsideItsText) {
  Race race;
  race.rider(1, VIEWED, "44");
  std::vector<int> order;
  for (int slot = 2; slot < RACE_SLOTS; ++slot) {
    race.rider(slot, lapper(1000 + T), "8888888");
    order.push_back(slot);
  }
  order.push_back(1);
  race.order(order);
  race.timing.now = 1000 + T;
  char out[40];
  EXPECT_EQ(lapping_banner(race.timing, 1, out, sizeof out), 39);
  EXPECT_EQ(std::string(out).size(), 39u);
  EXPECT_EQ(std::string(out).substr(0, 18), " 8888888  8888888 ");
}

TEST(GearIndicator, GearsBackingUpAndDown) {
  RiderSnapshot rider;
  const struct {
    int gear;
    double back_up;
    bool crashed;
    int state;
  } cases[] = {{0, 0, false, 0}, {4, 0, false, 4}, {9, 0, false, 5}, {-1, 0, false, 0},
               {2, 1, false, GEAR_STATE_BACKING}, {2, 1, true, GEAR_STATE_DOWN}, {3, 0, true, GEAR_STATE_DOWN}};
  for (const auto& c : cases) {
    rider.gear = c.gear;
    rider.controls.back_up = c.back_up;
    rider.crashed = c.crashed;
    EXPECT_EQ(gear_indicator_state(rider), c.state) << c.gear << " " << c.back_up << " " << c.crashed;
  }
}

TEST(NeedleDegrees, FromLowerLeftThroughUpToLowerRight) {
  EXPECT_NEAR(needle_degrees(0), -135, 1e-9);
  EXPECT_NEAR(needle_degrees(8000), 0, 1e-9);
  EXPECT_NEAR(needle_degrees(16000), 135, 1e-9);
  EXPECT_LT(needle_degrees(2000), needle_degrees(12000));
}

TEST(LeanAngle, TheGroundNormalInTheFramesAxes) {
  const double upright[4] = {1, 0, 0, 0};
  const float level[3] = {0, 1, 0};
  EXPECT_NEAR(lean_angle(upright, level), 0, 1e-9);
  const float slope[3] = {std::sin(0.3f), std::cos(0.3f), 0};
  EXPECT_NEAR(lean_angle(upright, slope), 0.3, 1e-6);
  // The frame rolled 0.5 rad about its long (z) axis on level ground, its
  // up tipped towards -x: the ground's up lies 0.5 rad to its +x side.
  const double rolled[4] = {std::cos(0.25), 0, 0, std::sin(0.25)};
  EXPECT_NEAR(lean_angle(rolled, level), 0.5, 1e-6);
  // Turning about the vertical changes nothing.
  const double turned[4] = {std::cos(0.7), 0, std::sin(0.7), 0};
  EXPECT_NEAR(lean_angle(turned, level), 0, 1e-9);
}

}  // namespace
