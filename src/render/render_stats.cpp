/*
 * Keeps this frame's draw counters and their running maxima. begin_render_stats_frame folds the
 * finished frame into the maxima before zeroing it; start_render_stats zeroes both and turns the
 * display on.
 */
#include "render/render_stats.h"

#include <algorithm>

RenderStats render_stats;

namespace {

void keep_maximum(int& maximum, int value) { maximum = std::max(maximum, value); }

}  // namespace

void begin_render_stats_frame() {
  RenderCounts& m = render_stats.maximum;
  const RenderCounts& f = render_stats.frame;
  keep_maximum(m.ground_polygons, f.ground_polygons);
  keep_maximum(m.model_polygons, f.model_polygons);
  keep_maximum(m.billboards, f.billboards);
  keep_maximum(m.decals, f.decals);
  keep_maximum(m.texture_changes, f.texture_changes);
  keep_maximum(m.shader_changes, f.shader_changes);
  // The frame is zeroed only after the fold, or its counts would never reach the maxima.
  render_stats.frame = RenderCounts{};
}

void start_render_stats() {
  render_stats.frame = RenderCounts{};
  render_stats.maximum = RenderCounts{};
  render_stats.shown = true;
}
