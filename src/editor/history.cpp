/*
 * Records and replays the editor's undo history. begin_stroke copies the heights, shading, tiles,
 * timing, scenery and decals. end_stroke compares the track with that copy and stores one
 * EditStep. The step holds the rectangles of changed vertices and changed tiles, with both sides
 * of each, plus before and after copies of any timing, scenery or decals that changed. Undo and
 * redo close an open stroke, write one side of the newest step back into the track, and move the
 * step to the other list.
 */
#include "editor/history.h"

#include <algorithm>
#include <utility>

#include "editor/editor.h"
#include "editor/track_changes.h"
#include "track/terrain.h"
#include "track/track.h"

namespace {

// Writes one side of a step back into the track.
void apply_step(const EditStep& step, bool after) {
  Terrain& t = track().terrain;
  // A rectangle with i1 below i0 means no vertex changed. The values are stored row by row, j in
  // the outer loop, the same order end_stroke uses.
  if (step.i1 >= step.i0) {
    const std::vector<float>& heights = after ? step.heights_after : step.heights_before;
    const std::vector<uint8_t>& shading = after ? step.shading_after : step.shading_before;
    size_t k = 0;
    for (int j = step.j0; j <= step.j1; ++j)
      for (int i = step.i0; i <= step.i1; ++i, ++k) {
        size_t v = vertex_index(t, i, j);
        t.heights[v] = heights[k];
        // Shading is three bytes per vertex, so entry k starts at byte k × 3.
        std::copy_n(&shading[k * 3], 3, &t.shading[v * 3]);
      }
    // The stored shading is part of the step, so it is put back as it was
    // rather than worked out again.
    if (t.loaded_heights.size() == t.heights.size())
      for (int j = step.j0; j <= step.j1; ++j)
        for (int i = step.i0; i <= step.i1; ++i) t.loaded_heights[vertex_index(t, i, j)] = t.heights[vertex_index(t, i, j)];
    // The height range only ever widens here; restoring lower ground does not narrow it back.
    for (int j = step.j0; j <= step.j1; ++j)
      for (int i = step.i0; i <= step.i1; ++i) {
        float h = t.heights[vertex_index(t, i, j)];
        t.min_height = std::min(t.min_height, h);
        t.max_height = std::max(t.max_height, h);
      }
    MarkShadingChanged(t, step.i0, step.j0, step.i1, step.j1);
    // Vertex indices become world coordinates by multiplying by the grid spacing before the
    // renderer is told which area changed.
    terrain_renderer_hooks().mark_ground(t, static_cast<float>(step.i0) * t.spacing, static_cast<float>(step.j0) * t.spacing,
                                         static_cast<float>(step.i1) * t.spacing, static_cast<float>(step.j1) * t.spacing);
    mark_stale(step.i0, step.j0, step.i1, step.j1);
    editor().ground_changed = true;
    // Scenery is moved onto the restored ground.
    scenery_follows_ground();
  }
  if (step.tx1 >= step.tx0) {
    const std::vector<uint8_t>& tiles = after ? step.tiles_after : step.tiles_before;
    int side = terrain_tiles(t);
    size_t k = 0;
    for (int z = step.tz0; z <= step.tz1; ++z)
      for (int x = step.tx0; x <= step.tx1; ++x, ++k) t.tile_map[static_cast<size_t>(x + side * z)] = tiles[k];
    // Tile rectangles are inclusive, so the world box ends tx1 + 1 and tz1 + 1 tiles in.
    terrain_renderer_hooks().mark_ground(t, static_cast<float>(step.tx0) * t.tile_size, static_cast<float>(step.tz0) * t.tile_size,
                                         static_cast<float>(step.tx1 + 1) * t.tile_size,
                                         static_cast<float>(step.tz1 + 1) * t.tile_size);
    editor().renderer_stale = true;
    editor().ground_changed = true;
  }
  if (step.timing_changed) {
    restore_timing(after ? step.timing_after : step.timing_before);
    editor().timing_changed = true;
  }
  if (step.scenery_changed) {
    restore_scenery(after ? step.scenery_after : step.scenery_before);
    editor().scenery_changed = true;
  }
  if (step.decals_changed) {
    restore_decals(after ? step.decals_after : step.decals_before);
    editor().decals_changed = true;
  }
}

// Takes the newest step of `from` back (or forward again) and keeps it on
// `to`, for the other direction.
template <typename Steps>
bool replay_step(Steps& from, Steps& to, bool forward) {
  // Closing an open stroke first may record it as the newest undo step and clear the redo list
  // before anything is replayed.
  if (editor().stroking) end_stroke();
  if (from.empty()) return false;
  apply_step(from.back(), forward);
  // The step moves whole onto the other list, so replaying it in the other direction writes its
  // other side.
  to.push_back(std::move(from.back()));
  from.pop_back();
  return true;
}

}  // namespace

bool TimingCopy::operator==(const TimingCopy& o) const {
  auto same_start = [](const StartPosition& a, const StartPosition& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.heading == b.heading;
  };
  auto same_gate = [](const TimingGate& a, const TimingGate& b) {
    return std::equal(a.centre, a.centre + 3, b.centre) && std::equal(a.direction, a.direction + 3, b.direction) &&
           a.radius == b.radius;
  };
  // The four-iterator std::equal also requires equal lengths, so adding or removing a gate or
  // start counts as a change.
  return std::equal(start_positions.begin(), start_positions.end(), o.start_positions.begin(), o.start_positions.end(), same_start) &&
         std::equal(gates.begin(), gates.end(), o.gates.begin(), o.gates.end(), same_gate) && lap_sequence == o.lap_sequence &&
         first_lap_count == o.first_lap_count && normal_lap_count == o.normal_lap_count;
}

void begin_stroke() {
  const Terrain& t = track().terrain;
  // A stroke that is still open is ended first, so its changes become a step of their own.
  if (editor().stroking) end_stroke();
  editor().base_heights = t.heights;
  editor().base_shading = t.shading;
  editor().base_tiles = t.tile_map;
  editor().base_timing = copy_timing();
  editor().base_scenery = copy_scenery();
  editor().base_decals = t.decals;
  // Smudge and copy restart from the first dab of the new stroke.
  editor().smudge_started = false;
  editor().copy_started = false;
  editor().stroking = true;
}

void end_stroke() {
  if (!editor().stroking) return;
  editor().stroking = false;
  Terrain& t = track().terrain;
  // If the grid or tile map changed size during the stroke, no step is recorded.
  if (t.heights.size() != editor().base_heights.size() || t.tile_map.size() != editor().base_tiles.size()) return;
  EditStep step;
  const int p = t.grid_size;
  step.i0 = step.j0 = p;
  for (int j = 0; j < p; ++j)
    for (int i = 0; i < p; ++i) {
      size_t v = vertex_index(t, i, j);
      // A vertex counts as changed when its height or any of its three shading bytes differs from
      // the copy.
      if (t.heights[v] == editor().base_heights[v] && std::equal(&t.shading[v * 3], &t.shading[v * 3] + 3, &editor().base_shading[v * 3]))
        continue;
      step.i0 = std::min(step.i0, i), step.i1 = std::max(step.i1, i);
      step.j0 = std::min(step.j0, j), step.j1 = std::max(step.j1, j);
    }
  if (step.i1 < step.i0) step.i0 = 0, step.j0 = 0, step.i1 = -1, step.j1 = -1;
  // Every vertex inside the rectangle is stored, unchanged ones included. Changes at (2,3) and
  // (5,1) store a 4 by 3 block of 12 vertices.
  for (int j = step.j0; j <= step.j1; ++j)
    for (int i = step.i0; i <= step.i1; ++i) {
      size_t v = vertex_index(t, i, j);
      step.heights_before.push_back(editor().base_heights[v]);
      step.heights_after.push_back(t.heights[v]);
      step.shading_before.insert(step.shading_before.end(), &editor().base_shading[v * 3], &editor().base_shading[v * 3] + 3);
      step.shading_after.insert(step.shading_after.end(), &t.shading[v * 3], &t.shading[v * 3] + 3);
    }
  if (step.i1 >= step.i0) {
    // Start positions on changed ground stay on it.
    for (StartPosition& s : track().timing.start_positions) {
      // Start positions whose nearest vertex lies within one vertex of the changed rectangle are
      // set back onto the ground.
      int i = static_cast<int>(std::lround(s.x / t.spacing)), j = static_cast<int>(std::lround(s.z / t.spacing));
      if (i >= step.i0 - 1 && i <= step.i1 + 1 && j >= step.j0 - 1 && j <= step.j1 + 1) s.y = ground_at(s.x, s.z);
    }
    scenery_follows_ground();
    place_start_models();
  }
  const int side = terrain_tiles(t);
  step.tx0 = step.tz0 = side;
  for (int z = 0; z < side; ++z)
    for (int x = 0; x < side; ++x) {
      size_t k = static_cast<size_t>(x + side * z);
      if (t.tile_map[k] == editor().base_tiles[k]) continue;
      step.tx0 = std::min(step.tx0, x), step.tx1 = std::max(step.tx1, x);
      step.tz0 = std::min(step.tz0, z), step.tz1 = std::max(step.tz1, z);
    }
  if (step.tx1 < step.tx0) step.tx0 = 0, step.tz0 = 0, step.tx1 = -1, step.tz1 = -1;
  for (int z = step.tz0; z <= step.tz1; ++z)
    for (int x = step.tx0; x <= step.tx1; ++x) {
      size_t k = static_cast<size_t>(x + side * z);
      step.tiles_before.push_back(editor().base_tiles[k]);
      step.tiles_after.push_back(t.tile_map[k]);
    }
  step.timing_before = editor().base_timing;
  step.timing_after = copy_timing();
  // Timing is compared whole. Both copies stay in the step either way, and timing_changed decides
  // whether replaying restores them.
  step.timing_changed = !(step.timing_before == step.timing_after);
  if (step.timing_changed) editor().timing_changed = true;
  step.scenery_after = copy_scenery();
  step.scenery_changed = !same_scenery(editor().base_scenery, step.scenery_after);
  if (step.scenery_changed) {
    step.scenery_before = std::move(editor().base_scenery);
    editor().scenery_changed = true;
  } else {
    // Unchanged scenery is not kept, so the step stays small.
    step.scenery_after.billboards.clear();
    step.scenery_after.statues.clear();
  }
  step.decals_changed = !same_decals(editor().base_decals, t.decals);
  if (step.decals_changed) {
    step.decals_before = std::move(editor().base_decals);
    step.decals_after = t.decals;
    editor().decals_changed = true;
  }
  // The decal copy is cleared whether or not it was moved into the step.
  editor().base_decals.clear();
  if (step.tx1 >= step.tx0) editor().ground_changed = true;
  // A stroke that changed nothing leaves the history untouched, redo list included.
  if (step.i1 < step.i0 && step.tx1 < step.tx0 && !step.timing_changed && !step.scenery_changed && !step.decals_changed)
    return;
  editor().undo_steps.push_back(std::move(step));
  // Only the newest EDITOR_UNDO_STEPS steps are kept; the oldest is dropped first.
  if (editor().undo_steps.size() > EDITOR_UNDO_STEPS) editor().undo_steps.erase(editor().undo_steps.begin());
  // A new change makes the redo steps unreachable, so they are discarded.
  editor().redo_steps.clear();
}

// Undo writes the before side of the step; redo writes the after side.
bool editor_undo() { return replay_step(editor().undo_steps, editor().redo_steps, false); }

bool editor_redo() { return replay_step(editor().redo_steps, editor().undo_steps, true); }
