/*
 * Runs the contact step of a race tick: ground and scenery contact for the bikes simulated here,
 * then bike-against-bike contact. Statues are found through a grid of buckets around the bike,
 * filtered by a bounding-sphere distance and tested once each. collide_race_bikes handles every
 * occupied slot and pairs the eligible bikes through collide_bike_pairs. collide_online_bikes
 * handles only the first bike not under external control, which meets each recently heard remote
 * bike once, fastest first.
 */
#include "race/race_contacts.h"

#include <algorithm>

#include "core/race_clock.h"
#include "physics/bike.h"
#include "physics/bike_tick.h"
#include "physics/ground_contact.h"
#include "physics/shape_contact.h"
#include "race/race_hooks.h"
#include "race/race_network.h"
#include "race/race_session.h"
#include "track/scenery.h"
#include "track/shape.h"
#include "track/track.h"

namespace {

constexpr float SCENERY_REACH = 6;

struct CellRange {
  int x0, x1, z0, z1;
};

CellRange cells_around(float x, float z, float reach) {
  return {scenery_cell(x - reach), scenery_cell(x + reach), scenery_cell(z - reach), scenery_cell(z + reach)};
}

// Whether any sphere of the statue could touch the bike.
bool within_reach(const Bike& b, const Vec3& frame, const Statue& s) {
  // Squared distances are compared between the statue's origin and the bike frame, using the
  // bike's contact reach plus the shape's bound as radius.
  const double reach = b.contact_reach + s.shape->bound;
  return length_squared(Vec3{s.x, s.y, s.z} - frame) <= reach * reach;
}

void collide_statue(Bike& b, const Statue& s) {
  const dReal position[3] = {s.x, s.y, s.z};
  // ODE's dMatrix3 stores three rows of four values; the fourth column stays zero.
  dMatrix3 rotation = {};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) rotation[row * 4 + col] = s.frame[row][col];
  collide_shape_with_bike(b, *s.shape, nullptr, position, rotation, false);
}

}  // namespace

void collide_bike_scenery(Bike& b) {
  const Vec3 at = body_position(b.frame);
  // Statues are looked up in the grid cells within SCENERY_REACH of the frame on x and z.
  const CellRange near = cells_around(static_cast<float>(at.x), static_cast<float>(at.z), SCENERY_REACH);
  for (int cz = near.z0; cz <= near.z1; ++cz)
    for (int cx = near.x0; cx <= near.x1; ++cx)
      for (int index : track().scenery.buckets[static_cast<size_t>(cx + SCENERY_BUCKETS_PER_SIDE * cz)]) {
        const Statue& s = track().scenery.statues[static_cast<size_t>(index)];
        if (!s.shape || !within_reach(b, at, s)) continue;
        // A statue lies in every cell it overlaps: test it in the first
        // cell it shares with the bike's range only.
        const CellRange own = cells_around(s.x, s.z, s.shape->bound);
        // That cell is the lower corner of the overlap of both ranges: with the bike's x cells
        // 3..5 and the statue's 4..6, the statue is tested only at cx = 4.
        if (cx != std::max(near.x0, own.x0) || cz != std::max(near.z0, own.z0)) continue;
        collide_statue(b, s);
      }
}

void collide_race_bikes() {
  Bike* paired[RACE_SLOTS];
  Bike* order[RACE_SLOTS];
  int count = 0;
  for (int slot = 0; slot < RACE_SLOTS; ++slot) {
    Bike* b = race.slot_bike[slot];
    if (!b) continue;
    bool external = race.slot_control[slot] == CONTROL_EXTERNAL;
    // Bikes under external control get no ground or scenery contact here.
    if (!external) {
      collide_bike_ground(*b);
      collide_bike_scenery(*b);
    }
    // A time trial's ghosts ride through everyone.
    if (!(race.time_trial && external)) paired[count++] = b;
  }
  collide_bike_pairs(paired, count, order);
  // A line ridden through a collision teaches nothing.
  for (int k = 0; k < count; ++k)
    if (paired[k]->last_bike_collision_tick == race_clock) autopilot_hooks().bike_collided(*paired[k]);
}

void collide_online_bikes() {
  const RaceNetworkHooks& network = race_network_hooks();
  Bike* paired[RACE_SLOTS];
  Bike* order[RACE_SLOTS];
  int count = 0;
  Bike* local = nullptr;
  for (int slot = 0; slot < RACE_SLOTS; ++slot) {
    Bike* b = race.slot_bike[slot];
    if (!b) continue;
    if (race.slot_control[slot] != CONTROL_EXTERNAL) {
      // Only the first bike not under external control is the local rider; any later ones get no
      // contact in this function.
      if (!local) local = b;
      continue;
    }
    // A remote bike takes part only while its last state is younger than REMOTE_SILENCE_TICKS.
    if (network.state_age(slot) < REMOTE_SILENCE_TICKS) paired[count++] = b;
  }
  if (!local) return;
  collide_bike_ground(*local);
  collide_bike_scenery(*local);
  // While the network warms up, the local bike gets ground and scenery contact but no bike
  // contact.
  if (network.warming_up()) return;
  // Fastest first (a stable sort), each pair with the local rider in that order.
  paired[count++] = local;
  double speed[RACE_SLOTS];
  for (int k = 0; k < count; ++k) {
    const double s = length_squared(body_velocity(paired[k]->frame));
    int at = k;
    // Insertion by squared speed, highest first; the strict < leaves equal speeds in arrival
    // order.
    for (; at > 0 && speed[at - 1] < s; --at) {
      speed[at] = speed[at - 1];
      order[at] = order[at - 1];
    }
    speed[at] = s;
    order[at] = paired[k];
  }
  int local_at = 0;
  while (order[local_at] != local) ++local_at;
  // Each remote bike meets the local one once, the faster of the two passed first. Squared speeds
  // of 100 for A, 64 locally and 25 for B give collide_bikes(A, local), then collide_bikes(local,
  // B); pairs of remote bikes are never tested.
  for (int k = 0; k < count; ++k) {
    if (k < local_at) collide_bikes(*order[k], *local);
    if (k > local_at) collide_bikes(*local, *order[k]);
  }
}
