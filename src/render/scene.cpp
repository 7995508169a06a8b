/*
 * Draws one view of the race from a camera. draw_scene copies the camera into the shared
 * scene_camera and readies flaggers, texture animations and terrain. It then sets the projection,
 * and a model-view of the camera's rotation followed by its translation. It draws terrain, solid
 * bikes with their highlights, statues, sky, billboards, translucent bikes and flares in that
 * order, each step switching the GL state it needs. The two public entry points only build a
 * SceneCamera and choose which slot, if any, is the viewer; fade_ghosts fills the per-slot alphas
 * that both bike passes read.
 */
#include "render/scene.h"

#include <chrono>
#include <cstring>

#include "core/race_clock.h"
#include "core/run_settings.h"
#include "core/settings.h"
#include "data/texture_cache.h"
#include "race/race_session.h"
#include "race/rider_snapshot.h"
#include "render/bike_draw.h"
#include "render/flagger_update.h"
#include "render/flare_draw.h"
#include "render/ghost_fade.h"
#include "render/gl_api.h"
#include "render/gl_caps.h"
#include "render/gl_state.h"
#include "render/racing_line_draw.h"
#include "render/render_stats.h"
#include "render/scene_camera.h"
#include "render/scenery_draw.h"
#include "render/shader_programs.h"
#include "render/sky_draw.h"
#include "render/terrain_renderer.h"
#include "track/track.h"

ScenePhaseTimes scene_phase_times;

namespace {

// Ends a phase of the scene when timing is on: waits for the card to finish
// and books the time since the last phase ended.
struct PhaseClock {
  std::chrono::steady_clock::time_point last;
  PhaseClock() {
    // What came before the scene is not its cost.
    if (scene_phase_times.on) glFinish();
    last = std::chrono::steady_clock::now();
  }
  void end(ScenePhase phase) {
    if (!scene_phase_times.on) return;
    glFinish();
    const auto now = std::chrono::steady_clock::now();
    // Adds rather than sets, so a phase ended twice in one scene (the bikes are) books both spans.
    scene_phase_times.seconds[phase] += std::chrono::duration<double>(now - last).count();
    last = now;
  }
};

// set_projection scales the unit-distance half-extents by the near distance to get the frustum's
// sides.
constexpr double NEAR_PLANE = 0.25, FAR_PLANE = 5000;
// Matches no slot index, so in a chase view mode_of gives every bike RIDER_NORMAL and bike_in_view
// culls every bike.
constexpr int NO_VIEWER = -1;
// A ball around the frame body that holds the bike and its rider.
constexpr double BIKE_REACH = 7;

// set_scene_viewport replaces these and keeps both at least 1.
int viewport_width = 640, viewport_height = 480;
SceneNetwork network;
// Per-slot opacity rewritten by fade_ghosts each frame: 0 is not drawn, between 0 and 1 goes to
// the translucent pass, 1 or more goes to the solid pass.
float ghost_alpha[RACE_SLOTS];

bool yes(const SettingItem& item) { return std::strcmp(item.choice(), "Yes") == 0; }

// The camera's rotation as the model-view matrix: world to camera.
void load_camera_rotation(const SceneCamera& c) {
  // Column-major storage, so the matrix's rows are right, up and back: a world vector dotted with
  // each axis gives its camera coordinates.
  const GLdouble m[16] = {c.right.x, c.up.x, c.back.x, 0, c.right.y, c.up.y, c.back.y, 0,
                          c.right.z, c.up.z, c.back.z, 0, 0,         0,      0,        1};
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(m);
}

void set_projection(SceneCamera& camera) {
  projection_extents(settings.fov.value, viewport_width, viewport_height, &camera.half_width, &camera.half_height);
  glViewport(0, 0, viewport_width, viewport_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // With half_width 1 the frustum's left and right sides sit at plus and minus 0.25 on the near
  // plane.
  glFrustum(-camera.half_width * NEAR_PLANE, camera.half_width * NEAR_PLANE, -camera.half_height * NEAR_PLANE,
            camera.half_height * NEAR_PLANE, NEAR_PLANE, FAR_PLANE);
}

void set_fog(const Lighting& light) {
  // draw_sky_behind uses the same density test when it turns fog back on.
  if (light.fog_density <= 0) {
    glDisable(GL_FOG);
    return;
  }
  glFogi(GL_FOG_MODE, GL_EXP);
  glFogf(GL_FOG_DENSITY, light.fog_density);
  glFogfv(GL_FOG_COLOR, light.fog_colour);
  glEnable(GL_FOG);
}

void set_lights(const Lighting& light) {
  // A w of 0 makes light 0 directional along sun_vector, so the camera translation already in the
  // model-view does not move it.
  const GLfloat sun[4] = {light.sun_vector[0], light.sun_vector[1], light.sun_vector[2], 0};
  const GLfloat ambient[4] = {light.ambient[0], light.ambient[1], light.ambient[2], 1};
  const GLfloat colour[4] = {light.sun_colour[0], light.sun_colour[1], light.sun_colour[2], 1};
  const GLfloat global[4] = {light.global_ambient[0], light.global_ambient[1], light.global_ambient[2], 1};
  glLightfv(GL_LIGHT0, GL_POSITION, sun);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
  glLightfv(GL_LIGHT0, GL_SPECULAR, colour);
  glEnable(GL_LIGHT0);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
  glEnable(GL_NORMALIZE);
  glDepthFunc(GL_LEQUAL);
  // The solid world's alpha test drops texels under three quarters opacity; draw_billboards lowers
  // it and then restores this value.
  glAlphaFunc(GL_GEQUAL, 0.75f);
  glEnable(GL_ALPHA_TEST);
}

// The sky box around the camera, behind everything drawn so far.
void draw_sky_behind(const Lighting& light) {
  glPushMatrix();
  // Rotation only, with no translation, so the sky box stays centred on the eye however far the
  // camera moves.
  load_camera_rotation(scene_camera);
  glDisable(GL_FOG);
  glDisable(GL_ALPHA_TEST);
  draw_sky();
  glPopMatrix();
  if (light.fog_density > 0) glEnable(GL_FOG);
  glEnable(GL_ALPHA_TEST);
}

RiderDrawMode mode_of(int slot, int viewer) {
  // Only the viewer's own slot is drawn first-person or hidden.
  if (slot != viewer) return RIDER_NORMAL;
  return yes(settings.hide_rider) ? RIDER_HIDDEN : RIDER_FIRST_PERSON;
}

// The world-to-camera rotation turned around: eye space to world space,
// which is where the environment picture is laid out.
void set_environment_matrix(const SceneCamera& c) {
  if (!shaders_active()) return;
  // Row-major rows (right.x, up.x, back.x) and so on: the matrix whose columns are right, up and
  // back, the transpose of the model-view rotation.
  const float m[9] = {float(c.right.x), float(c.up.x), float(c.back.x), float(c.right.y), float(c.up.y),
                      float(c.back.y),  float(c.right.z), float(c.up.z), float(c.back.z)};
  SetEnvMatrix(m);
}

// Bikes wholly outside the view are not drawn (the viewer's own always is).
bool bike_in_view(int slot, int viewer) {
  // Reads the half-extents that set_projection wrote earlier in the same frame.
  return slot == viewer || sphere_in_view(scene_camera, rider_snapshot(slot).position[BODY_FRAME], BIKE_REACH);
}

// The shiny layer of every bike drawn solid: additive, unlit, mirrored sky.
void draw_highlights(int viewer) {
  const int environment = track().lighting.environment;
  // A texture handle of 0 means the track has no environment picture, so there is no shiny layer
  // to draw.
  if (!environment) return;
  glDisable(GL_LIGHTING);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDepthMask(GL_FALSE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  bind_texture(environment);
  if (shaders_active()) UseProgram(PROGRAM_ENV);
  // Only solid bikes (alpha 1 or more) get the layer; ghosts do not.
  for (int slot = 0; slot < RACE_SLOTS; ++slot)
    if (ghost_alpha[slot] >= 1 && bike_in_view(slot, viewer)) draw_bike_highlights(slot, mode_of(slot, viewer));
  UseProgram(PROGRAM_FIXED);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_ALPHA_TEST);
  glColor4f(1, 1, 1, 1);
}

void draw_bikes(int viewer, bool translucent) {
  glEnable(GL_LIGHTING);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  if (translucent) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_ALPHA_TEST);
  }
  for (int slot = 0; slot < RACE_SLOTS; ++slot) {
    const float alpha = ghost_alpha[slot];
    // Alpha 0.4 is drawn in the translucent pass after the billboards; alpha 1 is drawn in the
    // solid pass with the alpha test on.
    const bool wanted = translucent ? alpha > 0 && alpha < 1 : alpha >= 1;
    if (wanted && bike_in_view(slot, viewer)) draw_bike(slot, mode_of(slot, viewer), alpha);
  }
  if (translucent) {
    glDisable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
  }
}

void fade_ghosts(int viewer) {
  GhostView view;
  view.fade_distance = settings.ghost_fade_distance.value;
  view.connected = network.connected;
  view.viewed_slot = viewer;
  view.state_age = network.state_age;
  compute_ghost_alpha(view, ghost_alpha);
  // A demo rider whose frames ran out is gone.
  if (race.playback.input)
    for (int slot = 0; slot < RACE_SLOTS; ++slot)
      if (race.slot_control[slot] == CONTROL_EXTERNAL) ghost_alpha[slot] *= race.playback.visibility[slot];
}

void draw_scene(SceneCamera camera, int viewer) {
  // Constructed first so that its glFinish and start time come before any of this frame's work.
  PhaseClock phases;
  begin_render_stats_frame();
  forget_bound_textures();
  // Set before anything else, so flaggers, terrain, culling and billboards all read this frame's
  // camera.
  scene_camera = camera;
  Track& t = track();
  if (!t.timing.gates.empty()) update_flaggers();
  advance_texture_animations(race_clock);
  prepare_terrain_frame();
  phases.end(PHASE_PREPARE);
  // Projection comes first: bike_in_view reads the half-extents that set_projection writes.
  set_projection(scene_camera);
  load_camera_rotation(scene_camera);

  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  // The sky is filled in once the solid world is drawn, only where nothing
  // covers it: the same picture as drawing it first, at a fraction of the
  // cost for a software rasteriser. "--fugly" clears to the clear colour.
  glClear(run_settings.flat_shading ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
  set_fog(t.lighting);
  // Multiplied after the rotation, so world points are first moved to the eye and then turned.
  glTranslated(-scene_camera.position.x, -scene_camera.position.y, -scene_camera.position.z);
  glDepthFunc(GL_LEQUAL);
  draw_terrain();
  phases.end(PHASE_TERRAIN);

  set_lights(t.lighting);
  // Must come before both bike passes and the highlight pass, which all read ghost_alpha.
  fade_ghosts(viewer);
  set_environment_matrix(scene_camera);
  draw_bikes(viewer, false);
  draw_highlights(viewer);
  phases.end(PHASE_BIKES);
  draw_statues();
  phases.end(PHASE_STATUES);
  // Fills only pixels whose depth is still clear; under flat shading the colour clear stands in
  // for it.
  if (!run_settings.flat_shading) draw_sky_behind(t.lighting);
  phases.end(PHASE_SKY);
  draw_billboards();
  phases.end(PHASE_BILLBOARDS);
  // Translucent ghosts are drawn after the sky and billboards so they blend over them.
  draw_bikes(viewer, true);
  if (run_settings.debug_level >= 2) draw_racing_lines();
  phases.end(PHASE_BIKES);

  glDisable(GL_FOG);
  glDisable(GL_LIGHTING);
  // ALWAYS lets the flares draw over everything already in the picture.
  glDepthFunc(GL_ALWAYS);
  if (yes(settings.lens_flare)) draw_lens_flares(viewport_width, viewport_height);
  phases.end(PHASE_FLARES);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_ALPHA_TEST);
  bind_texture(0);
  glMatrixMode(GL_MODELVIEW);
  // Leaves an identity model-view, no bound texture and no alpha test for whatever is drawn after
  // the scene.
  glLoadIdentity();
}

}  // namespace

const char* scene_phase_name(int phase) {
  static const char* const names[SCENE_PHASES] = {"prepare", "sky", "terrain", "bikes", "statues", "billboards", "flares"};
  // The names follow the enum's order, not the drawing order; any index outside the table gets an
  // empty string instead of a read past it.
  return phase >= 0 && phase < SCENE_PHASES ? names[phase] : "";
}

void set_scene_viewport(int width, int height) {
  viewport_width = width > 0 ? width : 1;
  viewport_height = height > 0 ? height : 1;
}

void set_scene_network(const SceneNetwork& n) { network = n; }

void draw_scene_chase(const Vec3& eye, const Vec3& target) {
  SceneCamera camera = camera_looking_at(eye, target);
  // A chase camera reports zero velocity.
  camera.velocity = Vec3{};
  draw_scene(camera, NO_VIEWER);
}

void draw_scene_first_person(int slot) {
  const RiderSnapshot& s = rider_snapshot(slot);
  const Bike* bike = race.slot_bike[slot];
  if (!s.present || !bike) {
    // With no rider or no bike, the view falls back to a chase from the last frame's camera
    // position, looking the way it looked.
    draw_scene_chase(scene_camera.position, scene_camera.position - scene_camera.back);
    return;
  }
  // Between the crouched eye and the head, by the first-person height.
  const RiderGeometry& g = bike->info.rider;
  const double h = settings.first_person_height.value;
  // An h of 0 gives the crouched eye, 1 gives the head and 0.5 the point halfway between.
  const Vec3 local{g.first_person_eye[0] + (g.head[0] - g.first_person_eye[0]) * h,
                   g.first_person_eye[1] + (g.head[1] - g.first_person_eye[1]) * h,
                   g.first_person_eye[2] + (g.head[2] - g.first_person_eye[2]) * h};
  double m[9];
  quaternion_matrix(s.orientation[BODY_RIDER], m);
  // The local offset is turned by the rider's orientation (row-major matrix times vector) and
  // added to the rider body's position.
  const Vec3 eye = s.position[BODY_RIDER] + Vec3{m[0] * local.x + m[1] * local.y + m[2] * local.z,
                                                 m[3] * local.x + m[4] * local.y + m[5] * local.z,
                                                 m[6] * local.x + m[7] * local.y + m[8] * local.z};
  SceneCamera camera = camera_on_body(eye, s.orientation[BODY_RIDER], settings.first_person_angle.value);
  camera.velocity = s.velocity;
  draw_scene(camera, slot);
}
