/*
 * Places, moves, turns, copies and deletes the editor's placed items: timing gates and start
 * positions, the track's own billboards and statues, and decals. Most edits run inside
 * timing_edit, scenery_edit or decal_edit, and the copy functions do the same by hand: each opens
 * a stroke only when none is open, so an edit is one undo step alone or joins the caller's stroke.
 * Timing edits change track().timing in place and then go through restore_timing so lap counts and
 * starting-gate models follow. Decal edits change a copy of the table that restore_decals then
 * puts back. The pickers return the nearest item by squared distance within a reach.
 */
#include "editor/placements.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_save.h"
#include "editor/history.h"
#include "editor/track_changes.h"
#include "track/scenery.h"
#include "track/terrain.h"
#include "track/track.h"

namespace {

// Splits the lap sequence into its two laps.
void split_laps(const TrackTiming& timing, std::vector<int32_t>* first, std::vector<int32_t>* normal) {
  // The split point is clamped to the sequence length: with five entries and first_lap_count 7,
  // the first lap gets all five and the normal lap none.
  auto middle = timing.lap_sequence.begin() + std::min<std::ptrdiff_t>(timing.first_lap_count, static_cast<std::ptrdiff_t>(timing.lap_sequence.size()));
  first->assign(timing.lap_sequence.begin(), middle);
  normal->assign(middle, timing.lap_sequence.end());
}

// The counts are set from the two halves, so after any edit that splits and joins, first_lap_count
// and normal_lap_count match the sequence exactly.
void join_laps(TrackTiming& timing, const std::vector<int32_t>& first, const std::vector<int32_t>& normal) {
  timing.lap_sequence = first;
  timing.lap_sequence.insert(timing.lap_sequence.end(), normal.begin(), normal.end());
  timing.first_lap_count = static_cast<int>(first.size());
  timing.normal_lap_count = static_cast<int>(normal.size());
}

// Runs an edit of the timing as one step (or as part of the open stroke);
// an edit that leaves a good track unloadable is taken back with a message.
template <typename Change>
bool timing_edit(Change change) {
  // With no terrain loaded there is no track to edit, and nothing is recorded.
  if (track().terrain.heights.empty()) return false;
  bool own_stroke = !editor().stroking;
  if (own_stroke) begin_stroke();
  TimingCopy before = copy_timing();
  // The check runs before the change too, so only an edit that breaks a passing track is refused;
  // a track already failing can still be edited toward passing. An empty message means the track
  // passes.
  std::string wrong_before = check_track();
  bool done = change(track().timing);
  std::string wrong = done ? check_track() : std::string();
  if (done && !wrong.empty() && wrong_before.empty()) {
    editor_message("%s", wrong.c_str());
    done = false;
  }
  // On success the current timing is put back through restore_timing, which recounts the real lap
  // entries and places the starting-gate models; on failure the copy taken before the change is
  // put back.
  if (!done) restore_timing(before);
  else restore_timing(copy_timing());  // counts and starting-gate models
  // The stroke is closed only by whoever opened it; end_stroke records the step, or nothing if
  // nothing changed.
  if (own_stroke) end_stroke();
  return done;
}

// The index of the item whose place (`place` gives its x and z) is nearest
// to (x, z) within `reach`, or -1.
template <typename Item, typename Place>
int nearest_item(const std::vector<Item>& items, float x, float z, float reach, Place place) {
  int best = -1;
  // Starting at reach squared means an item exactly at the reach still counts. Because the test is
  // <=, ties go to the later index: two items both 3 away pick the second.
  float best_d2 = reach * reach;
  for (size_t k = 0; k < items.size(); ++k) {
    const auto [px, pz] = place(items[k]);
    const float dx = px - x, dz = pz - z, d2 = dx * dx + dz * dz;
    if (d2 <= best_d2) best = static_cast<int>(k), best_d2 = d2;
  }
  return best;
}


}  // namespace

int gate_near(float x, float z, float reach) {
  // Only the centre's x and z (indices 0 and 2) are compared; its height is ignored.
  return nearest_item(track().timing.gates, x, z, reach, [](const TimingGate& g) { return std::pair(g.centre[0], g.centre[2]); });
}

int start_near(float x, float z, float reach) {
  return nearest_item(track().timing.start_positions, x, z, reach, [](const StartPosition& s) { return std::pair(s.x, s.z); });
}

bool add_gate(float x, float z) {
  return timing_edit([&](TrackTiming& timing) {
    if (timing.gates.size() >= MAX_TIMING_GATES) {
      editor_message("A track holds at most %d gates", MAX_TIMING_GATES);
      return false;
    }
    // The huge reach finds any gate, so nearest is -1 only when the track had no gates; the new
    // gate is not pushed yet.
    int nearest = gate_near(x, z, 1e30f);
    TimingGate gate{};
    gate.centre[0] = x, gate.centre[1] = ground_at(x, z), gate.centre[2] = z;
    gate.direction[2] = 1.0f;
    gate.radius = 10.0f;
    // The new gate takes the direction and radius of its nearest neighbour; with none it faces +z
    // with radius 10.
    if (nearest >= 0) {
      const TimingGate& near = timing.gates[static_cast<size_t>(nearest)];
      std::copy_n(near.direction, 3, gate.direction);
      gate.radius = near.radius;
    }
    const int32_t added = static_cast<int32_t>(timing.gates.size());
    timing.gates.push_back(gate);
    std::vector<int32_t> laps[2];
    split_laps(timing, &laps[0], &laps[1]);
    for (std::vector<int32_t>& lap : laps) {
      // With no earlier gates each lap becomes just the new gate (index 0).
      if (nearest < 0) lap = {added};
      // The modulo strips the GATE_NO_SEGMENT flag before comparing. The new gate goes right after
      // each entry of the nearest gate, and ++k steps over it so it is not matched again. Nearest
      // 2, lap {0,1,2,3}, new gate 4 gives {0,1,2,4,3}. Laps already at MAX_LAP_ENTRIES are left
      // as they are.
      for (size_t k = 0; k < lap.size(); ++k)
        if (lap[k] % GATE_NO_SEGMENT == nearest && lap.size() < MAX_LAP_ENTRIES) lap.insert(lap.begin() + static_cast<std::ptrdiff_t>(++k), added);
    }
    join_laps(timing, laps[0], laps[1]);
    editor().selected_gate = added;
    return true;
  });
}

bool move_gate(int gate, float x, float z) {
  return timing_edit([&](TrackTiming& timing) {
    if (gate < 0 || gate >= static_cast<int>(timing.gates.size()) || !std::isfinite(x) || !std::isfinite(z)) return false;
    TimingGate& g = timing.gates[static_cast<size_t>(gate)];
    g.centre[0] = x, g.centre[1] = ground_at(x, z), g.centre[2] = z;
    return true;
  });
}

bool turn_gate(int gate, float radians) {
  return timing_edit([&](TrackTiming& timing) {
    if (gate < 0 || gate >= static_cast<int>(timing.gates.size()) || !std::isfinite(radians)) return false;
    TimingGate& g = timing.gates[static_cast<size_t>(gate)];
    // Rotates the direction about the vertical axis, leaving its y part alone. (0,0,1) turned by
    // π/2 gives (1,0,0).
    float c = std::cos(radians), s = std::sin(radians);
    float dx = g.direction[0], dz = g.direction[2];
    g.direction[0] = c * dx + s * dz;
    g.direction[2] = -s * dx + c * dz;
    return true;
  });
}

bool delete_gate(int gate) {
  return timing_edit([&](TrackTiming& timing) {
    if (gate < 0 || gate >= static_cast<int>(timing.gates.size())) return false;
    timing.gates.erase(timing.gates.begin() + gate);
    std::vector<int32_t> laps[2];
    split_laps(timing, &laps[0], &laps[1]);
    for (std::vector<int32_t>& lap : laps) {
      std::vector<int32_t> kept;
      for (int32_t entry : lap) {
        // The flag is kept and the index renumbered. Deleting gate 1 turns lap {0, 1,
        // 2+GATE_NO_SEGMENT} into {0, 1+GATE_NO_SEGMENT}: entries of the deleted gate go, and
        // later gates move down one.
        int32_t flag = entry >= GATE_NO_SEGMENT ? GATE_NO_SEGMENT : 0, index = entry % GATE_NO_SEGMENT;
        if (index == gate) continue;
        kept.push_back(flag + (index > gate ? index - 1 : index));
      }
      lap = kept;
    }
    join_laps(timing, laps[0], laps[1]);
    editor().selected_gate = -1;
    return true;
  });
}

bool add_start(float x, float z) {
  return timing_edit([&](TrackTiming& timing) {
    if (timing.start_positions.size() >= MAX_START_POSITIONS) {
      editor_message("A track holds at most %d start positions", MAX_START_POSITIONS);
      return false;
    }
    int nearest = start_near(x, z, 1e30f);
    // A new start position faces like its nearest neighbour, or heading 0 on an empty track.
    float heading = nearest >= 0 ? timing.start_positions[static_cast<size_t>(nearest)].heading : 0.0f;
    timing.start_positions.push_back(StartPosition{x, ground_at(x, z), z, heading});
    editor().selected_start = static_cast<int>(timing.start_positions.size()) - 1;
    return true;
  });
}

bool move_start(int start, float x, float z) {
  return timing_edit([&](TrackTiming& timing) {
    if (start < 0 || start >= static_cast<int>(timing.start_positions.size()) || !std::isfinite(x) || !std::isfinite(z)) return false;
    StartPosition& s = timing.start_positions[static_cast<size_t>(start)];
    s.x = x, s.y = ground_at(x, z), s.z = z;
    return true;
  });
}

bool turn_start(int start, float radians) {
  return timing_edit([&](TrackTiming& timing) {
    if (start < 0 || start >= static_cast<int>(timing.start_positions.size()) || !std::isfinite(radians)) return false;
    float& heading = timing.start_positions[static_cast<size_t>(start)].heading;
    // remainder keeps the heading within [-π, π]: 3.0 plus 0.5 gives 3.5, which becomes about
    // -2.78.
    heading = std::remainder(heading + radians, 2.0f * static_cast<float>(M_PI));
    return true;
  });
}

bool delete_start(int start) {
  return timing_edit([&](TrackTiming& timing) {
    if (start < 0 || start >= static_cast<int>(timing.start_positions.size())) return false;
    timing.start_positions.erase(timing.start_positions.begin() + start);
    // The deleted position's starting-gate model is moved off the field when timing_edit puts the
    // timing back.
    editor().selected_start = -1;
    return true;
  });
}

SceneryPick scenery_near(float x, float z, float reach) {
  SceneryPick best;
  float best_d2 = reach * reach;
  const TrackScenery& sc = track().scenery;
  // Only the track's own records are searched, from first_track_billboard on, and records with
  // texture 0 are skipped. Statues are scanned after billboards, so at equal distance a statue
  // wins. With nothing in reach the pick stays {false, -1}.
  for (size_t k = static_cast<size_t>(std::max(sc.first_track_billboard, 0)); k < sc.billboards.size(); ++k) {
    float dx = sc.billboards[k].x - x, dz = sc.billboards[k].z - z;
    if (sc.billboards[k].texture && dx * dx + dz * dz <= best_d2) best = {false, static_cast<int>(k)}, best_d2 = dx * dx + dz * dz;
  }
  for (size_t k = static_cast<size_t>(std::max(sc.first_track_statue, 0)); k < sc.statues.size(); ++k) {
    float dx = sc.statues[k].x - x, dz = sc.statues[k].z - z;
    if (sc.statues[k].texture && dx * dx + dz * dz <= best_d2) best = {true, static_cast<int>(k)}, best_d2 = dx * dx + dz * dz;
  }
  return best;
}

namespace {

// Runs a change of one billboard or statue as one step (or part of the
// open stroke); false when the pick names none of the track's own.
template <typename Change>
bool scenery_edit(SceneryPick pick, Change change) {
  TrackScenery& sc = track().scenery;
  // A pick is valid only inside the track's own part of its table: from first_track_statue or
  // first_track_billboard up to the table's end.
  const bool valid = pick.statue ? pick.index >= sc.first_track_statue && pick.index < static_cast<int>(sc.statues.size())
                                 : pick.index >= sc.first_track_billboard && pick.index < static_cast<int>(sc.billboards.size());
  if (!valid || track().terrain.heights.empty()) return false;
  bool own_stroke = !editor().stroking;
  if (own_stroke) begin_stroke();
  const Terrain& t = track().terrain;
  if (pick.statue) {
    Statue& s = sc.statues[static_cast<size_t>(pick.index)];
    // The change gets x and z by reference, the heading as a pointer (null for billboards, which
    // have none) and the texture as a pointer.
    change(s.x, s.z, &s.heading, &s.texture);
    // After the change the record stands lift above the ground at its place. A statue's ground
    // frame is rebuilt and the scenery buckets listed again.
    s.y = TerrainHeightAt(t, s.x, s.z) + s.lift;
    GroundFrame(s.x, s.z, s.heading, s.frame);
    rebuild_scenery_buckets();
  } else {
    Billboard& b = sc.billboards[static_cast<size_t>(pick.index)];
    change(b.x, b.z, nullptr, &b.texture);
    b.y = TerrainHeightAt(t, b.x, b.z) + b.lift;
  }
  if (own_stroke) end_stroke();
  return true;
}

}  // namespace

bool move_scenery(SceneryPick pick, float x, float z) {
  const float extent = track().terrain.extent;
  // The place must be finite and on the field, with both edges included.
  if (!std::isfinite(x) || !std::isfinite(z) || x < 0 || z < 0 || x > extent || z > extent) return false;
  return scenery_edit(pick, [&](float& px, float& pz, float*, int*) { px = x, pz = z; });
}

bool turn_scenery(SceneryPick pick, float radians) {
  // Only statues have a heading, so turning a billboard is refused.
  if (!pick.statue || !std::isfinite(radians)) return false;
  return scenery_edit(pick, [&](float&, float&, float* heading, int*) {
    *heading = std::remainder(*heading + radians, 2.0f * static_cast<float>(M_PI));
  });
}

int copy_billboard(SceneryPick pick, float x, float z) {
  TrackScenery& sc = track().scenery;
  const float extent = track().terrain.extent;
  if (pick.statue || pick.index < sc.first_track_billboard || pick.index >= static_cast<int>(sc.billboards.size()) ||
      !std::isfinite(x) || !std::isfinite(z) || x < 0 || z < 0 || x > extent || z > extent)
    return -1;
  bool own_stroke = !editor().stroking;
  if (own_stroke) begin_stroke();
  // The source is copied by value before CreateBillboard. A reference held across that call could
  // be left dangling if the table grows, so the new record is looked up by its index.
  const Billboard source = sc.billboards[static_cast<size_t>(pick.index)];
  int made = CreateBillboard(x, source.lift, z, source.height, source.aspect, nullptr);
  Billboard& b = sc.billboards[static_cast<size_t>(made)];
  b.texture = source.texture;
  b.r = source.r, b.g = source.g, b.b = source.b, b.a = source.a;
  if (own_stroke) end_stroke();
  return made;
}

int copy_statue(SceneryPick pick, float x, float z) {
  TrackScenery& sc = track().scenery;
  const float extent = track().terrain.extent;
  if (!pick.statue || pick.index < sc.first_track_statue || pick.index >= static_cast<int>(sc.statues.size()) ||
      !sc.statues[static_cast<size_t>(pick.index)].texture || !std::isfinite(x) || !std::isfinite(z) || x < 0 || z < 0 ||
      x > extent || z > extent)
    return -1;
  bool own_stroke = !editor().stroking;
  if (own_stroke) begin_stroke();
  // The new statue shares the model, pictures and shape of the one copied.
  Statue made = sc.statues[static_cast<size_t>(pick.index)];
  made.x = x, made.z = z;
  // The copy stands lift above the ground at its new place, with its ground frame rebuilt there.
  made.y = TerrainHeightAt(track().terrain, x, z) + made.lift;
  GroundFrame(x, z, made.heading, made.frame);
  sc.statues.push_back(std::move(made));
  rebuild_scenery_buckets();
  if (own_stroke) end_stroke();
  return static_cast<int>(sc.statues.size()) - 1;
}

int decal_near(float x, float z, float reach) {
  return nearest_item(track().terrain.decals, x, z, reach, [](const Decal& d) { return std::pair(d.x, d.z); });
}

namespace {

// Runs a change of the decal table as one step (or part of the open
// stroke); the change says whether it did anything.
template <typename Change>
bool decal_edit(Change change) {
  Terrain& t = track().terrain;
  if (t.heights.empty()) return false;
  bool own_stroke = !editor().stroking;
  if (own_stroke) begin_stroke();
  // The change works on a copy, so a refused change leaves the table untouched. restore_decals
  // then compares old and new entry by entry to redraw only the ground that changed.
  std::vector<Decal> decals = t.decals;
  bool done = change(decals);
  if (done) restore_decals(decals);
  if (own_stroke) end_stroke();
  return done;
}

bool on_field(float x, float z) {
  const float extent = track().terrain.extent;
  return std::isfinite(x) && std::isfinite(z) && x >= 0 && z >= 0 && x <= extent && z <= extent;
}

}  // namespace

int copy_decal(int like, float x, float z) {
  int made = -1;
  // The result of decal_edit is not needed; made stays -1 unless the copy was added.
  decal_edit([&](std::vector<Decal>& decals) {
    if (like < 0 || like >= static_cast<int>(decals.size()) || !on_field(x, z)) return false;
    Decal d = decals[static_cast<size_t>(like)];
    d.x = x, d.z = z;
    decals.push_back(d);
    made = static_cast<int>(decals.size()) - 1;
    return true;
  });
  // The new decal becomes the selected one.
  if (made >= 0) editor().selected_decal = made;
  return made;
}

bool move_decal(int decal, float x, float z) {
  return decal_edit([&](std::vector<Decal>& decals) {
    if (decal < 0 || decal >= static_cast<int>(decals.size()) || !on_field(x, z)) return false;
    decals[static_cast<size_t>(decal)].x = x, decals[static_cast<size_t>(decal)].z = z;
    return true;
  });
}

bool turn_decal(int decal, float radians) {
  return decal_edit([&](std::vector<Decal>& decals) {
    if (decal < 0 || decal >= static_cast<int>(decals.size()) || !std::isfinite(radians)) return false;
    Decal& d = decals[static_cast<size_t>(decal)];
    // The cached sine and cosine follow the wrapped angle, which stays within [-π, π].
    d.angle = std::remainder(d.angle + radians, 2.0f * static_cast<float>(M_PI));
    d.sin_angle = std::sin(d.angle), d.cos_angle = std::cos(d.angle);
    return true;
  });
}

bool delete_decal(int decal) {
  bool done = decal_edit([&](std::vector<Decal>& decals) {
    if (decal < 0 || decal >= static_cast<int>(decals.size())) return false;
    // Every later decal moves down one index, so restore_decals sees each of them as changed and
    // redraws the ground under it.
    decals.erase(decals.begin() + decal);
    return true;
  });
  if (done) editor().selected_decal = -1;
  return done;
}

bool delete_scenery(SceneryPick pick) {
  // Without a texture a record has no name to be saved under; off the
  // field it is neither seen nor touched.
  const float away = -10.0f * track().terrain.extent - 1000.0f;
  // The record stays in its table, so the indices of the other records do not change. With its
  // texture 0, scenery_near skips it; the place far off the field, at -10 × extent - 1000, keeps
  // it from being seen.
  bool done = scenery_edit(pick, [&](float& px, float& pz, float*, int* texture) {
    px = pz = away;
    *texture = 0;
  });
  // The selection is reset to the empty pick: not a statue, index -1.
  if (done) editor().selected_scenery = SceneryPick{};
  return done;
}
