#include "editor/track_changes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "editor/editor.h"
#include "track/scenery.h"
#include "track/terrain.h"
#include "track/track.h"

namespace {

bool same_decal(const Decal& a, const Decal& b) {
  return a.texture == b.texture && a.x == b.x && a.z == b.z && a.angle == b.angle && a.size == b.size &&
         a.aspect == b.aspect && a.texture_name == b.texture_name;
}

// The ground pictures under a decal must be drawn again.
void mark_decal_ground(Terrain& t, const Decal& d) {
  const float reach = 0.5f * d.size * (1.0f + std::fabs(d.aspect));
  terrain_renderer_hooks().mark_ground(t, d.x - reach, d.z - reach, d.x + reach, d.z + reach);
}

}  // namespace

bool same_decals(const std::vector<Decal>& a, const std::vector<Decal>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_decal);
}

TimingCopy copy_timing() {
  const TrackTiming& timing = track().timing;
  TimingCopy c;
  c.start_positions = timing.start_positions;
  c.gates = timing.gates;
  c.lap_sequence = timing.lap_sequence;
  c.first_lap_count = timing.first_lap_count;
  c.normal_lap_count = timing.normal_lap_count;
  return c;
}

SceneryCopy copy_scenery() {
  const TrackScenery& sc = track().scenery;
  SceneryCopy c;
  size_t b = static_cast<size_t>(std::clamp(sc.first_track_billboard, 0, static_cast<int>(sc.billboards.size())));
  size_t s = static_cast<size_t>(std::clamp(sc.first_track_statue, 0, static_cast<int>(sc.statues.size())));
  c.billboards.assign(sc.billboards.begin() + static_cast<std::ptrdiff_t>(b), sc.billboards.end());
  c.statues.assign(sc.statues.begin() + static_cast<std::ptrdiff_t>(s), sc.statues.end());
  return c;
}

// Heights are left out: scenery follows the ground by itself, so a ground
// edit is not a scenery edit (and does not rewrite the scenery files).
bool same_scenery(const SceneryCopy& a, const SceneryCopy& b) {
  auto same_billboard = [](const Billboard& p, const Billboard& q) {
    return p.x == q.x && p.z == q.z && p.texture == q.texture;
  };
  auto same_statue = [](const Statue& p, const Statue& q) {
    return p.x == q.x && p.z == q.z && p.heading == q.heading && p.texture == q.texture;
  };
  return std::equal(a.billboards.begin(), a.billboards.end(), b.billboards.begin(), b.billboards.end(), same_billboard) &&
         std::equal(a.statues.begin(), a.statues.end(), b.statues.begin(), b.statues.end(), same_statue);
}

void restore_scenery(const SceneryCopy& c) {
  TrackScenery& sc = track().scenery;
  size_t b = static_cast<size_t>(std::clamp(sc.first_track_billboard, 0, static_cast<int>(sc.billboards.size())));
  size_t s = static_cast<size_t>(std::clamp(sc.first_track_statue, 0, static_cast<int>(sc.statues.size())));
  std::copy_n(c.billboards.begin(), std::min(c.billboards.size(), sc.billboards.size() - b), sc.billboards.begin() + static_cast<std::ptrdiff_t>(b));
  std::copy_n(c.statues.begin(), std::min(c.statues.size(), sc.statues.size() - s), sc.statues.begin() + static_cast<std::ptrdiff_t>(s));
  // Records placed after the copy was taken stay in the tables (they are
  // never removed one by one) but leave the field and the saved files.
  const float away = -10.0f * track().terrain.extent - 1000.0f;
  for (size_t k = b + c.billboards.size(); k < sc.billboards.size(); ++k) {
    Billboard& gone = sc.billboards[k];
    gone.x = gone.z = away;
    gone.texture = 0;
  }
  for (size_t k = s + c.statues.size(); k < sc.statues.size(); ++k) {
    Statue& gone = sc.statues[k];
    gone.x = gone.z = away;
    gone.texture = 0;
  }
  rebuild_scenery_buckets();
}

// Places every start position's starting-gate model in front of it; the
// models of deleted positions are moved off the field (they are part of the
// loaded scenery until the track is loaded again).
void place_start_models() {
  TrackTiming& timing = track().timing;
  std::vector<Statue>& statues = track().scenery.statues;
  const Terrain& t = track().terrain;
  for (size_t k = 0; k < timing.start_gate_statues.size(); ++k) {
    int index = timing.start_gate_statues[k];
    if (index < 0 || index >= static_cast<int>(statues.size())) continue;
    Statue& s = statues[static_cast<size_t>(index)];
    if (k < timing.start_positions.size()) {
      const StartPosition& p = timing.start_positions[k];
      s.x = p.x - 3.0f * std::sin(p.heading);
      s.z = p.z - 3.0f * std::cos(p.heading);
      s.heading = p.heading;
    } else {
      s.x = -10.0f * t.extent - 1000.0f;
      s.z = s.x;
    }
    s.y = TerrainHeightAt(t, s.x, s.z) + s.lift;
    GroundFrame(s.x, s.z, s.heading, s.frame);
  }
  rebuild_scenery_buckets();
}

void restore_timing(const TimingCopy& c) {
  TrackTiming& timing = track().timing;
  timing.start_positions = c.start_positions;
  timing.gates = c.gates;
  timing.lap_sequence = c.lap_sequence;
  timing.first_lap_count = c.first_lap_count;
  timing.normal_lap_count = c.normal_lap_count;
  timing.first_lap_real_count = timing.normal_lap_real_count = 0;
  for (int k = 0; k < static_cast<int>(c.lap_sequence.size()); ++k)
    if (c.lap_sequence[static_cast<size_t>(k)] < GATE_NO_SEGMENT)
      ++(k < c.first_lap_count ? timing.first_lap_real_count : timing.normal_lap_real_count);
  place_start_models();
}

// Billboards and statues stand on the ground: after it changed they follow it.
void scenery_follows_ground() {
  const Terrain& t = track().terrain;
  TrackScenery& scenery = track().scenery;
  for (size_t k = static_cast<size_t>(std::max(scenery.first_track_billboard, 0)); k < scenery.billboards.size(); ++k) {
    Billboard& b = scenery.billboards[k];
    b.y = TerrainHeightAt(t, b.x, b.z) + b.lift;
  }
  for (Statue& s : scenery.statues) {
    s.y = TerrainHeightAt(t, s.x, s.z) + s.lift;
    GroundFrame(s.x, s.z, s.heading, s.frame);
  }
}

// The renderer must work the ground's detail out again over these vertices.
void mark_stale(int i0, int j0, int i1, int j1) {
  editor().renderer_stale = true;
  if (i1 < i0 || j1 < j0) return;
  if (editor().stale_i1 < editor().stale_i0) {
    editor().stale_i0 = i0, editor().stale_j0 = j0, editor().stale_i1 = i1, editor().stale_j1 = j1;
    return;
  }
  editor().stale_i0 = std::min(editor().stale_i0, i0), editor().stale_j0 = std::min(editor().stale_j0, j0);
  editor().stale_i1 = std::max(editor().stale_i1, i1), editor().stale_j1 = std::max(editor().stale_j1, j1);
}

// The heights of the vertex rectangle changed: the ground as loaded (the
// floor of ruts) follows, the range widens, the light is worked out again
// and the renderer told.
void ground_changed_in(int i0, int j0, int i1, int j1) {
  Terrain& t = track().terrain;
  if (t.loaded_heights.size() != t.heights.size()) t.loaded_heights = t.heights;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      size_t k = vertex_index(t, i, j);
      t.loaded_heights[k] = t.heights[k];
      t.min_height = std::min(t.min_height, t.heights[k]);
      t.max_height = std::max(t.max_height, t.heights[k]);
    }
  ReshadeRegion(t, i0 - 1, j0 - 1, i1 + 1, j1 + 1);
  terrain_renderer_hooks().mark_ground(t, static_cast<float>(i0 - 1) * t.spacing, static_cast<float>(j0 - 1) * t.spacing,
                                       static_cast<float>(i1 + 1) * t.spacing, static_cast<float>(j1 + 1) * t.spacing);
  mark_stale(i0, j0, i1, j1);
  editor().ground_changed = true;
}

// Puts the decal table back as `decals` holds it: the buckets listed
// again and the ground under every decal that moved, came or went redrawn.
void restore_decals(const std::vector<Decal>& decals) {
  Terrain& t = track().terrain;
  for (size_t k = 0; k < std::max(t.decals.size(), decals.size()); ++k) {
    const bool old_here = k < t.decals.size(), new_here = k < decals.size();
    if (old_here && new_here && same_decal(t.decals[k], decals[k])) continue;
    if (old_here) mark_decal_ground(t, t.decals[k]);
    if (new_here) mark_decal_ground(t, decals[k]);
  }
  t.decals = decals;
  for (std::vector<int>& bucket : t.decal_buckets) bucket.clear();
  for (size_t k = 0; k < t.decals.size(); ++k) insert_decal_bucket(t, static_cast<int>(k));
  if (!t.decals.empty()) t.has_decals = true;
  if (editor().selected_decal >= static_cast<int>(t.decals.size())) editor().selected_decal = -1;
  editor().renderer_stale = true;
}

float ground_at(float x, float z) { return TerrainHeightAt(track().terrain, x, z); }
