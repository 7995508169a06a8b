/*
 * Wires the renderer into the main loop by filling the DrawHooks table, the racing-line source and
 * the progress screen's output. The progress output draws into the window stored by
 * install_draw_layer. Before that call, begin_progress_frame reports no frame.
 */
#include "app/draw_layer.h"

#include "app/game_hooks.h"
#include "autopilot/racing_lines.h"
#include "platform/window.h"
#include "render/hud.h"
#include "render/overlay_lines.h"
#include "render/progress_screen.h"
#include "render/racing_line_draw.h"
#include "render/render_setup.h"
#include "render/render_stats.h"
#include "render/scene.h"
#include "render/terrain_renderer.h"
#include "render/text.h"
#include "render/title_screen.h"

namespace {

Window* progress_window = nullptr;

bool begin_progress_frame(int* width, int* height) {
  // With no window or no frame it returns false, and the caller draws nothing.
  FrameInfo* frame = progress_window ? begin_frame(progress_window) : nullptr;
  if (!frame) return false;
  *width = frame->width;
  *height = frame->height;
  return true;
}

void present_progress_frame() { end_frame(progress_window); }

// The robots' lines for the super-debug view.
void draw_each_racing_line() {
  for (const LineTable& table : line_set.tables)
    for (const RacingLine& line : table.lines)
      if (!line.empty()) draw_line_strip(&line.samples[0].x, line.count(), sizeof(LineSample));
}

}  // namespace

void install_draw_layer(Window* window) {
  DrawHooks hooks;
  hooks.set_up_opengl = set_up_renderer;
  // Fonts and the HUD pictures load together under the one font hook.
  hooks.load_font = [] {
    load_fonts();
    load_hud_pictures();
  };
  // A resize updates both the scene's and the overlay's viewport.
  hooks.set_projection = [](int width, int height) {
    set_scene_viewport(width, height);
    set_overlay_viewport(width, height);
  };
  hooks.rider_view = draw_scene_first_person;
  hooks.scene_from = draw_scene_chase;
  hooks.title_screen = draw_title_screen;
  hooks.hud = draw_hud;
  hooks.overlay_board = draw_overlay_board;
  hooks.centred_text = draw_centred_text;
  // Both hooks call the same update; only the rebuild passes true.
  hooks.update_terrain = [] { update_terrain_detail(false); };
  hooks.rebuild_terrain = [] { update_terrain_detail(true); };
  hooks.rebuild_terrain_region = update_terrain_detail_region;
  hooks.start_render_stats = start_render_stats;
  set_draw_hooks(hooks);
  set_racing_line_source(draw_each_racing_line);

  progress_window = window;
  ProgressOutput output;
  output.begin = begin_progress_frame;
  output.present = present_progress_frame;
  set_progress_output(output);
}
