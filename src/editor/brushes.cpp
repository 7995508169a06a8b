#include "editor/brushes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/editor.h"
#include "editor/track_changes.h"
#include "track/terrain.h"
#include "track/track.h"

namespace {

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

// The ground under the brush takes the heights from where the pointer was:
// it is dragged along the way the pointer moved since the last dab.
void smudge(float x, float z, float radius, int i0, int j0, int i1, int j1) {
  Terrain& t = track().terrain;
  if (!editor().smudge_started) {
    editor().smudge_started = true;
    editor().smudge_x = x, editor().smudge_z = z;
    return;
  }
  const float dx = x - editor().smudge_x, dz = z - editor().smudge_z;
  editor().smudge_x = x, editor().smudge_z = z;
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
      editor().stroking && editor().base_heights.size() == t.heights.size() ? editor().base_heights : t.heights;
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
  if (!editor().copy_source_set) {
    if (!editor().copy_started) editor_message("Right click where the copy brush takes the ground from");
    editor().copy_started = true;
    return;
  }
  if (!editor().copy_started) {
    editor().copy_started = true;
    editor().copy_dx = editor().copy_source_x - x, editor().copy_dz = editor().copy_source_z - z;
    editor().copy_lift = ring_height(x, z, radius) - ring_height(editor().copy_source_x, editor().copy_source_z, radius);
    if (!std::isfinite(editor().copy_lift)) editor().copy_lift = 0.0f;
  }
  bool changed = false;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      const float px = static_cast<float>(i) * t.spacing, pz = static_cast<float>(j) * t.spacing;
      const float weight = falloff(std::hypot(px - x, pz - z) / radius);
      const float source = stroke_height_at(px + editor().copy_dx, pz + editor().copy_dz);
      if (weight <= 0.0f || !std::isfinite(source)) continue;
      float& height = t.heights[vertex_index(t, i, j)];
      height += (source + editor().copy_lift - height) * std::min(1.0f, rate * weight);
      changed = true;
    }
  if (changed) ground_changed_in(i0, j0, i1, j1);
}

}  // namespace

bool set_copy_source(float x, float z) {
  const float extent = track().terrain.extent;
  if (track().terrain.heights.empty() || !std::isfinite(x) || !std::isfinite(z) || x < 0 || z < 0 || x > extent || z > extent)
    return false;
  editor().copy_source_set = true;
  editor().copy_source_x = x, editor().copy_source_z = z;
  editor_message("The copy brush takes the ground from here");
  return true;
}

void brush_dab(int tool, float x, float z, float seconds) {
  Terrain& t = track().terrain;
  if (tool == TOOL_PAINT) {
    paint_tiles(x, z, editor().paint_kind);
    return;
  }
  if (tool != TOOL_RAISE && tool != TOOL_LOWER && tool != TOOL_SMOOTH && tool != TOOL_FLATTEN && tool != TOOL_SMUDGE &&
      tool != TOOL_FLOW && tool != TOOL_COPY)
    return;
  if (!std::isfinite(seconds) || seconds <= 0.0f) return;
  const float radius = std::max(editor().brush.radius, t.spacing);
  int i0, j0, i1, j1;
  if (!vertex_box(t, x, z, radius, &i0, &j0, &i1, &j1)) return;
  if (tool == TOOL_SMUDGE) {
    smudge(x, z, radius, i0, j0, i1, j1);
    return;
  }
  if (tool == TOOL_FLOW) {
    flow(x, z, radius, std::min(1.0f, editor().brush.strength * seconds), i0, j0, i1, j1);
    return;
  }
  if (tool == TOOL_COPY) {
    copy_ground(x, z, radius, editor().brush.strength * seconds, i0, j0, i1, j1);
    return;
  }
  // Smoothing reads the heights as they were before this dab.
  const int w = i1 - i0 + 3, h = j1 - j0 + 3;
  std::vector<float> before(static_cast<size_t>(w * h));
  for (int b = 0; b < h; ++b)
    for (int a = 0; a < w; ++a) before[static_cast<size_t>(a + w * b)] = TerrainVertexHeight(t, i0 - 1 + a, j0 - 1 + b);
  const float rate = editor().brush.strength * seconds;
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
        default: height += (editor().flatten_height - height) * std::min(1.0f, rate * weight); break;
      }
    }
  ground_changed_in(i0, j0, i1, j1);
}

void make_ramp(float x0, float z0, float h0, float x1, float z1, float h1) {
  Terrain& t = track().terrain;
  const float radius = std::max(editor().brush.radius, t.spacing);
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
  const float radius = std::max(editor().brush.radius, 0.5f * t.tile_size);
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
  editor().renderer_stale = true;  // the heights, and so the detail, stay
  editor().ground_changed = true;
}
