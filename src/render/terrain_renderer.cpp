/*
 * Keeps one file-scope renderer that the terrain loader drives through the hooks registered by
 * install_terrain_renderer; those hooks build the level-of-detail tree, the low-detail textures
 * and the ground texture cache, and choose between framebuffer and back-buffer rendering. Each
 * frame, prepare_terrain_frame renders dirty chunk pictures and at most one cache tile. It does so
 * by drawing a ground tile plan's tiles, decals and lights into a D x D texture. draw_terrain
 * walks the level of detail: on_node picks each node's texture and on_fan turns fans into textured
 * triangles, batched per texture and extended past the field's border. The update functions rerun
 * the level-of-detail error update and refresh one low-detail texture.
 */
#include "render/terrain_renderer.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "core/run_settings.h"
#include "data/texture_cache.h"
#include "platform/base/log.h"
#include "render/gl_api.h"
#include "render/gl_caps.h"
#include "render/gl_state.h"
#include "render/ground_cache.h"
#include "render/ground_tile_plan.h"
#include "render/low_detail.h"
#include "render/render_stats.h"
#include "render/scene_camera.h"
#include "render/terrain_lod.h"
#include "track/track.h"

namespace {

// Upper bound on D when pictures are drawn in the back buffer; prepare_caches also halves D until
// it fits the viewport.
constexpr int BACK_BUFFER_TEXTURE_LIMIT = 256;
// After the first full pass, at most this many dirty chunks are re-rendered in one frame.
constexpr int CHUNKS_PER_FRAME = 2;

// One vertex of the ground as drawn: texture coordinates, then position.
struct GroundVertex {
  float u, v, x, y, z;
};

struct TerrainRenderer {
  Terrain* terrain = nullptr;
  TerrainLod lod;
  GroundTextureCache cache;
  LowDetailTextures low;
  GroundTilePlan plan;
  // Framebuffer object name from GenFramebuffers; 0 while none exists, and reset to 0 by release.
  GLuint framebuffer = 0;
  bool use_framebuffer = false;
  // split_decals is read from the renderer string once per run and passed to plan_ground_tile.
  bool split_decals = false, checked_renderer = false;
  // The side D of every ground texture; 0 means no caches exist, which makes prepare_terrain_frame
  // and mark_ground do nothing.
  int texture_size = 0;
  // The batch of triangles sharing the bound ground texture.
  std::vector<GroundVertex> batch;
  // Texture the current batch is flushed with; draw_terrain sets it to 0 before each walk.
  int batch_texture = 0;
  // Tile-map square shown by the current node's texture; ground_vertex maps grid coordinates into
  // it.
  TileSquare batch_square;
  int fan_vertices = 0;
  bool chunks_drawn = false;  // every chunk has been drawn once since the caches were made
};

// The single instance every function here reads and writes, so one terrain is rendered at a time.
TerrainRenderer r;

// ---- textures --------------------------------------------------------------

void set_cache_filtering() {
  // With a framebuffer, mip levels are rebuilt explicitly after each render; with SGIS automatic
  // mipmaps, the driver rebuilds them when level 0 changes; otherwise no levels exist, so only a
  // non-mipmap filter leaves the texture complete.
  if (r.use_framebuffer) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  } else if (gl_caps.generate_mipmap) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, r.use_framebuffer || gl_caps.generate_mipmap ? GL_LINEAR : GL_NEAREST);
  // Clamping makes coordinates beyond the picture repeat its border texels, which moved_out relies
  // on.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A D x D ground texture showing `rgb` (null: black), with its mip levels
// where the filtering uses them.
int make_ground_texture(const uint8_t* rgb) {
  forget_bound_textures();
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  set_cache_filtering();
  const int d = r.texture_size;
  std::vector<uint8_t> black;
  // A null picture becomes D*D*3 zero bytes: for D = 256 that is 196,608 bytes of black.
  if (!rgb) {
    black.assign(static_cast<size_t>(d) * d * 3, 0);
    rgb = black.data();
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, d, d, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  // Only level 0 was given, so the levels the filter uses are generated now.
  if (r.use_framebuffer) gl.GenerateMipmap(GL_TEXTURE_2D);
  // Counts level 0 only, for example 196,608 bytes for D = 256.
  texture_memory.bytes += static_cast<unsigned>(d * d * 3);
  return static_cast<int>(id);
}

// The placeholder picture cache_placeholder gives for `level`, uploaded as a D x D ground texture.
int make_cache_tile(int level) {
  std::vector<uint8_t> rgb;
  cache_placeholder(level, r.texture_size, rgb);
  return make_ground_texture(rgb.data());
}

void delete_texture(int id) {
  const GLuint name = static_cast<GLuint>(id);
  // Ids of 0 are skipped.
  if (name) glDeleteTextures(1, &name);
  forget_bound_textures();
}

// A low-detail texture of any size, without mip levels; refresh_one_low_detail later replaces its
// pixels at the same size with glTexSubImage2D.
int make_low_detail_texture(int width, int height, const uint8_t* rgb) {
  forget_bound_textures();
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  texture_memory.bytes += static_cast<unsigned>(width * height * 3);
  return static_cast<int>(id);
}

// ---- rendering ground pictures ---------------------------------------------

void draw_plan_tiles() {
  glDisable(GL_BLEND);
  // With blending off and decal mode, the RGB tile texture replaces the colour outright.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glColor4f(1, 1, 1, 1);
  // Consecutive tiles with the same texture share one bind and one GL_QUADS block; a texture that
  // comes back later starts a new run.
  for (size_t first = 0; first < r.plan.tiles.size();) {
    const int texture = r.plan.tiles[first].texture;
    size_t end = first;
    bind_surface_texture(texture);
    glBegin(GL_QUADS);
    for (; end < r.plan.tiles.size() && r.plan.tiles[end].texture == texture; ++end) {
      const PlanTile& t = r.plan.tiles[end];
      glTexCoord2f(TILE_TEXTURE_FIRST, TILE_TEXTURE_FIRST), glVertex2f(t.x0, t.y0);
      glTexCoord2f(TILE_TEXTURE_LAST, TILE_TEXTURE_FIRST), glVertex2f(t.x1, t.y0);
      glTexCoord2f(TILE_TEXTURE_LAST, TILE_TEXTURE_LAST), glVertex2f(t.x1, t.y1);
      glTexCoord2f(TILE_TEXTURE_FIRST, TILE_TEXTURE_LAST), glVertex2f(t.x0, t.y1);
    }
    glEnd();
    first = end;
  }
}

void draw_plan_decals() {
  if (r.plan.decals.empty()) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Modulate uses the white colour set by draw_plan_tiles, so decals keep their texture colour and
  // alpha; this relies on the tiles being drawn first.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  for (size_t first = 0; first < r.plan.decals.size();) {
    const int texture = r.plan.decals[first].texture;
    size_t end = first;
    bind_texture(texture);
    glBegin(GL_QUADS);
    for (; end < r.plan.decals.size() && r.plan.decals[end].texture == texture; ++end) {
      const PlanDecal& d = r.plan.decals[end];
      for (int k = 0; k < 4; ++k) glTexCoord2f(d.s[k], d.t[k]), glVertex2f(d.x[k], d.y[k]);
    }
    glEnd();
    // Decal statistics are counted per run, end - first quads at a time.
    render_stats.frame.decals += static_cast<int>(end - first);
    first = end;
  }
}

// The baked vertex lighting multiplies the picture.
void draw_plan_lights() {
  glEnable(GL_BLEND);
  // The result is destination times source: a white light texel leaves the picture unchanged and a
  // 0.5 grey halves it.
  glBlendFunc(GL_DST_COLOR, GL_ZERO);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  for (const PlanLight& l : r.plan.lights) {
    bind_texture(l.texture);
    glBegin(GL_QUADS);
    glTexCoord2f(l.s0, l.t0), glVertex2f(l.x0, l.y0);
    glTexCoord2f(l.s1, l.t0), glVertex2f(l.x1, l.y0);
    glTexCoord2f(l.s1, l.t1), glVertex2f(l.x1, l.y1);
    glTexCoord2f(l.s0, l.t1), glVertex2f(l.x0, l.y1);
    glEnd();
  }
  glDisable(GL_BLEND);
}

// Draws the tile-map square into the D x D texture `texture`.
void render_ground_tile(int texture, const TileSquare& square) {
  // Nothing is drawn without a terrain or into texture 0.
  if (!r.terrain || texture == 0) return;
  const int d = r.texture_size;
  if (r.use_framebuffer) {
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, r.framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER_EXT);
    // On an incomplete framebuffer the error is posted, drawing returns to the window, and the
    // texture keeps its old contents.
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
      post_message("Framebuffer error %x", status);
      gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
      return;
    }
  }
  // Saves the viewport, the enables, the depth mask and the blend state, which are changed below
  // and restored at the end.
  glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
  glViewport(0, 0, d, d);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit per texel with the origin at the bottom-left, so plan coordinates run from 0 to D.
  glOrtho(0, d, 0, d, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // Anything that could discard or tint the picture's pixels is switched off.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);

  // The plan is filled for this square, then drawn in this order: tiles, decals blended over them,
  // and lights multiplying the result.
  plan_ground_tile(r.plan, *r.terrain, r.low, square, d, r.split_decals);
  draw_plan_tiles();
  draw_plan_decals();
  draw_plan_lights();

  if (r.use_framebuffer) {
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    // Only level 0 was drawn, so the mip levels are regenerated from it.
    bind_texture(texture);
    gl.GenerateMipmap(GL_TEXTURE_2D);
  } else {
    bind_texture(texture);
    // Copies the bottom-left D x D of the back buffer into level 0; prepare_caches keeps D within
    // the viewport so the whole picture is there.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, d, d);
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  glDepthMask(GL_TRUE);
}

// ---- the loader's table ------------------------------------------------------

void prepare_detail(Terrain& t) {
  // Each hook records the terrain, so the per-frame calls act on the one last given.
  r.terrain = &t;
  prepare_terrain_lod(r.lod, t, run_settings.ground_detail_factor);
}

void build_low(Terrain& t) {
  r.terrain = &t;
  build_low_detail(r.low, t, make_low_detail_texture);
}

void prepare_caches(Terrain& t) {
  r.terrain = &t;
  r.use_framebuffer = gl_caps.framebuffer_object;
  r.texture_size = run_settings.ground_texture_size;
  if (r.use_framebuffer) {
    if (!r.framebuffer) gl.GenFramebuffers(1, &r.framebuffer);
    post_message("Using frame buffer objects");
  } else {
    // Pictures are drawn in the window's back buffer, which must hold them.
    r.texture_size = std::min(r.texture_size, BACK_BUFFER_TEXTURE_LIMIT);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // For example, a setting of 512 is capped to 256; with a 200 x 150 viewport, 256 is then
    // halved once to 128. The loop stops at 1 even when the viewport has no room.
    const int room = std::min(viewport[2], viewport[3]);
    while (r.texture_size > 1 && r.texture_size > room) r.texture_size /= 2;
  }
  // The cache asks for placeholder pictures for its tiles and black textures for its chunks;
  // chunks get their ground when rendered as dirty.
  GroundTextureMaker maker;
  maker.cache_tile = make_cache_tile;
  maker.chunk = [] { return make_ground_texture(nullptr); };
  create_ground_cache(r.cache, t.grid_shift, r.texture_size, run_settings.ground_texture_reduction, maker);
  // The next prepare_terrain_frame may then render up to as many dirty chunks as there are chunk
  // textures.
  r.chunks_drawn = false;
}

void mark_ground(Terrain& t, float x0, float z0, float x1, float z1) {
  // Marks apply only to the loaded terrain, and only once its caches exist.
  if (r.terrain == &t && r.texture_size) mark_ground_area(r.cache, t.spacing, x0, z0, x1, z1);
}

void release(Terrain&) {
  // Releases the cache textures, the low-detail textures, the level of detail and the framebuffer;
  // terrain and D are then cleared so the per-frame entry points return early.
  release_ground_cache(r.cache, delete_texture);
  for (int id : r.low.texture) delete_texture(id);
  r.low = LowDetailTextures{};
  release_terrain_lod(r.lod);
  if (r.framebuffer) gl.DeleteFramebuffers(1, &r.framebuffer);
  r.framebuffer = 0;
  r.terrain = nullptr;
  r.texture_size = 0;
}

// ---- drawing the ground ------------------------------------------------------

void flush_batch() {
  // An empty batch binds nothing.
  if (r.batch.empty()) return;
  bind_texture(r.batch_texture);
  if (render_settings.immediate_mode) {
    glBegin(GL_TRIANGLES);
    for (const GroundVertex& v : r.batch) glTexCoord2f(v.u, v.v), glVertex3f(v.x, v.y, v.z);
    glEnd();
  } else {
    // GL_T2F_V3F with stride 0 matches GroundVertex exactly: two texture floats, then three
    // position floats, 20 bytes each.
    glInterleavedArrays(GL_T2F_V3F, 0, r.batch.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(r.batch.size()));
    // The arrays enabled by glInterleavedArrays are disabled again so later draws do not read the
    // batch's pointers.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
  r.batch.clear();
}

void on_node(void*, int level, int a, int b) {
  const NodeTexture texture = node_ground_texture(r.cache, level, a, b);
  // A texture change first flushes the triangles gathered under the old texture; under the same
  // texture, batching goes on across nodes.
  if (texture.texture != r.batch_texture) {
    flush_batch();
    r.batch_texture = texture.texture;
  }
  // The square is updated even when the texture stays the same, because vertices from now on map
  // through it.
  r.batch_square = texture.square;
}

GroundVertex ground_vertex(const TerrainFanVertex& g) {
  const Terrain& t = *r.terrain;
  // The square counts tiles and the grid has two cells per tile. For column 4 and 8 tiles, cells
  // is 16 and vertex i = 12 gets u = (12 - 8) / 16 = 0.25.
  const float cells = static_cast<float>(r.batch_square.tiles * 2);
  GroundVertex v;
  v.u = static_cast<float>(g.i - r.batch_square.column * 2) / cells;
  v.v = static_cast<float>(g.j - r.batch_square.row * 2) / cells;
  v.x = static_cast<float>(g.i) * t.spacing;
  // Heights are row-major: index i + grid_size * j.
  v.y = t.heights[static_cast<size_t>(g.i) + static_cast<size_t>(t.grid_size) * static_cast<size_t>(g.j)];
  v.z = static_cast<float>(g.j) * t.spacing;
  return v;
}

// Twice the signed area of a triangle seen from above: which way it faces.
float facing_of(const GroundVertex& a, const GroundVertex& b, const GroundVertex& c) {
  return (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
}

// A triangle turned to face the way the field's triangles do.
void push_facing(const GroundVertex& a, GroundVertex b, GroundVertex c, float facing) {
  // A triangle whose winding in x-z is opposite the field's has two corners swapped, so culling
  // treats it like the field; a zero area keeps its order.
  if (facing_of(a, b, c) * facing < 0) std::swap(b, c);
  r.batch.push_back(a);
  r.batch.push_back(b);
  r.batch.push_back(c);
}

// The ground beyond the field: the border's heights carried straight out
// (where the ground contact has them), drawn from each border edge the
// level of detail draws, so it meets the field without a crack. Beyond the
// picture's edge the texture repeats its border texels outwards.
GroundVertex moved_out(GroundVertex v, float dx, float dz) {
  const Terrain& t = *r.terrain;
  const float cells = static_cast<float>(r.batch_square.tiles * 2);
  v.x += dx * TERRAIN_BEYOND_FIELD;
  v.z += dz * TERRAIN_BEYOND_FIELD;
  // The texture moves by the same distance measured in cells of the square, so it runs past 1 and
  // the clamped border texels stretch outwards.
  v.u += dx * TERRAIN_BEYOND_FIELD / t.spacing / cells;
  v.v += dz * TERRAIN_BEYOND_FIELD / t.spacing / cells;
  return v;
}

void extend_border_edge(const TerrainFanVertex& from, const TerrainFanVertex& to, const GroundVertex& a,
                        const GroundVertex& b, float facing) {
  // An edge counts only when both ends lie on the same border line; the outward direction is then
  // a unit step in x or z.
  const int last = r.terrain->grid_size - 1;
  auto along = [&](int TerrainFanVertex::* c, int value) { return from.*c == value && to.*c == value; };
  float dx = 0, dz = 0;
  if (along(&TerrainFanVertex::i, 0)) dx = -1;
  else if (along(&TerrainFanVertex::i, last)) dx = 1;
  else if (along(&TerrainFanVertex::j, 0)) dz = -1;
  else if (along(&TerrainFanVertex::j, last)) dz = 1;
  else return;
  const GroundVertex a_out = moved_out(a, dx, dz), b_out = moved_out(b, dx, dz);
  // The strip between the edge and its moved copy, as two triangles.
  push_facing(a, b, b_out, facing);
  push_facing(a, b_out, a_out, facing);
  // Each corner's quarter once, with the edge along x that ends there.
  if (dz == 0) return;
  for (const auto& [grid, v] : {std::pair{from, a}, std::pair{to, b}}) {
    if (grid.i != 0 && grid.i != last) continue;
    const float cx = grid.i == 0 ? -1.0f : 1.0f;
    // Each end on the i = 0 or i = last column gets the square spanned by v, its sideways copy,
    // its outward copy and the diagonal copy.
    const GroundVertex side = moved_out(v, cx, 0), end = moved_out(v, 0, dz);
    const GroundVertex far = moved_out(side, 0, dz);
    push_facing(v, side, far, facing);
    push_facing(v, far, end, facing);
  }
}

void on_fan(void*, const TerrainFanVertex* vertices, int count) {
  // vertices[0] is the centre and each later pair makes one triangle, so count - 2 triangles; at
  // least three vertices are read.
  const GroundVertex centre = ground_vertex(vertices[0]);
  GroundVertex previous = ground_vertex(vertices[1]);
  // The first triangle's winding is the reference that push_facing turns border pieces to.
  const float facing = facing_of(centre, previous, ground_vertex(vertices[2]));
  for (int k = 2; k < count; ++k) {
    const GroundVertex next = ground_vertex(vertices[k]);
    r.batch.push_back(centre);
    r.batch.push_back(previous);
    r.batch.push_back(next);
    // Each outer edge previous -> next is offered for extension; interior edges add nothing.
    extend_border_edge(vertices[k - 1], vertices[k], previous, next, facing);
    previous = next;
  }
}

}  // namespace

void install_terrain_renderer() {
  TerrainRendererHooks hooks;
  hooks.prepare_detail = prepare_detail;
  hooks.build_low_detail = build_low;
  hooks.prepare_caches = prepare_caches;
  hooks.mark_ground = mark_ground;
  hooks.release = release;
  set_terrain_renderer_hooks(hooks);
}

void prepare_terrain_frame() {
  // Returns until the caches exist, and while lod.levels is negative.
  if (!r.terrain || !r.texture_size || r.lod.levels < 0) return;
  // checked_renderer is never reset by release, so the renderer string is read once per run.
  if (!r.checked_renderer) {
    r.split_decals = detect_decal_split(gl_caps.renderer.c_str());
    r.checked_renderer = true;
  }
  // Every chunk is drawn before the first frame shows the ground; after
  // that changed chunks are redrawn a few a frame, so ground that changes
  // all the time (erosion) never stalls a frame.
  const int most = r.chunks_drawn ? CHUNKS_PER_FRAME : static_cast<int>(r.cache.chunk_texture.size());
  for (int n = 0; n < most; ++n) {
    const int chunk = take_dirty_chunk(r.cache);
    // A negative chunk means none is dirty.
    if (chunk < 0) break;
    render_ground_tile(r.cache.chunk_texture[static_cast<size_t>(chunk)], chunk_square(r.cache, chunk));
  }
  // Set even when the loop ended early for lack of dirty chunks.
  r.chunks_drawn = true;
  const Terrain& t = *r.terrain;
  // floor maps negative positions to negative cells: x = -0.5 spacing gives -1, not 0.
  const int ci = static_cast<int>(std::floor(scene_camera.position.x / t.spacing));
  const int cj = static_cast<int>(std::floor(scene_camera.position.z / t.spacing));
  scroll_ground_cache(r.cache, ci, cj);
  CacheTileJob job;
  // At most one cache tile is rendered per frame.
  if (next_cache_tile(r.cache, job)) render_ground_tile(job.texture, job.square);
}

void draw_terrain() {
  if (!r.terrain || r.lod.levels < 0) return;
  const Terrain& t = *r.terrain;
  const SceneCamera& cam = scene_camera;
  // Refinement depends only on the camera's x and z.
  refine_terrain_lod(r.lod, t, static_cast<float>(cam.position.x), static_cast<float>(cam.position.z));
  if (run_settings.debug_level > 0) check_terrain_lod_cracks(r.lod);
  LodView view;
  view.position[0] = static_cast<float>(cam.position.x);
  view.position[1] = static_cast<float>(cam.position.y);
  view.position[2] = static_cast<float>(cam.position.z);
  // The view direction is the camera's back vector negated.
  view.direction[0] = static_cast<float>(-cam.back.x);
  view.direction[1] = static_cast<float>(-cam.back.y);
  view.direction[2] = static_cast<float>(-cam.back.z);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glColor4f(1, 1, 1, 1);
  r.batch.clear();
  // Starting at texture 0 means the first node's texture change flushes an empty batch and just
  // records the texture.
  r.batch_texture = 0;
  TerrainFanSink sink;
  sink.node = on_node;
  sink.fan = on_fan;
  // The walk calls on_node and on_fan; the number it returns goes into the frame's ground polygon
  // count.
  const int vertices = walk_terrain_lod(r.lod, t, view, sink);
  // Draws the triangles gathered under the last texture.
  flush_batch();
  render_stats.frame.ground_polygons += vertices;
  advance_ground_frame(r.cache);
}

namespace {

// Brings one low-detail texture whose ground changed up to date.
void refresh_one_low_detail(Terrain& t) {
  const int refreshed = refresh_low_detail(r.low, t, r.cache);
  // A negative index means nothing was refreshed.
  if (refreshed < 0) return;
  forget_bound_textures();
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(r.low.texture[static_cast<size_t>(refreshed)]));
  // Uploads the whole pixel buffer into level 0 of the refreshed texture; its size is that of the
  // textures build_low_detail made.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, r.low.pixels_width, r.low.pixels_height, GL_RGB, GL_UNSIGNED_BYTE,
                  r.low.pixels.data());
}

}  // namespace

void update_terrain_detail(bool complete) {
  if (!r.terrain || r.lod.levels < 0) return;
  // A budget of -1 is unlimited; otherwise LOD_FRAME_BUDGET limits the work.
  UpdateTerrainLod(r.lod, *r.terrain, complete ? -1 : LOD_FRAME_BUDGET);
  refresh_one_low_detail(*r.terrain);
}

void update_terrain_detail_region(int i0, int j0, int i1, int j1) {
  if (!r.terrain || r.lod.levels < 0) return;
  UpdateTerrainLodRegion(r.lod, *r.terrain, i0, j0, i1, j1);
  refresh_one_low_detail(*r.terrain);
}
