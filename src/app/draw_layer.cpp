#include "app/draw_layer.h"

#include "app/game_hooks.h"
#include "render/render_setup.h"
#include "render/render_stats.h"
#include "render/scene.h"
#include "render/terrain_renderer.h"

void install_draw_layer() {
  DrawHooks hooks;
  hooks.set_up_opengl = set_up_renderer;
  hooks.set_projection = set_scene_viewport;
  hooks.rider_view = draw_scene_first_person;
  hooks.scene_from = draw_scene_chase;
  hooks.update_terrain = [] { update_terrain_detail(false); };
  hooks.rebuild_terrain = [] { update_terrain_detail(true); };
  hooks.start_render_stats = start_render_stats;
  set_draw_hooks(hooks);
}
