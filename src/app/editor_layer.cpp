/*
 * Connects the track editor to the main loop through the editor hooks and the track loader's
 * editor entries. Drawing first pushes ground edits in the stale rectangle to the terrain
 * renderer. It then draws the scene from the editor camera, with the editor's overlay on top.
 * Leaving ends the current stroke and lifts out any bikes the edits buried.
 */
#include "app/editor_layer.h"

#include <algorithm>

#include "app/game_hooks.h"
#include "editor/editor.h"
#include "editor/editor_view.h"
#include "physics/bike.h"
#include "physics/bike_load.h"
#include "race/race_session.h"
#include "track/terrain.h"
#include "track/track.h"
#include "track/track_load.h"

namespace {

void draw_editor() {
  // Edited ground is drawn at once: the level of detail is worked out
  // again where the ground changed rather than a little each frame.
  EditorState& ed = editor();
  if (ed.renderer_stale) {
    draw_hooks().rebuild_terrain_region(ed.stale_i0, ed.stale_j0, ed.stale_i1, ed.stale_j1);
    ed.renderer_stale = false;
    // Resets the stale rectangle to empty (i1 below i0) once it has been rebuilt.
    ed.stale_i0 = ed.stale_j0 = 0, ed.stale_i1 = ed.stale_j1 = -1;
  }
  Vec3 eye, target;
  editor_camera_pose(&eye, &target);
  draw_hooks().scene_from(eye, target);
  editor_view_overlay();
}

void leave_editor() {
  end_stroke();
  lift_bikes_out_of_ground();
}

}  // namespace

int lift_bikes_out_of_ground() {
  const Terrain& t = track().terrain;
  // Without terrain heights there is nothing to measure against, so no bike moves.
  if (t.heights.empty()) return 0;
  int moved = 0;
  for (Bike* bike : race.slot_bike) {
    if (!bike) continue;
    double lift = 0;
    for (int k = 0; k < BODY_COUNT; ++k) {
      dBodyID body = bike_body(*bike, k);
      if (!body) continue;
      const dReal* p = dBodyGetPosition(body);
      // Bodies other than wheels need 0.1 above the ground, and a wheel body needs its tyre radius
      // plus 0.05.
      double clearance = 0.1;
      for (const WheelContact& w : bike->wheel)
        if (w.body == body) clearance = w.tyre_radius + 0.05;
      const double ground = TerrainHeightAt(t, static_cast<float>(p[0]), static_cast<float>(p[2]));
      // The lift is the largest shortfall over all bodies. With ground at 2.0, a tyre radius of
      // 0.3 and the wheel centre at 2.1, the lift is 2.35 - 2.1 = 0.25.
      lift = std::max(lift, ground + clearance - p[1]);
    }
    if (lift > 0) {
      // The whole bike rises by one amount, so its bodies keep their relative positions.
      move_bike(*bike, 0, lift, 0);
      ++moved;
    }
  }
  return moved;
}

void install_editor_layer() {
  EditorHooks hooks;
  hooks.tick = editor_view_tick;
  hooks.key = editor_view_key;
  hooks.draw = draw_editor;
  hooks.finish = leave_editor;
  set_editor_hooks(hooks);
  TrackLoadHooks load = track_load_hooks();
  load.editor_prepare = editor_view_prepare;
  load.editor_release = editor_reset;
  set_track_load_hooks(load);
}
