// What the scene draw costs, counted while it draws: ground and model
// polygons, billboards, decals, texture and shader changes. The counters are
// reset at the start of every scene draw; the maxima follow them until the
// "renderstats" command resets them too.
#pragma once

struct RenderCounts {
  int ground_polygons = 0;
  int model_polygons = 0;
  int billboards = 0;
  int decals = 0;
  int texture_changes = 0;
  int shader_changes = 0;
};

struct RenderStats {
  RenderCounts frame;    // this frame so far
  RenderCounts maximum;  // the largest of each since the last reset
  bool shown = false;    // "renderstats" or "--draw-render-stats"
};

extern RenderStats render_stats;

// Start of a scene draw: the last frame's counts go into the maxima and
// the frame's counters start at 0.
void begin_render_stats_frame();
// "renderstats": statistics shown, every counter and maximum at 0.
void start_render_stats();
