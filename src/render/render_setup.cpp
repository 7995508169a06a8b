/*
 * Detects the driver's capabilities, lowers them by the player's settings, and builds the shader
 * programs only when they are both asked for and offered. It then installs the texture uploader
 * and terrain renderer. Finally it fills the race and track-load hooks through which those layers
 * reach the renderer.
 */
#include "render/render_setup.h"

#include <cstring>

#include "core/run_settings.h"
#include "core/settings.h"
#include "race/race_hooks.h"
#include "render/gl_caps.h"
#include "render/bike_art_cache.h"
#include "render/model_cache.h"
#include "render/progress_screen.h"
#include "render/scenery_draw.h"
#include "render/scene_camera.h"
#include "render/shader_programs.h"
#include "render/terrain_renderer.h"
#include "render/texture_upload.h"
#include "track/track_load.h"

namespace {

bool chosen(const SettingItem& item) { return std::strcmp(item.choice(), "Yes") == 0; }

}  // namespace

void set_up_renderer() {
  detect_gl_caps();
  GlCaps& caps = gl_caps;
  // These settings only switch detected features off, never on.
  if (!chosen(settings.ground_mipmaps)) caps.generate_mipmap = false;
  if (!chosen(settings.use_fbo)) caps.framebuffer_object = false;
  if (chosen(settings.use_shader)) {
    // Shaders are built only when both shader kinds were detected; the build's result is recorded
    // in shaders_built.
    if (caps.vertex_shader && caps.fragment_shader) caps.shaders_built = build_shader_programs();
  } else {
    caps.vertex_shader = caps.fragment_shader = false;
  }
  render_settings.immediate_mode = run_settings.no_vertex_arrays;
  render_settings.per_pixel_lighting = shaders_active();

  install_texture_uploader();
  install_terrain_renderer();
  // The current hook tables are copied and only some fields replaced, so the other fields keep
  // their values.
  RaceDisplayHooks race_display = race_display_hooks();
  race_display.attach_race_art = [] {
    attach_all_bike_art();
    attach_statue_models();
  };
  race_display.purge_models = purge_models;
  race_display.show_progress = show_progress;
  set_race_display_hooks(race_display);
  TrackLoadHooks track_load = track_load_hooks();
  // Track loading shows the progress screen with a fixed text.
  track_load.show_loading = [] { show_progress("Loading track..."); };
  set_track_load_hooks(track_load);
}
