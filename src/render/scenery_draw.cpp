/*
 * Draws the track's statues and billboards. Statue models are loaded into statue_models, indexed
 * like the track's statue list, and reloaded whenever the track object, its name or the statue
 * count changes. For billboards, order_billboards fills the track's draw list and returns how many
 * to draw. Those are expanded into a shared array of four-corner quads and drawn in runs that
 * share a texture. Both draws read scene_camera, so the scene must set it first.
 */
#include "render/scenery_draw.h"

#include <vector>

#include "core/settings.h"
#include "render/bike_art_cache.h"
#include "render/billboard_order.h"
#include "render/gl_api.h"
#include "render/gl_state.h"
#include "render/model_cache.h"
#include "render/model_draw.h"
#include "render/render_stats.h"
#include "render/scene_camera.h"
#include "render/surface.h"
#include "track/track.h"

namespace {

struct StatueModels {
  const Track* track = nullptr;
  std::string name;
  int generation = -1;
  // nullptr for a statue without a model file, and draw_statues skips those.
  std::vector<Model*> models;  // by statue index
};
StatueModels statue_models;

// Billboard quads: position and texture coordinates and colour per corner.
struct BillboardVertex {
  float u, v;
  uint8_t rgba[4];
  float x, y, z;
};
std::vector<BillboardVertex> billboard_vertices;

// A different track object, name or statue count each counts as stale.
bool statue_models_current() {
  const Track& t = track();
  return statue_models.track == &t && statue_models.name == t.name &&
         statue_models.models.size() == t.scenery.statues.size();
}

}  // namespace

void attach_statue_models() {
  const Track& t = track();
  statue_models.track = &t;
  statue_models.name = t.name;
  statue_models.models.assign(t.scenery.statues.size(), nullptr);
  for (size_t i = 0; i < t.scenery.statues.size(); ++i) {
    const std::string& file = t.scenery.statues[i].model_file;
    // An empty name and "NULL" both mean the statue has no model.
    if (!file.empty() && file != "NULL") statue_models.models[i] = load_model(file.c_str());
  }
}

void draw_statues() {
  if (!statue_models_current()) attach_statue_models();
  const std::vector<Statue>& statues = track().scenery.statues;
  const double detail = settings.model_detail.value;
  // Detail 5 gives 500 units; above detail 10 no statue is skipped for distance.
  const double skip_distance = 20 * detail * detail;
  const bool skip_far = detail <= 10;
  glEnable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  for (size_t i = 0; i < statues.size(); ++i) {
    Model* model = statue_models.models[i];
    if (!model) continue;
    const Statue& s = statues[i];
    const Vec3 position{s.x, s.y, s.z};
    // Compares squared lengths, so no square root is taken per statue.
    if (skip_far && length_squared(position - scene_camera.position) > skip_distance * skip_distance) continue;
    GLfloat m[16] = {};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[c * 4 + r] = s.frame[r][c];
    m[12] = s.x, m[13] = s.y, m[14] = s.z, m[15] = 1;
    glPushMatrix();
    glMultMatrixf(m);
    use_surface({s.texture, s.normal_map, s.specular_map});
    draw_model(model, position, nullptr, 0);
    glPopMatrix();
  }
  end_surfaces();
  glDisable(GL_BLEND);
}

void draw_billboards() {
  TrackScenery& scenery = track().scenery;
  const SceneCamera& cam = scene_camera;
  const int count = order_billboards(scenery, cam.position, cam.right, cam.back,
                                     settings.billboard_optimize_lookahead.integer);
  if (count == 0) return;
  // Width runs along the axis that horizontal_right derives from the camera's right; height goes
  // straight up in y.
  const Vec3 r = horizontal_right(cam.right);
  billboard_vertices.resize(static_cast<size_t>(count) * 4);
  const int* list = scenery.billboard_draw_list.data();
  for (int n = 0; n < count; ++n) {
    const Billboard& b = scenery.billboards[static_cast<size_t>(list[n])];
    // Height 4 and aspect 1.5 give half 3: a quad 6 wide and 4 tall standing on its base point.
    const double half = b.height * b.aspect * 0.5;
    const Vec3 base{b.x, b.y, b.z};
    const Vec3 left = base - r * half, right = base + r * half;
    const float top = static_cast<float>(b.height);
    BillboardVertex* v = &billboard_vertices[static_cast<size_t>(n) * 4];
    // The bottom corners carry v 1 and the top corners v 0.
    const float corners[4][5] = {{0, 1, float(left.x), float(left.y), float(left.z)},
                                 {1, 1, float(right.x), float(right.y), float(right.z)},
                                 {1, 0, float(right.x), float(right.y) + top, float(right.z)},
                                 {0, 0, float(left.x), float(left.y) + top, float(left.z)}};
    for (int k = 0; k < 4; ++k)
      v[k] = {corners[k][0], corners[k][1], {b.r, b.g, b.b, b.a}, corners[k][2], corners[k][3], corners[k][4]};
  }
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Depth writes are off; the back-to-front order decides which billboard covers which.
  glDepthMask(GL_FALSE);
  // Billboards are blended: only what is wholly clear is left out, so a
  // fading puff of roost or a faint cloud of dust still shows (the solid
  // world's alpha test would drop everything below three quarters).
  glAlphaFunc(GL_GREATER, 0.0f);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  const BillboardVertex* base = billboard_vertices.data();
  glTexCoordPointer(2, GL_FLOAT, sizeof(BillboardVertex), &base->u);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(BillboardVertex), base->rgba);
  glVertexPointer(3, GL_FLOAT, sizeof(BillboardVertex), &base->x);
  // One batch per run of billboards sharing a texture.
  for (int first = 0; first < count;) {
    const int texture = scenery.billboards[static_cast<size_t>(list[first])].texture;
    int end = first + 1;
    while (end < count && scenery.billboards[static_cast<size_t>(list[end])].texture == texture) ++end;
    bind_texture(texture);
    glDrawArrays(GL_QUADS, first * 4, (end - first) * 4);
    first = end;
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  // Restores the solid world's alpha test from set_lights.
  glAlphaFunc(GL_GEQUAL, 0.75f);
  glColor4f(1, 1, 1, 1);
  render_stats.frame.billboards += count;
}
