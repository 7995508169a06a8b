/*
 * Checks that after ground is raised under a standing bike, lift_bikes_out_of_ground moves buried
 * bikes up onto the new surface and leaves the others alone. It also checks that the function
 * reports how many bikes it moved.
 */
#include "app/editor_layer.h"

#include <algorithm>
#include <cmath>

#include "editor/editor.h"
#include "physics/bike.h"
#include "race/race_session.h"
#include "race_kit.h"
#include "track/terrain.h"
#include "track/track.h"

namespace {

class EditorLeave : public race_kit::FlatsRace {};

// Lowest height above the terrain among a bike's bodies; a negative value means at least one body
// is below the ground.
double lowest_clearance(const Bike& b) {
  double lowest = 1e9;
  for (int k = 0; k < BODY_COUNT; ++k) {
    const dReal* p = dBodyGetPosition(bike_body(b, k));
    lowest = std::min(lowest, p[1] - TerrainHeightAt(track().terrain, static_cast<float>(p[0]), static_cast<float>(p[2])));
  }
  return lowest;
}

TEST_F(EditorLeave, BikesBuriedByRaisedGroundAreLiftedOntoIt) {
  ASSERT_EQ(start_race(flats_race({SLOT_HUMAN, SLOT_EMPTY, SLOT_ROBOT})), 1);
  ASSERT_TRUE(race.slot_bike[0] && race.slot_bike[2]);
  Bike& buried = *race.slot_bike[0];
  Bike& apart = *race.slot_bike[2];
  const Vec3 at = body_position(buried.frame), other = body_position(apart.frame);
  // The second bike must stand far enough away that the raised ground does not reach it.
  ASSERT_GT(std::hypot(at.x - other.x, at.z - other.z), 8.0) << "the kit's bikes should stand apart";
  editor_reset();
  editor().brush = Brush{5.0f, 100.0f};
  begin_stroke();
  brush_dab(TOOL_RAISE, static_cast<float>(at.x), static_cast<float>(at.z), 0.1f);  // 10 ft up at the centre
  end_stroke();
  ASSERT_LT(lowest_clearance(buried), -1.0);

  // The count is 1 for the one buried bike, and a second call finds nothing left to lift.
  EXPECT_EQ(lift_bikes_out_of_ground(), 1);
  EXPECT_GT(lowest_clearance(buried), 0.0);
  EXPECT_LT(lowest_clearance(buried), 0.5);  // standing on the new ground, not dropped from high
  EXPECT_EQ(body_position(apart.frame).y, other.y);  // the bike on untouched ground stays put
  EXPECT_EQ(lift_bikes_out_of_ground(), 0);
  editor_reset();
}

}  // namespace
