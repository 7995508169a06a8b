// The shipped tracks' rim: a wall stands all round the field before its
// border, and a bike held flat out from the time trial's start, steered a
// little or not at all, meets it and stays in the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/race_clock.h"
#include "core/run_settings.h"
#include "core/settings.h"
#include "core/units.h"
#include "physics/bike_controls.h"
#include "physics/physics_world.h"
#include "race/race_hooks.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "track/terrain.h"
#include "track/track.h"
#include "track/track_load.h"
#include "tracks/ground_shape.h"
#include "tracks_shipped.h"

namespace {

class TrackRim : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { ASSERT_TRUE(shipped::load(GetParam())); }
  // Distance from (x, z) to the nearest border of the field.
  static float to_border(float x, float z) {
    const float e = track().terrain.extent;
    return std::min({x, z, e - x, e - z});
  }
};

// Along every side the border stands a wall's height over the foot of its
// face, or at the top of the field's height range.
TEST_P(TrackRim, AWallStandsAllRoundBeforeTheBorder) {
  const Terrain& t = track().terrain;
  const tracks::RimWall& rim = shipped::design(GetParam()).rim;
  const int last = t.grid_size - 1, foot = static_cast<int>(std::ceil((rim.crest + rim.face) / t.spacing));
  int low_spots = 0;
  for (int k = foot; k <= last - foot; ++k) {
    const int border[4][2] = {{k, 0}, {k, last}, {0, k}, {last, k}};
    const int below[4][2] = {{k, foot}, {k, last - foot}, {foot, k}, {last - foot, k}};
    for (int side = 0; side < 4; ++side) {
      const float crest = TerrainVertexHeight(t, border[side][0], border[side][1]);
      const float face_foot = TerrainVertexHeight(t, below[side][0], below[side][1]);
      low_spots += crest < face_foot + 0.9f * static_cast<float>(rim.wall_height) && crest < t.max_height - 0.01f;
    }
  }
  EXPECT_EQ(low_spots, 0);
}

// The player's time trial with the throttle held open and the bars held
// still: the bike runs off the course and meets the wall; it never passes
// the border (where a demo frame could no longer hold its place).
TEST_P(TrackRim, ABikeHeldFlatOutStaysInTheField) {
  for (double steer : {0.0, 0.1, -0.3}) {
    run_settings = RunSettings();
    reset_settings();
    set_autopilot_hooks({});
    start_physics();
    clear_race_session();
    race_clock = 0;
    RaceSetup trial = player_race_setup(settings, GetParam(), 1);
    trial.time_trial = true;
    ASSERT_EQ(start_race(trial), 1);
    Bike& bike = *race.slot_bike[0];
    float nearest = track().terrain.extent;
    for (int tick = 0; tick < 60 * TICKS_PER_SECOND; ++tick) {
      // As the game passes a player's controls on: the lever out, no shift.
      set_throttle(bike, 1);
      set_steer(bike, steer);
      set_clutch(bike, 0);
      shift_gear(bike, 0);
      race_tick();
      const Vec3 p = body_position(bike.frame);
      nearest = std::min(nearest, to_border(static_cast<float>(p.x), static_cast<float>(p.z)));
    }
    EXPECT_GT(nearest, 0.0f) << "steered " << steer << ": the bike left the field";
    end_race_session();
    UnloadTrack();
    track().name.clear();
    stop_physics();
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, TrackRim, ::testing::ValuesIn(shipped::folders()));

}  // namespace
