#include "editor/editor.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "core/messages.h"
#include "data/data_dirs.h"
#include "data/image_write.h"
#include "track/scenery.h"
#include "track/terrain.h"
#include "track/track.h"
#include "track/track_load.h"

namespace {

EditorState state;

size_t vertex_index(const Terrain& t, int i, int j) {
  return static_cast<size_t>(i) + static_cast<size_t>(t.grid_size) * static_cast<size_t>(j);
}

// 1 at the centre, falling smoothly to 0 at the edge (s = distance / radius).
float falloff(float s) {
  if (s >= 1.0f) return 0.0f;
  if (s <= 0.0f) return 1.0f;
  return 1.0f - 3.0f * s * s + 2.0f * s * s * s;
}

// The vertex rectangle within `reach` of (x, z), clamped to the grid;
// false when it is empty.
bool vertex_box(const Terrain& t, float x, float z, float reach, int* i0, int* j0, int* i1, int* j1) {
  if (t.heights.empty() || !std::isfinite(x) || !std::isfinite(z) || !std::isfinite(reach)) return false;
  float limit = static_cast<float>(t.grid_size);
  auto lo = [&](float c) { return static_cast<int>(std::clamp(std::floor((c - reach) / t.spacing), -1.0f, limit)); };
  auto hi = [&](float c) { return static_cast<int>(std::clamp(std::ceil((c + reach) / t.spacing), -1.0f, limit)); };
  *i0 = std::max(lo(x), 0);
  *j0 = std::max(lo(z), 0);
  *i1 = std::min(hi(x), t.grid_size - 1);
  *j1 = std::min(hi(z), t.grid_size - 1);
  return *i0 <= *i1 && *j0 <= *j1;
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
  state.renderer_stale = true;
  if (i1 < i0 || j1 < j0) return;
  if (state.stale_i1 < state.stale_i0) {
    state.stale_i0 = i0, state.stale_j0 = j0, state.stale_i1 = i1, state.stale_j1 = j1;
    return;
  }
  state.stale_i0 = std::min(state.stale_i0, i0), state.stale_j0 = std::min(state.stale_j0, j0);
  state.stale_i1 = std::max(state.stale_i1, i1), state.stale_j1 = std::max(state.stale_j1, j1);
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
  state.ground_changed = true;
}

bool same_decal(const Decal& a, const Decal& b) {
  return a.texture == b.texture && a.x == b.x && a.z == b.z && a.angle == b.angle && a.size == b.size &&
         a.aspect == b.aspect && a.texture_name == b.texture_name;
}

bool same_decals(const std::vector<Decal>& a, const std::vector<Decal>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_decal);
}

// The ground pictures under a decal must be drawn again.
void mark_decal_ground(Terrain& t, const Decal& d) {
  const float reach = 0.5f * d.size * (1.0f + std::fabs(d.aspect));
  terrain_renderer_hooks().mark_ground(t, d.x - reach, d.z - reach, d.x + reach, d.z + reach);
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
  if (state.selected_decal >= static_cast<int>(t.decals.size())) state.selected_decal = -1;
  state.renderer_stale = true;
}

// Writes one side of a step back into the track.
void apply_step(const EditStep& step, bool after) {
  Terrain& t = track().terrain;
  if (step.i1 >= step.i0) {
    const std::vector<float>& heights = after ? step.heights_after : step.heights_before;
    const std::vector<uint8_t>& shading = after ? step.shading_after : step.shading_before;
    size_t k = 0;
    for (int j = step.j0; j <= step.j1; ++j)
      for (int i = step.i0; i <= step.i1; ++i, ++k) {
        size_t v = vertex_index(t, i, j);
        t.heights[v] = heights[k];
        std::copy_n(&shading[k * 3], 3, &t.shading[v * 3]);
      }
    // The stored shading is part of the step, so it is put back as it was
    // rather than worked out again.
    if (t.loaded_heights.size() == t.heights.size())
      for (int j = step.j0; j <= step.j1; ++j)
        for (int i = step.i0; i <= step.i1; ++i) t.loaded_heights[vertex_index(t, i, j)] = t.heights[vertex_index(t, i, j)];
    for (int j = step.j0; j <= step.j1; ++j)
      for (int i = step.i0; i <= step.i1; ++i) {
        float h = t.heights[vertex_index(t, i, j)];
        t.min_height = std::min(t.min_height, h);
        t.max_height = std::max(t.max_height, h);
      }
    MarkShadingChanged(t, step.i0, step.j0, step.i1, step.j1);
    terrain_renderer_hooks().mark_ground(t, static_cast<float>(step.i0) * t.spacing, static_cast<float>(step.j0) * t.spacing,
                                         static_cast<float>(step.i1) * t.spacing, static_cast<float>(step.j1) * t.spacing);
    mark_stale(step.i0, step.j0, step.i1, step.j1);
    state.ground_changed = true;
    scenery_follows_ground();
  }
  if (step.tx1 >= step.tx0) {
    const std::vector<uint8_t>& tiles = after ? step.tiles_after : step.tiles_before;
    int side = terrain_tiles(t);
    size_t k = 0;
    for (int z = step.tz0; z <= step.tz1; ++z)
      for (int x = step.tx0; x <= step.tx1; ++x, ++k) t.tile_map[static_cast<size_t>(x + side * z)] = tiles[k];
    terrain_renderer_hooks().mark_ground(t, static_cast<float>(step.tx0) * t.tile_size, static_cast<float>(step.tz0) * t.tile_size,
                                         static_cast<float>(step.tx1 + 1) * t.tile_size,
                                         static_cast<float>(step.tz1 + 1) * t.tile_size);
    state.renderer_stale = true;
    state.ground_changed = true;
  }
  if (step.timing_changed) {
    restore_timing(after ? step.timing_after : step.timing_before);
    state.timing_changed = true;
  }
  if (step.scenery_changed) {
    restore_scenery(after ? step.scenery_after : step.scenery_before);
    state.scenery_changed = true;
  }
  if (step.decals_changed) {
    restore_decals(after ? step.decals_after : step.decals_before);
    state.decals_changed = true;
  }
}

// Splits the lap sequence into its two laps.
void split_laps(const TrackTiming& timing, std::vector<int32_t>* first, std::vector<int32_t>* normal) {
  auto middle = timing.lap_sequence.begin() + std::min<std::ptrdiff_t>(timing.first_lap_count, static_cast<std::ptrdiff_t>(timing.lap_sequence.size()));
  first->assign(timing.lap_sequence.begin(), middle);
  normal->assign(middle, timing.lap_sequence.end());
}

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
  if (track().terrain.heights.empty()) return false;
  bool own_stroke = !state.stroking;
  if (own_stroke) begin_stroke();
  TimingCopy before = copy_timing();
  std::string wrong_before = check_track();
  bool done = change(track().timing);
  std::string wrong = done ? check_track() : std::string();
  if (done && !wrong.empty() && wrong_before.empty()) {
    editor_message("%s", wrong.c_str());
    done = false;
  }
  if (!done) restore_timing(before);
  else restore_timing(copy_timing());  // counts and starting-gate models
  if (own_stroke) end_stroke();
  return done;
}

float ground_at(float x, float z) { return TerrainHeightAt(track().terrain, x, z); }

// The ground under the brush takes the heights from where the pointer was:
// it is dragged along the way the pointer moved since the last dab.
void smudge(float x, float z, float radius, int i0, int j0, int i1, int j1) {
  Terrain& t = track().terrain;
  if (!state.smudge_started) {
    state.smudge_started = true;
    state.smudge_x = x, state.smudge_z = z;
    return;
  }
  const float dx = x - state.smudge_x, dz = z - state.smudge_z;
  state.smudge_x = x, state.smudge_z = z;
  if (dx == 0.0f && dz == 0.0f) return;
  const int w = i1 - i0 + 1;
  std::vector<float> moved(static_cast<size_t>(w * (j1 - j0 + 1)));
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      float px = static_cast<float>(i) * t.spacing, pz = static_cast<float>(j) * t.spacing;
      float weight = falloff(std::hypot(px - x, pz - z) / radius);
      float here = t.heights[vertex_index(t, i, j)];
      moved[static_cast<size_t>((i - i0) + w * (j - j0))] = here + (TerrainHeightAt(t, px - dx, pz - dz) - here) * weight;
    }
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) t.heights[vertex_index(t, i, j)] = moved[static_cast<size_t>((i - i0) + w * (j - j0))];
  ground_changed_in(i0, j0, i1, j1);
}

// Material runs from every vertex under the brush towards its lowest
// neighbour, up to half the difference times `rate`: slopes ease and hollows
// fill while the volume stays the same.
void flow(float x, float z, float radius, float rate, int i0, int j0, int i1, int j1) {
  Terrain& t = track().terrain;
  const int a0 = std::max(i0 - 1, 0), b0 = std::max(j0 - 1, 0);
  const int a1 = std::min(i1 + 1, t.grid_size - 1), b1 = std::min(j1 + 1, t.grid_size - 1);
  const int w = a1 - a0 + 1;
  std::vector<float> change(static_cast<size_t>(w * (b1 - b0 + 1)), 0.0f);
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      float weight = falloff(std::hypot(static_cast<float>(i) * t.spacing - x, static_cast<float>(j) * t.spacing - z) / radius);
      if (weight <= 0.0f) continue;
      float here = t.heights[vertex_index(t, i, j)];
      int low_i = i, low_j = j;
      float low = here;
      for (int b = std::max(j - 1, 0); b <= std::min(j + 1, t.grid_size - 1); ++b)
        for (int a = std::max(i - 1, 0); a <= std::min(i + 1, t.grid_size - 1); ++a)
          if (t.heights[vertex_index(t, a, b)] < low) low = t.heights[vertex_index(t, a, b)], low_i = a, low_j = b;
      if (low >= here) continue;
      float amount = (here - low) * 0.5f * rate * weight;
      change[static_cast<size_t>((i - a0) + w * (j - b0))] -= amount;
      change[static_cast<size_t>((low_i - a0) + w * (low_j - b0))] += amount;
    }
  for (int j = b0; j <= b1; ++j)
    for (int i = a0; i <= a1; ++i) t.heights[vertex_index(t, i, j)] += change[static_cast<size_t>((i - a0) + w * (j - b0))];
  ground_changed_in(a0, b0, a1, b1);
}

// The height at (x, z) as the open stroke found it (the heights now when
// no stroke is open), between the four vertices around it; NaN off the field.
float stroke_height_at(float x, float z) {
  const Terrain& t = track().terrain;
  const std::vector<float>& h =
      state.stroking && state.base_heights.size() == t.heights.size() ? state.base_heights : t.heights;
  const float u = x / t.spacing, v = z / t.spacing, last = static_cast<float>(t.grid_size - 1);
  if (!(u >= 0.0f && v >= 0.0f && u <= last && v <= last)) return std::nanf("");
  const int i = std::min(static_cast<int>(u), t.grid_size - 2), j = std::min(static_cast<int>(v), t.grid_size - 2);
  const float fu = u - static_cast<float>(i), fv = v - static_cast<float>(j);
  const float h00 = h[vertex_index(t, i, j)], h10 = h[vertex_index(t, i + 1, j)];
  const float h01 = h[vertex_index(t, i, j + 1)], h11 = h[vertex_index(t, i + 1, j + 1)];
  return (h00 * (1 - fu) + h10 * fu) * (1 - fv) + (h01 * (1 - fu) + h11 * fu) * fv;
}

// The mean height (as the stroke found it) of the ground around a circle,
// NaN when all of it lies off the field.
float ring_height(float x, float z, float radius) {
  constexpr int SAMPLES = 32;
  float sum = 0.0f;
  int count = 0;
  for (int k = 0; k < SAMPLES; ++k) {
    const float a = static_cast<float>(k) * 2.0f * static_cast<float>(M_PI) / SAMPLES;
    const float h = stroke_height_at(x + radius * std::cos(a), z + radius * std::sin(a));
    if (std::isfinite(h)) sum += h, ++count;
  }
  return count ? sum / static_cast<float>(count) : std::nanf("");
}

// The copy brush: each vertex under it moves towards the ground found at
// the stroke's offset from the source (as the stroke began, so ground
// copied onto itself does not feed back), lifted so that the ground around
// the brush's rim at the source meets the ground around it where the
// stroke began: a jump copied onto higher ground sits on it.
void copy_ground(float x, float z, float radius, float rate, int i0, int j0, int i1, int j1) {
  Terrain& t = track().terrain;
  if (!state.copy_source_set) {
    if (!state.copy_started) editor_message("Right click where the copy brush takes the ground from");
    state.copy_started = true;
    return;
  }
  if (!state.copy_started) {
    state.copy_started = true;
    state.copy_dx = state.copy_source_x - x, state.copy_dz = state.copy_source_z - z;
    state.copy_lift = ring_height(x, z, radius) - ring_height(state.copy_source_x, state.copy_source_z, radius);
    if (!std::isfinite(state.copy_lift)) state.copy_lift = 0.0f;
  }
  bool changed = false;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      const float px = static_cast<float>(i) * t.spacing, pz = static_cast<float>(j) * t.spacing;
      const float weight = falloff(std::hypot(px - x, pz - z) / radius);
      const float source = stroke_height_at(px + state.copy_dx, pz + state.copy_dz);
      if (weight <= 0.0f || !std::isfinite(source)) continue;
      float& height = t.heights[vertex_index(t, i, j)];
      height += (source + state.copy_lift - height) * std::min(1.0f, rate * weight);
      changed = true;
    }
  if (changed) ground_changed_in(i0, j0, i1, j1);
}

}  // namespace

bool set_copy_source(float x, float z) {
  const float extent = track().terrain.extent;
  if (track().terrain.heights.empty() || !std::isfinite(x) || !std::isfinite(z) || x < 0 || z < 0 || x > extent || z > extent)
    return false;
  state.copy_source_set = true;
  state.copy_source_x = x, state.copy_source_z = z;
  editor_message("The copy brush takes the ground from here");
  return true;
}

bool TimingCopy::operator==(const TimingCopy& o) const {
  auto same_start = [](const StartPosition& a, const StartPosition& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.heading == b.heading;
  };
  auto same_gate = [](const TimingGate& a, const TimingGate& b) {
    return std::equal(a.centre, a.centre + 3, b.centre) && std::equal(a.direction, a.direction + 3, b.direction) &&
           a.radius == b.radius;
  };
  return std::equal(start_positions.begin(), start_positions.end(), o.start_positions.begin(), o.start_positions.end(), same_start) &&
         std::equal(gates.begin(), gates.end(), o.gates.begin(), o.gates.end(), same_gate) && lap_sequence == o.lap_sequence &&
         first_lap_count == o.first_lap_count && normal_lap_count == o.normal_lap_count;
}

const char* editor_tool_name(int tool) {
  static const char* const names[EDITOR_TOOL_COUNT] = {"Raise", "Lower",  "Smooth", "Flatten", "Ramp", "Paint",
                                                       "Gates", "Start positions", "Smudge", "Flow", "Scenery",
                                                       "Copy", "Decals"};
  return tool >= 0 && tool < EDITOR_TOOL_COUNT ? names[tool] : "";
}

EditorState& editor() { return state; }

void editor_reset() {
  Brush brush = state.brush;
  int tool = state.tool;
  state = EditorState{};
  state.brush = brush;
  state.tool = tool;
}

void editor_message(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  state.last_message = text;
  post_message("%s", text);
}

void begin_stroke() {
  const Terrain& t = track().terrain;
  if (state.stroking) end_stroke();
  state.base_heights = t.heights;
  state.base_shading = t.shading;
  state.base_tiles = t.tile_map;
  state.base_timing = copy_timing();
  state.base_scenery = copy_scenery();
  state.base_decals = t.decals;
  state.smudge_started = false;
  state.copy_started = false;
  state.stroking = true;
}

void end_stroke() {
  if (!state.stroking) return;
  state.stroking = false;
  Terrain& t = track().terrain;
  if (t.heights.size() != state.base_heights.size() || t.tile_map.size() != state.base_tiles.size()) return;
  EditStep step;
  const int p = t.grid_size;
  step.i0 = step.j0 = p;
  for (int j = 0; j < p; ++j)
    for (int i = 0; i < p; ++i) {
      size_t v = vertex_index(t, i, j);
      if (t.heights[v] == state.base_heights[v] && std::equal(&t.shading[v * 3], &t.shading[v * 3] + 3, &state.base_shading[v * 3]))
        continue;
      step.i0 = std::min(step.i0, i), step.i1 = std::max(step.i1, i);
      step.j0 = std::min(step.j0, j), step.j1 = std::max(step.j1, j);
    }
  if (step.i1 < step.i0) step.i0 = 0, step.j0 = 0, step.i1 = -1, step.j1 = -1;
  for (int j = step.j0; j <= step.j1; ++j)
    for (int i = step.i0; i <= step.i1; ++i) {
      size_t v = vertex_index(t, i, j);
      step.heights_before.push_back(state.base_heights[v]);
      step.heights_after.push_back(t.heights[v]);
      step.shading_before.insert(step.shading_before.end(), &state.base_shading[v * 3], &state.base_shading[v * 3] + 3);
      step.shading_after.insert(step.shading_after.end(), &t.shading[v * 3], &t.shading[v * 3] + 3);
    }
  if (step.i1 >= step.i0) {
    // Start positions on changed ground stay on it.
    for (StartPosition& s : track().timing.start_positions) {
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
      if (t.tile_map[k] == state.base_tiles[k]) continue;
      step.tx0 = std::min(step.tx0, x), step.tx1 = std::max(step.tx1, x);
      step.tz0 = std::min(step.tz0, z), step.tz1 = std::max(step.tz1, z);
    }
  if (step.tx1 < step.tx0) step.tx0 = 0, step.tz0 = 0, step.tx1 = -1, step.tz1 = -1;
  for (int z = step.tz0; z <= step.tz1; ++z)
    for (int x = step.tx0; x <= step.tx1; ++x) {
      size_t k = static_cast<size_t>(x + side * z);
      step.tiles_before.push_back(state.base_tiles[k]);
      step.tiles_after.push_back(t.tile_map[k]);
    }
  step.timing_before = state.base_timing;
  step.timing_after = copy_timing();
  step.timing_changed = !(step.timing_before == step.timing_after);
  if (step.timing_changed) state.timing_changed = true;
  step.scenery_after = copy_scenery();
  step.scenery_changed = !same_scenery(state.base_scenery, step.scenery_after);
  if (step.scenery_changed) {
    step.scenery_before = std::move(state.base_scenery);
    state.scenery_changed = true;
  } else {
    step.scenery_after.billboards.clear();
    step.scenery_after.statues.clear();
  }
  step.decals_changed = !same_decals(state.base_decals, t.decals);
  if (step.decals_changed) {
    step.decals_before = std::move(state.base_decals);
    step.decals_after = t.decals;
    state.decals_changed = true;
  }
  state.base_decals.clear();
  if (step.tx1 >= step.tx0) state.ground_changed = true;
  if (step.i1 < step.i0 && step.tx1 < step.tx0 && !step.timing_changed && !step.scenery_changed && !step.decals_changed)
    return;
  state.undo_steps.push_back(std::move(step));
  if (state.undo_steps.size() > EDITOR_UNDO_STEPS) state.undo_steps.erase(state.undo_steps.begin());
  state.redo_steps.clear();
}

void brush_dab(int tool, float x, float z, float seconds) {
  Terrain& t = track().terrain;
  if (tool == TOOL_PAINT) {
    paint_tiles(x, z, state.paint_kind);
    return;
  }
  if (tool != TOOL_RAISE && tool != TOOL_LOWER && tool != TOOL_SMOOTH && tool != TOOL_FLATTEN && tool != TOOL_SMUDGE &&
      tool != TOOL_FLOW && tool != TOOL_COPY)
    return;
  if (!std::isfinite(seconds) || seconds <= 0.0f) return;
  const float radius = std::max(state.brush.radius, t.spacing);
  int i0, j0, i1, j1;
  if (!vertex_box(t, x, z, radius, &i0, &j0, &i1, &j1)) return;
  if (tool == TOOL_SMUDGE) {
    smudge(x, z, radius, i0, j0, i1, j1);
    return;
  }
  if (tool == TOOL_FLOW) {
    flow(x, z, radius, std::min(1.0f, state.brush.strength * seconds), i0, j0, i1, j1);
    return;
  }
  if (tool == TOOL_COPY) {
    copy_ground(x, z, radius, state.brush.strength * seconds, i0, j0, i1, j1);
    return;
  }
  // Smoothing reads the heights as they were before this dab.
  const int w = i1 - i0 + 3, h = j1 - j0 + 3;
  std::vector<float> before(static_cast<size_t>(w * h));
  for (int b = 0; b < h; ++b)
    for (int a = 0; a < w; ++a) before[static_cast<size_t>(a + w * b)] = TerrainVertexHeight(t, i0 - 1 + a, j0 - 1 + b);
  const float rate = state.brush.strength * seconds;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      float dx = static_cast<float>(i) * t.spacing - x, dz = static_cast<float>(j) * t.spacing - z;
      float weight = falloff(std::sqrt(dx * dx + dz * dz) / radius);
      if (weight <= 0.0f) continue;
      float& height = t.heights[vertex_index(t, i, j)];
      switch (tool) {
        case TOOL_RAISE: height += rate * weight; break;
        case TOOL_LOWER: height -= rate * weight; break;
        case TOOL_SMOOTH: {
          float sum = 0.0f;
          for (int b = -1; b <= 1; ++b)
            for (int a = -1; a <= 1; ++a) sum += before[static_cast<size_t>((i - i0 + 1 + a) + w * (j - j0 + 1 + b))];
          height += (sum / 9.0f - height) * std::min(1.0f, rate * weight);
          break;
        }
        default: height += (state.flatten_height - height) * std::min(1.0f, rate * weight); break;
      }
    }
  ground_changed_in(i0, j0, i1, j1);
}

void make_ramp(float x0, float z0, float h0, float x1, float z1, float h1) {
  Terrain& t = track().terrain;
  const float radius = std::max(state.brush.radius, t.spacing);
  float ex = x1 - x0, ez = z1 - z0, length2 = ex * ex + ez * ez;
  if (!std::isfinite(length2) || length2 < 1e-6f || !std::isfinite(h0) || !std::isfinite(h1)) return;
  int i0, j0, i1, j1, a0, b0, a1, b1;
  if (!vertex_box(t, x0, z0, radius, &i0, &j0, &i1, &j1) || !vertex_box(t, x1, z1, radius, &a0, &b0, &a1, &b1)) {
    // One end off the field: the box is still the two ends' hull.
    bool first = vertex_box(t, x0, z0, radius, &i0, &j0, &i1, &j1);
    bool second = vertex_box(t, x1, z1, radius, &a0, &b0, &a1, &b1);
    if (!first && !second) return;
    if (!first) i0 = a0, j0 = b0, i1 = a1, j1 = b1;
    if (!second) a0 = i0, b0 = j0, a1 = i1, b1 = j1;
  }
  i0 = std::min(i0, a0), j0 = std::min(j0, b0), i1 = std::max(i1, a1), j1 = std::max(j1, b1);
  bool changed = false;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      float px = static_cast<float>(i) * t.spacing - x0, pz = static_cast<float>(j) * t.spacing - z0;
      float along = (px * ex + pz * ez) / length2;
      if (along < 0.0f || along > 1.0f) continue;
      float side_x = px - along * ex, side_z = pz - along * ez;
      float side = std::sqrt(side_x * side_x + side_z * side_z);
      // Full within half the radius, fading out to the radius.
      float weight = falloff((side - 0.5f * radius) / (0.5f * radius));
      if (weight <= 0.0f) continue;
      float& height = t.heights[vertex_index(t, i, j)];
      height += (h0 + along * (h1 - h0) - height) * weight;
      changed = true;
    }
  if (changed) ground_changed_in(i0, j0, i1, j1);
}

void paint_tiles(float x, float z, int kind) {
  Terrain& t = track().terrain;
  if (t.tile_map.empty() || kind < 0 || kind >= t.tile_count || !std::isfinite(x) || !std::isfinite(z)) return;
  const int side = terrain_tiles(t);
  const float radius = std::max(state.brush.radius, 0.5f * t.tile_size);
  int x0 = static_cast<int>(std::floor(std::clamp((x - radius) / t.tile_size, -1.0f, static_cast<float>(side))));
  int x1 = static_cast<int>(std::floor(std::clamp((x + radius) / t.tile_size, -1.0f, static_cast<float>(side))));
  int z0 = static_cast<int>(std::floor(std::clamp((z - radius) / t.tile_size, -1.0f, static_cast<float>(side))));
  int z1 = static_cast<int>(std::floor(std::clamp((z + radius) / t.tile_size, -1.0f, static_cast<float>(side))));
  bool changed = false;
  for (int tz = std::max(z0, 0); tz <= std::min(z1, side - 1); ++tz)
    for (int tx = std::max(x0, 0); tx <= std::min(x1, side - 1); ++tx) {
      float cx = (static_cast<float>(tx) + 0.5f) * t.tile_size - x, cz = (static_cast<float>(tz) + 0.5f) * t.tile_size - z;
      if (cx * cx + cz * cz > radius * radius) continue;
      PaintTile(t, tx, tz, kind);
      changed = true;
    }
  if (!changed) return;
  terrain_renderer_hooks().mark_ground(t, static_cast<float>(x0 - 1) * t.tile_size, static_cast<float>(z0 - 1) * t.tile_size,
                                       static_cast<float>(x1 + 2) * t.tile_size, static_cast<float>(z1 + 2) * t.tile_size);
  state.renderer_stale = true;  // the heights, and so the detail, stay
  state.ground_changed = true;
}

namespace {

// The index of the item whose place (`place` gives its x and z) is nearest
// to (x, z) within `reach`, or -1.
template <typename Item, typename Place>
int nearest_item(const std::vector<Item>& items, float x, float z, float reach, Place place) {
  int best = -1;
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
    int nearest = gate_near(x, z, 1e30f);
    TimingGate gate{};
    gate.centre[0] = x, gate.centre[1] = ground_at(x, z), gate.centre[2] = z;
    gate.direction[2] = 1.0f;
    gate.radius = 10.0f;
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
      if (nearest < 0) lap = {added};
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
    heading = std::remainder(heading + radians, 2.0f * static_cast<float>(M_PI));
    return true;
  });
}

bool delete_start(int start) {
  return timing_edit([&](TrackTiming& timing) {
    if (start < 0 || start >= static_cast<int>(timing.start_positions.size())) return false;
    timing.start_positions.erase(timing.start_positions.begin() + start);
    editor().selected_start = -1;
    return true;
  });
}

SceneryPick scenery_near(float x, float z, float reach) {
  SceneryPick best;
  float best_d2 = reach * reach;
  const TrackScenery& sc = track().scenery;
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
  const bool valid = pick.statue ? pick.index >= sc.first_track_statue && pick.index < static_cast<int>(sc.statues.size())
                                 : pick.index >= sc.first_track_billboard && pick.index < static_cast<int>(sc.billboards.size());
  if (!valid || track().terrain.heights.empty()) return false;
  bool own_stroke = !state.stroking;
  if (own_stroke) begin_stroke();
  const Terrain& t = track().terrain;
  if (pick.statue) {
    Statue& s = sc.statues[static_cast<size_t>(pick.index)];
    change(s.x, s.z, &s.heading, &s.texture);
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
  if (!std::isfinite(x) || !std::isfinite(z) || x < 0 || z < 0 || x > extent || z > extent) return false;
  return scenery_edit(pick, [&](float& px, float& pz, float*, int*) { px = x, pz = z; });
}

bool turn_scenery(SceneryPick pick, float radians) {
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
  bool own_stroke = !state.stroking;
  if (own_stroke) begin_stroke();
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
  bool own_stroke = !state.stroking;
  if (own_stroke) begin_stroke();
  // The new statue shares the model, pictures and shape of the one copied.
  Statue made = sc.statues[static_cast<size_t>(pick.index)];
  made.x = x, made.z = z;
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
  bool own_stroke = !state.stroking;
  if (own_stroke) begin_stroke();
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
  decal_edit([&](std::vector<Decal>& decals) {
    if (like < 0 || like >= static_cast<int>(decals.size()) || !on_field(x, z)) return false;
    Decal d = decals[static_cast<size_t>(like)];
    d.x = x, d.z = z;
    decals.push_back(d);
    made = static_cast<int>(decals.size()) - 1;
    return true;
  });
  if (made >= 0) state.selected_decal = made;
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
    d.angle = std::remainder(d.angle + radians, 2.0f * static_cast<float>(M_PI));
    d.sin_angle = std::sin(d.angle), d.cos_angle = std::cos(d.angle);
    return true;
  });
}

bool delete_decal(int decal) {
  bool done = decal_edit([&](std::vector<Decal>& decals) {
    if (decal < 0 || decal >= static_cast<int>(decals.size())) return false;
    decals.erase(decals.begin() + decal);
    return true;
  });
  if (done) state.selected_decal = -1;
  return done;
}

bool delete_scenery(SceneryPick pick) {
  // Without a texture a record has no name to be saved under; off the
  // field it is neither seen nor touched.
  const float away = -10.0f * track().terrain.extent - 1000.0f;
  bool done = scenery_edit(pick, [&](float& px, float& pz, float*, int* texture) {
    px = pz = away;
    *texture = 0;
  });
  if (done) state.selected_scenery = SceneryPick{};
  return done;
}

namespace {

// Takes the newest step of `from` back (or forward again) and keeps it on
// `to`, for the other direction.
template <typename Steps>
bool replay_step(Steps& from, Steps& to, bool forward) {
  if (state.stroking) end_stroke();
  if (from.empty()) return false;
  apply_step(from.back(), forward);
  to.push_back(std::move(from.back()));
  from.pop_back();
  return true;
}

}  // namespace

bool editor_undo() { return replay_step(state.undo_steps, state.redo_steps, false); }

bool editor_redo() { return replay_step(state.redo_steps, state.undo_steps, true); }

std::string check_track() {
  const Terrain& t = track().terrain;
  const TrackTiming& timing = track().timing;
  char text[160];
  if (t.heights.empty()) return "No track is loaded";
  auto inside = [&](float x, float z) { return x >= 0.0f && z >= 0.0f && x <= t.extent && z <= t.extent; };
  if (timing.start_positions.size() > MAX_START_POSITIONS) return "Too many start positions";
  for (size_t k = 0; k < timing.start_positions.size(); ++k)
    if (!inside(timing.start_positions[k].x, timing.start_positions[k].z)) {
      std::snprintf(text, sizeof text, "Start position %zu is outside the field", k + 1);
      return text;
    }
  if (timing.gates.size() > MAX_TIMING_GATES) return "Too many gates";
  if (timing.gates.empty()) return timing.lap_sequence.empty() ? "" : "The laps name gates that do not exist";
  for (size_t k = 0; k < timing.gates.size(); ++k) {
    const TimingGate& g = timing.gates[k];
    if (!inside(g.centre[0], g.centre[2])) {
      std::snprintf(text, sizeof text, "Gate %zu is outside the field", k);
      return text;
    }
    if (!(g.radius > 0.0f) || !std::isfinite(g.direction[0]) || !std::isfinite(g.direction[2])) {
      std::snprintf(text, sizeof text, "Gate %zu has no size or direction", k);
      return text;
    }
  }
  std::vector<int32_t> laps[2];
  split_laps(timing, &laps[0], &laps[1]);
  std::vector<bool> used(timing.gates.size(), false);
  for (int lap = 0; lap < 2; ++lap) {
    bool real = false;
    if (laps[lap].size() > MAX_LAP_ENTRIES) return "A lap has too many gates";
    for (int32_t entry : laps[lap]) {
      if (entry < 0 || entry % GATE_NO_SEGMENT >= static_cast<int32_t>(timing.gates.size()))
        return "The laps name gates that do not exist";
      used[static_cast<size_t>(entry % GATE_NO_SEGMENT)] = true;
      real = real || entry < GATE_NO_SEGMENT;
    }
    if (!real) return lap == 0 ? "The first lap has no gate to race through" : "The later laps have no gate to race through";
  }
  for (size_t k = 0; k < used.size(); ++k)
    if (!used[k]) {
      std::snprintf(text, sizeof text, "Gate %zu is in no lap", k);
      return text;
    }
  return "";
}

bool save_edited_track() {
  if (state.stroking) end_stroke();
  const std::string& name = track().name;
  if (name.empty() || track().terrain.heights.empty()) {
    editor_message("No track to save");
    return false;
  }
  std::string wrong = check_track();
  if (!wrong.empty()) {
    editor_message("Not saved: %s", wrong.c_str());
    return false;
  }
  std::vector<std::pair<std::string, std::string>> files;
  if (state.ground_changed && !terrain_file_texts(track().terrain, &files)) {
    editor_message("Not saved: the ground could not be encoded");
    return false;
  }
  // The ground's files carry the decals; moved decals alone rewrite only theirs.
  if (state.decals_changed && !state.ground_changed) files.emplace_back("decals", decals_file_text(track().terrain));
  if (state.timing_changed) files.emplace_back("timing_gates", timing_gates_file_text());
  if (state.scenery_changed) {
    files.emplace_back("billboards", billboards_file_text());
    files.emplace_back("statues", statues_file_text());
  }
  if (files.empty()) {
    editor_message("Nothing changed since the last save");
    return true;
  }
  // Every file is written beside its target first; the targets are
  // replaced only once all of them are complete.
  const std::string folder = "@" + name + "/";
  const std::string home = home_folder();
  const char* const SAVING = ".saving";
  size_t written = 0;
  for (; written < files.size(); ++written)
    if (home.empty() || !write_data_file(folder + files[written].first + SAVING, files[written].second)) break;
  if (written < files.size()) {
    for (size_t k = 0; k < written; ++k) std::remove((home + name + "/" + files[k].first + SAVING).c_str());
    editor_message("Can't open '%s'", files[written].first.c_str());
    return false;
  }
  bool renamed = true;
  for (const auto& file : files) {
    std::string target = home + name + "/" + file.first;
    if (std::rename((target + SAVING).c_str(), target.c_str()) != 0) {
      std::remove((target + SAVING).c_str());
      editor_message("Can't replace '%s'", file.first.c_str());
      renamed = false;
    }
  }
  if (!renamed) return false;
  track().hash = track_files_hash(name);
  state.ground_changed = state.timing_changed = state.scenery_changed = state.decals_changed = false;
  editor_message("Track saved to %.200s%.200s", home.c_str(), name.c_str());
  return true;
}
